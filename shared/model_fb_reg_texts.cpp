// The regression record's answers: Y and class names, class sizes, cutoffs, Y limits, the
// sample-count text and the description.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "shared/char_buff.h"
#include "shared/held_record.h"
#include "shared/model_fb_reg.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"

namespace {

constexpr ULONG kClassesPerLine = 10;
// When there are more Ys than this, the last listed place shows dots in place of a number.
constexpr ULONG kFactorsListed = 100;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Text beyond 255 characters is cut off by vsnprintf, so it suits short pieces with numbers, not
// names of unknown length.
std::string format(const char* pattern, ...) {
  char text[256];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

bool append(CharBuff* out, const std::string& text) { return out->Append(text.c_str(), static_cast<ULONG>(text.size())); }

// Clamps instead of casting, so that a count such as 0x80000000 does not turn negative in the
// signed range checks.
LONG asLong(ULONG n) { return n > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<LONG>(n); }

}  // namespace

const char* ModelFBReg::GetSubResultName(ULONG i) const {
  if (!CheckIndex(asLong(i), 1, asLong(m_uNumYs), "ModelFBReg::GetSubResultName")) return nullptr;
  // Callers count Ys from 1 and the name store from 0.
  return NameInSet(m_pMembers[kFBRegYNames], static_cast<LONG>(i) - 1);
}

LONG ModelFBReg::GetCNameLong(ULONG i) const {
  // A model of another type, or one without names, answers 0 before the index is even checked.
  if (m_uModelType != kAlgoPLSDA || !GetYNames()) return 0;
  if (!CheckIndex(asLong(i), 1, asLong(m_uNumYs), "ModelFBReg::GetCNameLong")) return 0;
  const char* name = NameInSet(m_pMembers[kFBRegYNames], static_cast<LONG>(i) - 1);
  // The class name is read as a number: "3" gives 3, and text that does not start with a number
  // gives 0.
  return name ? std::atol(name) : 0;
}

LONG ModelFBReg::GetCSize(ULONG i) const {
  NVectorFloat* sizes = GetMember(kFBRegClassSizes);
  if (!sizes) return 0;
  if (!CheckIndex(asLong(i), 1, asLong(m_uNumYs), "ModelFBReg::GetCSize")) return 0;
  // The size array is a separate record and may be shorter than the number of Ys, so its own
  // length is checked as well.
  if (sizes->NumDimensions() != 1 || i > sizes->DimensionSize(0)) return 0;
  return static_cast<LONG>(sizes->Get(i - 1));
}

float ModelFBReg::GetCutoffMDist(float p, ULONG i) const {
  const char* source = "ModelFBReg::GetCutoffMDist";
  if (!CheckProbability(p, source) || !CheckIndex(asLong(i), 1, asLong(m_uNumYs), source)) return kModelMissing;
  // A Y without a per-Y record is treated as having one component, the fallback of
  // BestComponentOf.
  return MahalanobisCutoff(p, m_uNumSamples, BestComponentOf(i));
}

float ModelFBReg::GetCutoffLeverage(ULONG i) const {
  if (!CheckIndex(asLong(i), 1, asLong(m_uNumYs), "ModelFBReg::GetCutoffLeverage")) return kModelMissing;
  double k = BestComponentOf(i);
  // The cutoff is twice the components over the samples, capped at 1: 3 components and 40 samples
  // give 6 / 40 = 0.15, while 20 components give 1. The zero test also prevents a division by
  // zero.
  if (m_uNumSamples == 0 || 2.0 * k >= m_uNumSamples) return 1.0f;
  return static_cast<float>(2.0 * k / m_uNumSamples);
}

// The denominator degrees of freedom N - k - d, at least 1; taken wide, as counts from a file may
// be anything.
float ModelFBReg::GetCutoffFRatio(float p, ULONG i) const {
  const char* source = "ModelFBReg::GetCutoffFRatio";
  if (!CheckProbability(p, source) || !CheckIndex(asLong(i), 1, asLong(m_uNumYs), source)) return kModelMissing;
  long long d = CompsReduce(static_cast<SCALING>(m_uScaling), m_uNumSamples, m_uXVarsIncl);
  // With 20 samples, 3 components and d = 1 this is 16; with 3 samples it would be -1 and is
  // raised to 1 below.
  long long df = static_cast<long long>(m_uNumSamples) - static_cast<long long>(BestComponentOf(i)) - d;
  if (df < 1) df = 1;
  if (df > 0x7FFFFFFF) df = 0x7FFFFFFF;
  return static_cast<float>(FTabl(1, static_cast<unsigned>(df), p));
}

float ModelFBReg::GetYMinLimit(ULONG i) const {
  // With no Ys the upper bound is -1, so no index passes.
  if (!CheckIndex(asLong(i), 0, asLong(m_uNumYs) - 1, "ModelFBReg::GetYMinLimit")) return kModelMissing;
  ModelFBRegPerY* y = GetPerY(i);
  return y ? y->GetYLowLimit() : kModelMissing;
}

float ModelFBReg::GetYMaxLimit(ULONG i) const {
  if (!CheckIndex(asLong(i), 0, asLong(m_uNumYs) - 1, "ModelFBReg::GetYMaxLimit")) return kModelMissing;
  ModelFBRegPerY* y = GetPerY(i);
  return y ? y->GetYHighLimit() : kModelMissing;
}

const char* ModelFBReg::GetSampleCountText() {
  NVectorFloat* sizes = GetMember(kFBRegClassSizes);
  // The length must equal the number of Ys, because the loop below reads one size for each Y
  // without a further check.
  bool classes = m_uModelType == kAlgoPLSDA && sizes && sizes->NumDimensions() == 1 && sizes->DimensionSize(0) == m_uNumYs;
  if (!classes) return GetNumSmpStr();
  // The class list is built once and then kept in the record, which owns the text until its
  // destructor frees it.
  if (m_pSampleCountText) return m_pSampleCountText;
  std::string text;
  for (ULONG i = 1; i <= m_uNumYs; ++i) {
    // The 11th class has (11 - 1) % 10 == 0 and so starts a new line, with no comma before it.
    if (i > 1) text += (i - 1) % kClassesPerLine == 0 ? "\r\n" : ", ";
    text += format("%i(%u)", static_cast<int>(GetCNameLong(i)), static_cast<unsigned>(sizes->Get(i - 1)));
  }
  char* copy = static_cast<char*>(TagRefMalloc(static_cast<ULONG>(text.size()) + 1));
  if (!copy) return "";
  std::memcpy(copy, text.c_str(), text.size() + 1);
  m_pSampleCountText = copy;
  return m_pSampleCountText;
}

bool ModelFBReg::ModelFBRegRichInfo(CharBuff* out) {
  if (!out || !AddRichInfoBase(out, GetSampleCountText())) return false;
  std::string factors = format("Optimal factors: %u", BestComponentOf(1));
  // With 150 Ys, the first 99 numbers are followed by ", ..."; with exactly 100, all of them are
  // shown.
  ULONG listed = m_uNumYs < kFactorsListed ? m_uNumYs : kFactorsListed;
  for (ULONG i = 2; i <= listed; ++i)
    factors += i == kFactorsListed && m_uNumYs > kFactorsListed ? ", ..." : format(", %u", BestComponentOf(i));
  append(out, factors + "\r\n");
  if (m_uModelType == kAlgoPLSDA)
    append(out, std::string("Class Variable: ") + (m_pClassVarName ? m_pClassVarName : "Not available") + "\r\n");
  if (m_uOSCComponents)
    append(out, format("# OSC components: %i (%7.1e)", static_cast<int>(m_uOSCComponents), m_fOSCTolerance));
  else
    append(out, "# OSC components: 0");
  // A length of 1 takes in the zero byte of the empty string, which ends the collected text.
  return out->Append("", 1);
}
