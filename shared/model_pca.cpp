/*
 * Keeps a PCA model as a data-store record and derives its cutoffs. The constructor installs the
 * free MPCA functions as handlers, and these cast the record back and call the ModelPCA methods,
 * which leave the lower block and sub-record indexes to ModelBase. The record version decides both
 * the size of block 3 and the number of member slots, so reading, writing and sub-record access
 * must agree on it. The F-ratio and residual cutoffs share ResidualDegrees, which combines the
 * sample count, the factor count and the scaling.
 */
#include "shared/model_pca.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "shared/block_io.h"
#include "shared/char_buff.h"
#include "shared/n_vector_float.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"

namespace {

const char kReadSource[] = "ModelPCA::ModelPCAReadBlock";
const char kSubSource[] = "ModelPCA::ModelPCASetSubTagRef";
// One factor-count word and seven presence words, 8 * 4 bytes, which every record version has.
constexpr ULONG kBlock3Base = 32;

// Unchecked cast: the MPCA handlers belong only on ModelPCA records.
ModelPCA* asPCA(TagRef* r) { return static_cast<ModelPCA*>(r); }

// Built in at load so the data store can rebuild a stored PCA model from its type id.
const bool registered = RegisterTagRefType(kTypeModelPCA, [] { return static_cast<TagRef*>(new ModelPCA); });

}  // namespace

// A new record takes the current version, so it has all eight slots and a 40-byte block 3. The
// probability stays 0 until it is set or read from a version 2 or later block.
ModelPCA::ModelPCA(const char* modelName) : ModelBase(modelName, kAlgoPCA), m_uOptimalFactor(0), m_fProbability(0) {
  m_uType = kTypeModelPCA;
  m_uVersion = kVersion;
  Destructor = MPCADestructor;
  NumberOfBlocks = MPCANumberOfBlocks;
  SizeOfBlock = MPCASizeOfBlock;
  ReadBlock = MPCAReadBlock;
  WriteBlock = MPCAWriteBlock;
  NumberOfSubTagRefs = MPCANumberOfSubTagRefs;
  GetSubTagRef = MPCAGetSubTagRef;
  SetSubTagRef = MPCASetSubTagRef;
  RichInfo = MPCARichInfo;
  for (ULONG i = 0; i < kPcaMemberCount; ++i) {
    m_pMembers[i] = nullptr;
    m_uMemberTags[i] = 0;
  }
  (void)registered;
}

// The cast relies on both setters refusing records that are not NVectorFloat.
NVectorFloat* ModelPCA::GetMember(ULONG member) const {
  return member < kPcaMemberCount ? static_cast<NVectorFloat*>(m_pMembers[member]) : nullptr;
}

// Null is allowed and clears the slot.
bool ModelPCA::SetMember(ULONG member, NVectorFloat* record) {
  if (member >= kPcaMemberCount || (record && record->GetType() != kTypeNVectorFloat)) return false;
  if (member == kPcaThetaForQcrit && record && record->NumDimensions() != 2) return false;
  return SafeReplace(m_pMembers[member], m_uMemberTags[member], record);
}

bool ModelPCA::ModelPCADestructor() {
  // A record still referenced keeps its members; otherwise they are released before the base is
  // torn down.
  if (IsReferenced()) return TagRefDestructor();
  for (ULONG i = 0; i < kPcaMemberCount; ++i) SafeReplace(m_pMembers[i], m_uMemberTags[i], nullptr);
  return ModelBaseDestructor();
}

ULONG ModelPCA::ModelPCASizeOfBlock(ULONG block) const {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseSizeOfBlock(block);
  if (block != 3) return 0;
  // The probability adds 4 bytes from version 2 and the eighth presence word another 4 from
  // version 3.
  return m_uVersion >= 3 ? kBlock3Base + 8 : m_uVersion == 2 ? kBlock3Base + 4 : kBlock3Base;
}

