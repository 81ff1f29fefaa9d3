// The SIMCA record's answers: class residuals and distance cutoffs, class names, the class
// tables, the per-class sample text and the description.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/char_buff.h"
#include "shared/float_cells.h"
#include "shared/held_record.h"
#include "shared/model_simca.h"
#include "shared/n_string.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/model_statistics.h"

namespace {

constexpr ULONG kClassesPerLine = 3;
constexpr ULONG kFactorsPerLine = 10;

// Caps counts before they become signed, so 0xFFFFFFFF turns into 0x7FFFFFFF and not into -1,
// which would upset the range checks.
LONG asLong(ULONG n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<LONG>(n); }

bool append(CharBuff* out, const std::string& text) { return out->Append(text.c_str(), static_cast<ULONG>(text.size())); }

// Allocated with TagRefMalloc because ModelSIMCADestructor frees the text with TagRefFree. Null
// when memory runs out; the extra byte holds the terminator.
char* keptCopy(const std::string& text) {
  char* copy = static_cast<char*>(TagRef::TagRefMalloc(static_cast<ULONG>(text.size()) + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// The squares and their sum in single precision; a class whose S holds fewer than k factors
// sums those it holds.
float ModelSIMCA::ClassResidual(ULONG i) const {
  ModelSIMCAClass* c = GetClass(i);
  if (!c) return kModelMissing;
  ULONG k = c->GetOptimalFactors();
  NVectorFloat* s = c->GetMember(kSimcaClassS);
  float sum = 0.0f;
  // Only the diagonal of S counts: with k = 2 and diagonal 3, 2, 1 the sum is 9 + 4 = 13. The size
  // tests keep a k larger than S from reading past it.
  for (ULONG j = 0; j < k && j < FloatCols(s) && j < FloatRows(s); ++j) {
    float d = FloatCell(s, j, j);
    float square = d * d;
    sum += square;
  }
  return ComputeModelRSD(c->GetClassSize(), c->GetXVarsIncl(), k, c->GetClassVariance(), sum);
}

float ModelSIMCA::ComputeModelResidual(ULONG i) const {
  // With no classes the upper limit is -1, so the range is empty and index 0 is refused too.
  if (!CheckIndex(asLong(i), 0, asLong(m_uNumClasses) - 1, "ModelSIMCA::ComputeModelResidual")) return kModelMissing;
  return ClassResidual(i);
}

// The residual degrees of freedom n - k - r are taken wide, as counts from a file may be
// anything; fewer than 2 (also a negative count, of more factors than the samples allow) use 1.
float ModelSIMCA::GetCutoffClassDist(float p, ULONG j) const {
  const char* source = "ModelSIMCA::GetCutoffClassDist";
  if (!CheckProbability(p, source) || !CheckIndex(asLong(j), 1, asLong(m_uNumClasses), source)) return kModelMissing;
  ULONG i = j - 1;
  float rsd = ClassResidual(i);
  // ClassResidual gives kModelMissing for a class without a record; it must be passed on here and
  // not scaled as if it were a residual.
  if (rsd >= kModelMissing) return kModelMissing;
  ULONG n = GetClassSize(i), m = GetClassXVarsIncl(i);
  long long r = CompsReduce(static_cast<SCALING>(m_uScaling), n, m);
  long long d = static_cast<long long>(n) - static_cast<long long>(GetClassOptimalFactors(i)) - r;
  // With n = 10, k = 3 and r = 1, d is 6. With n = 3, k = 5 and r = 1 it is -3 and becomes 1, so
  // the cast to unsigned below never sees a negative number.
  if (d <= 1) d = 1;
  if (d > 0x7FFFFFFF) d = 0x7FFFFFFF;
  double f = FTabl(1, static_cast<unsigned>(d), p);
  if (f >= kModelMissing) return kModelMissing;
  return static_cast<float>(rsd * std::sqrt(f));
}

// Over the classes the record holds: a count read from a file without its class table names none.
const char* ModelSIMCA::GetSubResultName(ULONG j) {
  ULONG held = m_uNumClasses < m_uClassSlots ? m_uNumClasses : m_uClassSlots;
  if (!CheckIndex(asLong(j), 1, asLong(held), "ModelSIMCA::GetSubResultName")) return nullptr;
  // Names are made once and then kept, so later changes to class values do not show; a names
  // member read with the record is used as it is.
  if (!m_pMembers[kSimcaClassNames]) {
    NStringChar* names = new NStringChar(1, held);
    if (!names) return nullptr;
    for (ULONG i = 0; i < held; ++i) {
      char text[16];
      // The cast drops the fraction, so a class value of 2.7 is named "2". A class without a
      // record is named "0".
      std::snprintf(text, sizeof text, "%i", static_cast<int>(GetClassValue(i)));
      names->Set(text, i);
    }
    if (!SafeReplace(m_pMembers[kSimcaClassNames], m_uMemberTags[kSimcaClassNames], names)) {
      names->ShakeTag();
      return nullptr;
    }
  }
  return NameInSet(m_pMembers[kSimcaClassNames], static_cast<LONG>(j) - 1);
}

// Column 0 holds the value and column 1 the size. Rows follow the slots, so an empty slot still
// takes its row, filled with zeros, and row i stays class i.
NVectorFloat* ModelSIMCA::GenModClassInfo() const {
  NVectorFloat* info = new NVectorFloat(2, 2, m_uClassSlots);
  for (ULONG i = 0; info && i < m_uClassSlots; ++i) {
    info->Set(GetClassValue(i), 0, i);
    info->Set(static_cast<float>(GetClassSize(i)), 1, i);
  }
  return info;
}

NVectorFloat* ModelSIMCA::GenAdjustClassInfo() const {
  NVectorFloat* info = new NVectorFloat(2, 2, m_uClassSlots);
  for (ULONG i = 0; info && i < m_uClassSlots; ++i) {
    info->Set(GetClassValue(i), 0, i);
    info->Set(static_cast<float>(FloatRows(GetClassMember(i, kSimcaClassAdjustSpectra))), 1, i);
  }
  return info;
}

NVectorFloat* ModelSIMCA::GenAdjustmentSpectra(ULONG i) const {
  NVectorFloat* stored = GetClassMember(i, kSimcaClassAdjustSpectra);
  if (!stored) return nullptr;
  NVectorFloat* copy = new NVectorFloat(2, 0, 0);
  // A copy that fails is dropped, so the caller gets either a completed copy or null.
  if (copy && !copy->Copy(stored)) {
    copy->ShakeTag();
    return nullptr;
  }
  return copy;
}

const char* ModelSIMCA::GetSampleCountText() {
  // The text is built once and kept until the record is destroyed, so classes changed afterwards
  // do not show in it.
  if (m_pSampleCountText) return m_pSampleCountText;
  std::string text;
  char entry[64];
  for (ULONG i = 0; i < m_uClassSlots; ++i) {
    if (i && i % kClassesPerLine == 0) text += "\r\n";
    // The separator leads each entry except the first of a line. Four classes of size 10 with
    // values 1 to 4 give "1 (10), 2 (10), 3 (10)" and, on the next line, "4 (10)".
    std::snprintf(entry, sizeof entry, i % kClassesPerLine ? ", %.0f (%u)" : "%.0f (%u)", GetClassValue(i), GetClassSize(i));
    text += entry;
  }
  m_pSampleCountText = keptCopy(text);
  // On failed allocation the caller gets an empty text, and the next call tries again because the
  // field is still null.
  return m_pSampleCountText ? m_pSampleCountText : "";
}

bool ModelSIMCA::ModelSIMCARichInfo(CharBuff* out) {
  if (!out || !AddRichInfoBase(out, GetSampleCountText())) return false;
  char line[96];
  append(out, std::string("Scope: ") + (m_uScope ? "Global" : "Local") + "\r\n");
  if (m_fProbThreshold >= 0.0f) std::snprintf(line, sizeof line, "Prob. threshold: %.3f\r\n", m_fProbThreshold);
  else std::snprintf(line, sizeof line, "Prob. threshold: Not available\r\n");
  append(out, line);
  err_PostMessage(line);
  append(out, std::string("Class Variable: ") + (m_pClassVarName ? m_pClassVarName : "Not available") + "\r\n");
  // The total is the stored count, while the factor list below runs over the slots; a record
  // without its class table shows a count and no factors.
  std::snprintf(line, sizeof line, "Total classes: %u\r\n", m_uNumClasses);
  append(out, line);
  std::string factors = "Optimal factors:\r\n";
  for (ULONG i = 0; i < m_uClassSlots; ++i) {
    std::snprintf(line, sizeof line, i % kFactorsPerLine ? ", %u" : "%u", GetClassOptimalFactors(i));
    factors += line;
    // Ends a line after each tenth class and after the last. One condition covers both, so 10
    // classes end with a single line break and 12 give lines of 10 and 2.
    if (i % kFactorsPerLine == kFactorsPerLine - 1 || i + 1 == m_uClassSlots) factors += "\r\n";
  }
  return append(out, factors);
}
