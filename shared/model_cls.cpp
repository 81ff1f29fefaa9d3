/*
 * Keeps a CLS model as a stored record and computes its F-based cutoffs and its text report. The
 * constructor installs callbacks that forward to the record's methods; these leave the low block
 * and member indexes to ModelBase and handle block 3 and the CLS members themselves. Member
 * indexes start after the base's, whose count depends on the record version, so the version must
 * be settled before members are fetched or set. Type checks on entry let the getters cast members
 * without checking again.
 */
#include "shared/model_cls.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "shared/float_cells.h"
#include "shared/held_record.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/distributions.h"

namespace {

const char kReadSource[] = "ModelCLS::ModelCLSReadBlock";
const char kSubSource[] = "ModelCLS::ModelCLSSetSubTagRef";

ModelCLS* asCLS(TagRef* r) { return static_cast<ModelCLS*>(r); }

// Built in at load so the data store can rebuild a stored CLS model from its type id.
const bool registered = RegisterTagRefType(kTypeModelCLS, [] { return static_cast<TagRef*>(new ModelCLS); });

// One member holds names and the others hold floats. Both ways of setting a member check against
// this, which is what makes the casts in GetFloatMember and GetYNames valid.
ULONG memberType(ULONG member) { return member == kClsYNames ? kTypeNStringChar : kTypeNVectorFloat; }

bool append(CharBuff* out, const char* text) { return out->Append(text, static_cast<ULONG>(std::strlen(text))); }

// Residual degrees of freedom as a table argument: at least 1.
unsigned atLeastOne(int64_t d) { return d > 1 ? static_cast<unsigned>(d) : 1u; }

}  // namespace