bool ModelPCA::ModelPCAReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseReadBlock(block, storedSize, proxy);
  if (block != 3) return false;
  // The needed size depends on m_uVersion, which must therefore already hold the stored record's
  // version when this block is read.
  if (m_uVersion == 0 || storedSize < ModelPCASizeOfBlock(3)) return RefuseBlock(kReadSource);
  // The eighth word is read apart from the first seven because the probability lies between them
  // in the stored block.
  ULONG presence[8] = {};
  if (!ReadWord(proxy, m_uOptimalFactor) || !ReadItems(proxy, presence, 4, 7)) return false;
  // A version 1 block has no probability, so the field keeps its earlier value.
  if (m_uVersion >= 2 && !ReadItems(proxy, &m_fProbability, 4, 1)) return false;
  // Members arrive as sub-records; their presence words need no keeping.
  return m_uVersion < 3 || ReadWord(proxy, presence[7]);
}

bool ModelPCA::ModelPCAWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block < ModelBaseNumberOfBlocks()) return ModelBaseWriteBlock(block, proxy);
  if (block != 3 || !MayWrite()) return false;
  ULONG presence[8];
  // Flags are set for all eight slots, but the last is written only from version 3 on. The write
  // order mirrors ModelPCAReadBlock.
  for (ULONG i = 0; i < kPcaMemberCount; ++i) presence[i] = m_pMembers[i] ? 1 : 0;
  if (!WriteWord(proxy, m_uOptimalFactor) || !WriteItems(proxy, presence, 4, 7)) return false;
  if (m_uVersion >= 2 && !WriteItems(proxy, &m_fProbability, 4, 1)) return false;
  return m_uVersion < 3 || WriteWord(proxy, presence[7]);
}

// Versions before 3 expose seven own slots and later ones eight, in step with the presence words
// of block 3.
ULONG ModelPCA::ModelPCANumberOfSubTagRefs() const { return ModelBaseNumberOfSubTagRefs() + MemberSlots(); }

TagRef* ModelPCA::ModelPCAGetSubTagRef(ULONG index) const {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseGetSubTagRef(index);
  // From here index is a PcaMember value, since the base's sub-records come first.
  index -= base;
  return index < MemberSlots() ? m_pMembers[index] : nullptr;
}

