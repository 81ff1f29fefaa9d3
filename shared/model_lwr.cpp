/*
 * Keeps an LWR model as a data-store record: two counts, an algorithm id and three member records.
 * The constructor points the record's handler slots at the free MLWR functions, which cast the
 * record back and call the matching ModelLWR method. Those methods hand low block and sub-record
 * indexes to ModelBase and deal with the following ones here. The cutoffs are worked out on
 * request from the two counts and the base's scaling fields. Member pointers and their tags change
 * together through SafeReplace.
 */
#include "shared/model_lwr.h"

#include <cstdio>
#include <cstring>

#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "shared/held_record.h"
#include "shared/n_string.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"

namespace {

const char kReadSource[] = "ModelLWR::ModelLWRReadBlock";
const char kSubSource[] = "ModelLWR::ModelLWRSetSubTagRef";

// The cast is unchecked, so the MLWR handlers may only be installed on records that really are
// ModelLWR objects.
ModelLWR* asLWR(TagRef* r) { return static_cast<ModelLWR*>(r); }

// Built in at load so the data store can rebuild a stored LWR model from its type id.
const bool registered = RegisterTagRefType(kTypeModelLWR, [] { return static_cast<TagRef*>(new ModelLWR); });

// Both setters test against this, which is what lets GetYName treat its slot as a string record.
ULONG memberType(ULONG member) { return member == kLwrYName ? kTypeNStringChar : kTypeNVectorFloat; }

// The length leaves out the terminating zero, so successive pieces join into one text.
bool append(CharBuff* out, const char* text) { return out->Append(text, static_cast<ULONG>(std::strlen(text))); }

// An id that is neither of the two, such as the 0 set by the constructor, prints as "Unknown".
const char* regressionName(ULONG id) {
  if (id == kAlgoPLS) return "PLS";
  return id == kAlgoPCR ? "PCR" : "Unknown";
}

}  // namespace

