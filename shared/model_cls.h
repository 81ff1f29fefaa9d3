#pragma once
// The stored CLS model: the model record base plus the number of pure components (one per Y),
// the chosen baseline, the total variance, the probability threshold and eight members: the
// pure-component spectra, the concentration limits, the model residual with standard errors,
// the Y means and covariance, the Y names (a string store) and the adjustment spectra with
// their Ys. It names its Ys, gives its cutoffs and describes the model.
//
// Block 3 (48 bytes, little-endian): u32 pures, u32 baseline (0 None .. 4 Cubic), f32 total
// variance, f32 probability threshold, 8 u32 presence words. Members follow the base's.
#include "shared/model_base.h"

class NStringChar;
class NVectorFloat;

enum ClsMember : ULONG {
  kClsKhat = 0,
  kClsConcLimits = 1,
  kClsModelResidual = 2,
  kClsYMeans = 3,
  kClsYCovariance = 4,
  kClsYNames = 5,
  kClsAdjustSpectra = 6,
  kClsAdjustSpectraYs = 7,
};
constexpr ULONG kClsMemberCount = 8;

class VELMAR_API ModelCLS : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock3Size = 48;
  static constexpr ULONG kLastBaseline = 4;

  ULONG m_uNumPures;
  ULONG m_uBaseline;
  float m_fTotalVariance;
  float m_fProbThreshold;
  TagRef* m_pMembers[kClsMemberCount];  // NStringChar for the Y names, NVectorFloat otherwise
  ULONG m_uMemberTags[kClsMemberCount];

  explicit ModelCLS(const char* modelName = nullptr);

  ULONG GetNumPures() const { return m_uNumPures; }
  void SetNumPures(ULONG p) { m_uNumPures = p; }
  ULONG GetBaseline() const { return m_uBaseline; }
  void SetBaseline(ULONG b) { m_uBaseline = b; }
  float GetTotalVariance() const { return m_fTotalVariance; }
  void SetTotalVariance(float v) { m_fTotalVariance = v; }
  float GetProbThreshold() const { return m_fProbThreshold; }
  void SetProbThreshold(float p) { m_fProbThreshold = p; }
  // "None", "Constant", "Linear", "Quadratic", "Cubic"; "" outside them.
  static const char* BaselineName(ULONG baseline);

  TagRef* GetMember(ULONG member) const { return member < kClsMemberCount ? m_pMembers[member] : nullptr; }
  NVectorFloat* GetFloatMember(ULONG member) const;
  NStringChar* GetYNames() const;
  bool HasMember(ULONG member) const { return GetMember(member) != nullptr; }
  // Replaces a member (the new one tagged, the old one untagged); a record of another type than
  // the member's is refused.
  bool SetMember(ULONG member, TagRef* record);

  // Y name i for 1 <= i <= the pures; outside, a declared error and null; null without error
  // when there are no names.
  const char* GetSubResultName(ULONG i) const;
  float GetCutoffFRatio(float p) const;
  float GetCutoffSmpResid(float p) const;
  bool ModelCLSRichInfo(CharBuff* out);
  static bool CanSaveType(ULONG type) { return type == MST_Binary; }

  bool ModelCLSDestructor();
  ULONG ModelCLSNumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 1; }
  ULONG ModelCLSSizeOfBlock(ULONG block) const;
  bool ModelCLSReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelCLSWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelCLSNumberOfSubTagRefs() const { return ModelBaseNumberOfSubTagRefs() + kClsMemberCount; }
  TagRef* ModelCLSGetSubTagRef(ULONG index) const;
  bool ModelCLSSetSubTagRef(ULONG index, TagRef* child);
};

VELMAR_API bool MCLSDestructor(TagRef* record);
VELMAR_API ULONG MCLSNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MCLSSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MCLSReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MCLSWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MCLSNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MCLSGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MCLSSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MCLSRichInfo(ModelBase* record, CharBuff* out);