bool ModelPCA::ModelPCASetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = ModelBaseNumberOfSubTagRefs();
  if (index < base) return ModelBaseSetSubTagRef(index, child);
  index -= base;
  // A null child is an error here, whereas SetMember takes null to clear a slot.
  if (index >= MemberSlots() || !child || child->GetType() != kTypeNVectorFloat) {
    err_Declare(kSubSource, ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  // Q-threshold coefficients of another shape are accepted and dropped.
  if (index == kPcaThetaForQcrit && static_cast<NVectorFloat*>(child)->NumDimensions() != 2) return true;
  return SafeReplace(m_pMembers[index], m_uMemberTags[index], child);
}

// d = n - k - r, signed; answers r.
ULONG ModelPCA::ResidualDegrees(LONG& d) const {
  // With 50 samples, 4 factors and r = 1, d comes out as 45.
  ULONG r = CompsReduce(static_cast<SCALING>(m_uScaling), m_uNumSamples, m_uXVarsIncl);
  // Counts read from a file may be anything: the difference is taken wide and clamped.
  int64_t wide = int64_t(m_uNumSamples) - int64_t(m_uOptimalFactor) - int64_t(r);
  // The clamp keeps the sign and saturates: 2 samples and 4000000000 factors give INT32_MIN, where
  // a plain narrowing would wrap to a positive number.
  d = static_cast<LONG>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
  return r;
}

float ModelPCA::GetSZero(ULONG k) const {
  NVectorFloat* s0 = GetMember(kPcaSZero);
  // k counts from 1, so k = 4 reads element 3. The k == 0 test must stay, as k - 1 would wrap.
  if (!s0 || k == 0 || s0->NumDimensions() != 1 || k > s0->DimensionSize(0)) return 0.0f;
  return s0->Get(k - 1);
}

float ModelPCA::GetCutoffMDist(float p) const {
  if (!CheckProbability(p, "ModelPCA::GetCutoffMDist")) return kModelMissing;
  return MahalanobisCutoff(p, m_uNumSamples, m_uOptimalFactor);
}

float ModelPCA::GetCutoffFRatio(float p) const {
  if (!CheckProbability(p, "ModelPCA::GetCutoffFRatio")) return kModelMissing;
  LONG d;
  ResidualDegrees(d);
  // Degrees of freedom below 1 are raised to 1, so this cutoff still has a value where
  // GetCutoffSmpResid answers 0.
  return static_cast<float>(FTabl(1, d <= 1 ? 1 : static_cast<unsigned>(d), p));
}

// With no residual degrees of freedom left (d <= 0) the cutoff is 0, as for the regressions.
float ModelPCA::GetCutoffSmpResid(float p) const {
  if (!CheckProbability(p, "ModelPCA::GetCutoffSmpResid")) return kModelMissing;
  LONG d;
  ResidualDegrees(d);
  // Only a positive d may reach the unsigned cast and the square root below.
  if (d <= 0 || m_uNumSamples == 0) return 0.0f;
  float f = static_cast<float>(FTabl(1, static_cast<unsigned>(d), p));
  float scale = static_cast<float>(d) / static_cast<float>(m_uNumSamples);
  // The result is sqrt(F) * s0 * sqrt(d / n). With F = 4, s0 = 0.2, d = 45 and n = 50 it is 2 *
  // 0.2 * 0.949, about 0.38. A missing or too short sZero makes it 0.
  return std::sqrt(f) * GetSZero(m_uOptimalFactor) * std::sqrt(scale);
}

bool ModelPCA::ModelPCARichInfo(CharBuff* out) {
  if (!AddRichInfoBase(out, GetNumSmpStr())) return false;
  char line[96];
  std::snprintf(line, sizeof line, "Optimal factor: %u\r\n", m_uOptimalFactor);
  out->Append(line, static_cast<ULONG>(std::strlen(line)));
  std::snprintf(line, sizeof line, "Probability: %.4f\r\n", m_fProbability);
  out->Append(line, static_cast<ULONG>(std::strlen(line)));
  // 27 is the text's length without its terminating zero and must change with the wording.
  if (HasMember(kPcaThetaForQcrit)) out->Append("Contains Q Threshold Info\r\n", 27);
  // Adds the single zero byte that ends the whole text, so nothing may be appended after it.
  return out->Append("", 1);
}

bool MPCADestructor(TagRef* r) { return asPCA(r)->ModelPCADestructor(); }
ULONG MPCANumberOfBlocks(TagRef* r) { return asPCA(r)->ModelPCANumberOfBlocks(); }
ULONG MPCASizeOfBlock(TagRef* r, ULONG b) { return asPCA(r)->ModelPCASizeOfBlock(b); }
bool MPCAReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return asPCA(r)->ModelPCAReadBlock(b, size, p); }
bool MPCAWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return asPCA(r)->ModelPCAWriteBlock(b, p); }
ULONG MPCANumberOfSubTagRefs(TagRef* r) { return asPCA(r)->ModelPCANumberOfSubTagRefs(); }
TagRef* MPCAGetSubTagRef(TagRef* r, ULONG i) { return asPCA(r)->ModelPCAGetSubTagRef(i); }
bool MPCASetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return asPCA(r)->ModelPCASetSubTagRef(i, child); }
// This handler receives a ModelBase pointer, not a TagRef, so it casts directly instead of going
// through asPCA.
bool MPCARichInfo(ModelBase* r, CharBuff* out) { return static_cast<ModelPCA*>(r)->ModelPCARichInfo(out); }