ModelLWR::ModelLWR(const char* modelName)
    : ModelBase(modelName, kAlgoLWR), m_uBestFactors(0), m_uBestNeighbors(0), m_uRegressionAlgoID(0), m_uReserved(0) {
  m_uType = kTypeModelLWR;
  m_uVersion = kVersion;
  Destructor = MLWRDestructor;
  NumberOfBlocks = MLWRNumberOfBlocks;
  SizeOfBlock = MLWRSizeOfBlock;
  ReadBlock = MLWRReadBlock;
  WriteBlock = MLWRWriteBlock;
  NumberOfSubTagRefs = MLWRNumberOfSubTagRefs;
  GetSubTagRef = MLWRGetSubTagRef;
  SetSubTagRef = MLWRSetSubTagRef;
  RichInfo = MLWRRichInfo;
  // The slots must start null, because SafeReplace works on the pointer and tag they already hold.
  for (ULONG i = 0; i < kLwrMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

// A null record passes the type test and clears the slot.
bool ModelLWR::SetMember(ULONG member, TagRef* record) {
  if (member >= kLwrMemberCount || (record && record->GetType() != memberType(member))) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

const char* ModelLWR::GetYName() const { return NameInSet(m_pMembers[kLwrYName], 0); }

float ModelLWR::GetCutoffMDist(float p) const {
  if (!CheckProbability(p, "ModelLWR::GetCutoffMDist")) return kModelMissing;
  const double k = m_uBestFactors, m = m_uBestNeighbors;
  // This guard comes before the subtraction below, which is unsigned and would wrap, and it also
  // keeps m - k from being a zero divisor.
  if (m_uBestFactors >= m_uBestNeighbors) return 0.0f;
  const double f = FTabl(m_uBestFactors, m_uBestNeighbors - m_uBestFactors, p);
  // With k = 3 and m = 30 the multiplier is 3 * 899 / (30 * 27), about 3.33, applied to F(3, 27).
  return static_cast<float>(f * k * (m * m - 1.0) / (m * (m - k)));
}

float ModelLWR::GetCutoffFRatio(float p) const {
  if (!CheckProbability(p, "ModelLWR::GetCutoffFRatio")) return kModelMissing;
  // One more degree of freedom is taken off when CompsReduce says so for this scaling. With 30
  // neighbours, 3 factors and c = 1, d is 26.
  const long long c = CompsReduce(static_cast<SCALING>(m_uScaling), m_uBestNeighbors, m_uXVarsIncl) ? 1 : 0;
  // Signed 64-bit arithmetic lets d go below zero, as with 4 neighbours and 4 factors; the next
  // line then uses 1.
  const long long d = static_cast<long long>(m_uBestNeighbors) - m_uBestFactors - c;
  return static_cast<float>(FTabl(1, d >= 2 ? static_cast<unsigned>(d) : 1u, p));
}

float ModelLWR::GetCutoffLeverage() const {
  // No neighbours gives the upper limit instead of a division by zero. Otherwise 3 factors and 30
  // neighbours give 0.2.
  if (m_uBestNeighbors == 0) return 1.0f;
  const double h = 2.0 * m_uBestFactors / m_uBestNeighbors;
  return static_cast<float>(h < 1.0 ? h : 1.0);
}

bool ModelLWR::ModelLWRRichInfo(CharBuff* out) {
  if (!out || !AddRichInfoBase(out, GetNumSmpStr())) return false;
  char line[160];
  std::snprintf(line, sizeof line, "Best Number of Factors: %u\r\n", m_uBestFactors);
  append(out, line);
  std::snprintf(line, sizeof line, "Best Number of Neighbors: %u\r\n", m_uBestNeighbors);
  append(out, line);
  std::snprintf(line, sizeof line, "Regression Alg: %s\r\n", regressionName(m_uRegressionAlgoID));
  append(out, line);
  const char* y = GetYName();
  append(out, "Y Variable: ");
  // The name is appended directly, not formatted through line, so its length is not bound by that
  // buffer.
  append(out, y ? y : "Not available");
  append(out, "\r\n");
  // Appends the one zero byte that ends the text, so it has to stay the last append.
  return out->Append("", 1);
}

bool ModelLWR::ModelLWRDestructor() {
  // While the record is still referenced its members stay attached; they are released only on the
  // path below, before the base is torn down.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kLwrMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  return ModelBaseDestructor();
}

ULONG ModelLWR::ModelLWRSizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  return block == 3 ? kBlock3Size : 0;
}

bool ModelLWR::ModelLWRReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  if (block != 3) return false;
  // A longer stored block is accepted, but only its first 28 bytes are read here: four words and
  // three presence words.
  if (m_uVersion == 0 || storedSize < kBlock3Size) return RefuseBlock(kReadSource);
  ULONG presence[kLwrMemberCount];
  // Members arrive as sub-records; their presence words need no keeping.
  return ReadWord(proxy, m_uBestFactors) && ReadWord(proxy, m_uBestNeighbors) && ReadWord(proxy, m_uRegressionAlgoID) &&
         ReadWord(proxy, m_uReserved) && ReadItems(proxy, presence, 4, kLwrMemberCount);
}

bool ModelLWR::ModelLWRWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  if (block != 3 || !MayWrite()) return false;
  ULONG presence[kLwrMemberCount];
  for (ULONG i = 0; i < kLwrMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  // The order must match ModelLWRReadBlock and the total must equal kBlock3Size. The reserved word
  // is written as 0 whatever m_uReserved holds.
  return WriteWord(proxy, m_uBestFactors) && WriteWord(proxy, m_uBestNeighbors) &&
         WriteWord(proxy, m_uRegressionAlgoID) && WriteWord(proxy, 0) && WriteItems(proxy, presence, 4, kLwrMemberCount);
}

TagRef* ModelLWR::ModelLWRGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // Own members are numbered after the base's, so the base count is taken off to get a LwrMember
  // value.
  index -= base;
  return index < kLwrMemberCount ? m_pMembers[index] : nullptr;
}

bool ModelLWR::ModelLWRSetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  // Unlike SetMember, this refuses a null child, and it reports the refusal as an error.
  if (index >= kLwrMemberCount || !child || child->GetType() != memberType(index)) {
    err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

bool MLWRDestructor(TagRef* r) { return asLWR(r)->ModelLWRDestructor(); }
ULONG MLWRNumberOfBlocks(TagRef* r) { return asLWR(r)->ModelLWRNumberOfBlocks(); }
ULONG MLWRSizeOfBlock(TagRef* r, ULONG b) { return asLWR(r)->ModelLWRSizeOfBlock(b); }
bool MLWRReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asLWR(r)->ModelLWRReadBlock(b, size, p); }
bool MLWRWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asLWR(r)->ModelLWRWriteBlock(b, p); }
ULONG MLWRNumberOfSubTagRefs(TagRef* r) { return asLWR(r)->ModelLWRNumberOfSubTagRefs(); }
TagRef* MLWRGetSubTagRef(TagRef* r, ULONG i) { return asLWR(r)->ModelLWRGetSubTagRef(i); }
bool MLWRSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asLWR(r)->ModelLWRSetSubTagRef(i, child); }
bool MLWRRichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelLWR*>(r)->ModelLWRRichInfo(out); }
