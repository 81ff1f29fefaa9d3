#pragma once
// The stored PCA model: the model record base plus the chosen factor count, the probability of
// the run and eight float-array members (preprocessing offset and divisor, scores, loadings,
// eigenvalues, s0 per factor count, calibration-transfer spectra, Q-threshold coefficients). It
// also gives the PCA cutoffs and the model's description.
//
// Block 3 (little-endian): u32 optimal factor count, 7 u32 presence words (Offset, Factor,
// Scores, V, S, sZero, adjustment spectra), f32 probability (record version 2 on), u32 presence
// of ThetaForQcrit (version 3 on): 32, 36 or 40 bytes. Members follow the base's.
#include "shared/model_base.h"

class NVectorFloat;

enum PcaMember : ULONG {
  kPcaOffset = 0,
  kPcaFactor = 1,
  kPcaScores = 2,
  kPcaV = 3,
  kPcaS = 4,
  kPcaSZero = 5,
  kPcaAdjustSpectra = 6,
  kPcaThetaForQcrit = 7,
};
constexpr ULONG kPcaMemberCount = 8;

class VELMAR_API ModelPCA : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;

  ULONG m_uOptimalFactor;
  TagRef* m_pMembers[kPcaMemberCount];  // NVectorFloat each
  ULONG m_uMemberTags[kPcaMemberCount];
  float m_fProbability;

  explicit ModelPCA(const char* modelName = nullptr);

  ULONG GetOptimalFactor() const { return m_uOptimalFactor; }
  void SetOptimalFactor(ULONG k) { m_uOptimalFactor = k; }
  float GetProbability() const { return m_fProbability; }
  void SetProbability(float p) { m_fProbability = p; }
  NVectorFloat* GetMember(ULONG member) const;
  // Replaces a member (the new one tagged, the old one untagged); a record of another type, and
  // Q-threshold coefficients that are not two-dimensional, are refused.
  bool SetMember(ULONG member, NVectorFloat* record);
  bool HasMember(ULONG member) const { return GetMember(member) != nullptr; }

  float GetCutoffMDist(float p) const;
  float GetCutoffFRatio(float p) const;
  float GetCutoffSmpResid(float p) const;
  // Entry k (from 1) of sZero; 0 without one.
  float GetSZero(ULONG k) const;
  static bool CanSaveType(ULONG type) { return type == MST_Binary; }

  bool ModelPCADestructor();
  ULONG ModelPCANumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 1; }
  ULONG ModelPCASizeOfBlock(ULONG block) const;
  bool ModelPCAReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelPCAWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelPCANumberOfSubTagRefs() const;
  TagRef* ModelPCAGetSubTagRef(ULONG index) const;
  bool ModelPCASetSubTagRef(ULONG index, TagRef* child);
  bool ModelPCARichInfo(CharBuff* out);

 private:
  ULONG MemberSlots() const { return m_uVersion >= 3 ? kPcaMemberCount : kPcaMemberCount - 1; }
  ULONG ResidualDegrees(LONG& d) const;
};

VELMAR_API bool MPCADestructor(TagRef* record);
VELMAR_API ULONG MPCANumberOfBlocks(TagRef* record);
VELMAR_API ULONG MPCASizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MPCAReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MPCAWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MPCANumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MPCAGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MPCASetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MPCARichInfo(ModelBase* record, CharBuff* out);