ModelCLS::ModelCLS(const char* modelName)
    : ModelBase(modelName, kAlgoCLS), m_uNumPures(0), m_uBaseline(0), m_fTotalVariance(0), m_fProbThreshold(0) {
  // Type, version and callbacks are set after the base constructor has run, so they replace
  // whatever it installed.
  m_uType = kTypeModelCLS;
  m_uVersion = kVersion;
  Destructor = MCLSDestructor;
  NumberOfBlocks = MCLSNumberOfBlocks;
  SizeOfBlock = MCLSSizeOfBlock;
  ReadBlock = MCLSReadBlock;
  WriteBlock = MCLSWriteBlock;
  NumberOfSubTagRefs = MCLSNumberOfSubTagRefs;
  GetSubTagRef = MCLSGetSubTagRef;
  SetSubTagRef = MCLSSetSubTagRef;
  RichInfo = MCLSRichInfo;
  // The slots must be null before the first SafeReplace, which takes the slot's old contents as
  // its input.
  for (ULONG i = 0; i < kClsMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

// An unknown number gives an empty text, not null, so the report can print it with %s. kNames
// needs an entry for each number up to kLastBaseline.
const char* ModelCLS::BaselineName(ULONG baseline) {
  static const char* const kNames[] = {"None", "Constant", "Linear", "Quadratic", "Cubic"};
  return baseline <= kLastBaseline ? kNames[baseline] : "";
}

// Answers null for the names member too, since that one is not a float record.
NVectorFloat* ModelCLS::GetFloatMember(ULONG member) const {
  return member < kClsMemberCount && member != kClsYNames ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

NStringChar* ModelCLS::GetYNames() const { return static_cast<NStringChar*>(m_pMembers[kClsYNames]); }

// Null is accepted here and empties the slot, unlike in ModelCLSSetSubTagRef, which refuses it.
bool ModelCLS::SetMember(ULONG member, TagRef* record) {
  if (member >= kClsMemberCount || (record && record->GetType() != memberType(member))) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

const char* ModelCLS::GetSubResultName(ULONG i) const {
  // Missing names are not an error: null comes back and nothing is declared, whereas a bad index
  // declares one.
  if (!m_pMembers[kClsYNames]) return nullptr;
  // CheckIndex takes signed numbers. An index too large for LONG becomes -1, which is always
  // refused, and the count is capped at the largest LONG instead of turning negative.
  const LONG index = i > 0x7FFFFFFFu ? -1 : static_cast<LONG>(i);
  const LONG pures = m_uNumPures > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<LONG>(m_uNumPures);
  if (!CheckIndex(index, 1, pures, "ModelCLS::GetSubResultName")) return nullptr;
  return NameInSet(m_pMembers[kClsYNames], index - 1);
}

float ModelCLS::GetCutoffFRatio(float p) const {
  if (!CheckProbability(p, "ModelCLS::GetCutoffFRatio")) return kModelMissing;
  // Compared before subtracting, so the result cannot go below 0; atLeastOne then raises 0 to 1.
  // With 20 samples and 3 pures the call becomes FTabl(1, 17, p).
  const int64_t d = m_uNumPures < m_uNumSamples ? int64_t(m_uNumSamples) - m_uNumPures : 0;
  return static_cast<float>(FTabl(1, atLeastOne(d), p));
}

// The degrees of freedom count as 1 when the file stores at least as many pures as samples or
// included variables; in double, as two stored 32-bit counts multiply past any integer's range.
float ModelCLS::GetCutoffSmpResid(float p) const {
  if (!CheckProbability(p, "ModelCLS::GetCutoffSmpResid")) return kModelMissing;
  // The baseline number selects the cell of the model residual that is used.
  const double r = FloatCell(m_pMembers[kClsModelResidual], 0, m_uBaseline);
  // Signed 64-bit copies let n - pures go negative instead of wrapping; atLeastOne then turns it
  // into 1.
  const int64_t n = m_uNumSamples, x = m_uXVarsIncl, pures = m_uNumPures;
  // With 100 included variables, 20 samples and 3 pures, e is 97 * 17 = 1649, and the cutoff is
  // sqrt(F(1, 17; p) * r / 1649).
  const double e = pures < x && pures < n ? static_cast<double>(x - pures) * static_cast<double>(n - pures) : 1.0;
  const double f = FTabl(1, atLeastOne(n - pures), p);
  return static_cast<float>(std::sqrt(f) * std::sqrt(r / (e > 1 ? e : 1)));
}

bool ModelCLS::ModelCLSRichInfo(CharBuff* out) {
  if (!out || !AddRichInfoBase(out, GetNumSmpStr())) return false;
  char line[96];
  std::snprintf(line, sizeof line, "# of Pures: %u\r\n", m_uNumPures);
  append(out, line);
  std::snprintf(line, sizeof line, "Prob Threshold: %.4f\r\n", static_cast<double>(m_fProbThreshold));
  append(out, line);
  std::snprintf(line, sizeof line, "Baseline: %s", BaselineName(m_uBaseline));
  append(out, line);
  // Appends one byte, the NUL that ends the report, so this must stay the last append.
  return out->Append("", 1);
}

bool ModelCLS::ModelCLSDestructor() {
  // While others still refer to the record, its members must stay; they are released only on the
  // final destruction, before the base part goes.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kClsMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  return ModelBaseDestructor();
}

ULONG ModelCLS::ModelCLSSizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  return block == 3 ? kBlock3Size : 0;
}

bool ModelCLS::ModelCLSReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  if (block != 3) return false;
  // A block longer than expected is accepted and just its known leading part is read; a shorter
  // one is refused before any field changes.
  if (m_uVersion == 0 || storedSize < kBlock3Size) return RefuseBlock(kReadSource);
  ULONG presence[kClsMemberCount];
  // Members arrive as sub-records; their presence words need no keeping.
  return ReadWord(proxy, m_uNumPures) && ReadWord(proxy, m_uBaseline) && ReadItems(proxy, &m_fTotalVariance, 4, 1) &&
         ReadItems(proxy, &m_fProbThreshold, 4, 1) && ReadItems(proxy, presence, 4, kClsMemberCount);
}

bool ModelCLS::ModelCLSWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  // An empty record that no run or file has filled refuses to be written.
  if (block != 3 || !MayWrite()) return false;
  ULONG presence[kClsMemberCount];
  for (ULONG i = 0; i < kClsMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  // The fields must go out in exactly the order ModelCLSReadBlock takes them in.
  return WriteWord(proxy, m_uNumPures) && WriteWord(proxy, m_uBaseline) && WriteItems(proxy, &m_fTotalVariance, 4, 1) &&
         WriteItems(proxy, &m_fProbThreshold, 4, 1) && WriteItems(proxy, presence, 4, kClsMemberCount);
}

TagRef* ModelCLS::ModelCLSGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // From record version 2 on the base has 3 members, so index 3 is the first CLS member; in
  // version 1 it is index 2.
  index -= base;
  return index < kClsMemberCount ? m_pMembers[index] : nullptr;
}

bool ModelCLS::ModelCLSSetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  // A null child is refused together with a wrong type, so a damaged file cannot put a names
  // record where floats are expected.
  if (index >= kClsMemberCount || !child || child->GetType() != memberType(index)) {
    err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

// Plain functions, because the record keeps its callbacks as function pointers. The cast holds
// because the ModelCLS constructor is what installs them.
bool MCLSDestructor(TagRef* r) { return asCLS(r)->ModelCLSDestructor(); }
ULONG MCLSNumberOfBlocks(TagRef* r) { return asCLS(r)->ModelCLSNumberOfBlocks(); }
ULONG MCLSSizeOfBlock(TagRef* r, ULONG b) { return asCLS(r)->ModelCLSSizeOfBlock(b); }
bool MCLSReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asCLS(r)->ModelCLSReadBlock(b, size, p); }
bool MCLSWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asCLS(r)->ModelCLSWriteBlock(b, p); }
ULONG MCLSNumberOfSubTagRefs(TagRef* r) { return asCLS(r)->ModelCLSNumberOfSubTagRefs(); }
TagRef* MCLSGetSubTagRef(TagRef* r, ULONG i) { return asCLS(r)->ModelCLSGetSubTagRef(i); }
bool MCLSSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asCLS(r)->ModelCLSSetSubTagRef(i, child); }
bool MCLSRichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelCLS*>(r)->ModelCLSRichInfo(out); }
