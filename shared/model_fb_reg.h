#pragma once
// The stored factor-based regression model (PCR, PLS, PLS-DA): the model record base plus the
// number of Ys, the probability, the OSC settings, eight members (Y names, X and Y means and
// norms, calibration-transfer spectra and their Ys, class sizes) and one per-Y record for each Y.
// A per-Y record keeps the optimal factor count and Y limits of its Y and eight float-array
// members (V, S, UY, training scores, standard error, model residual, OSC weights and loadings);
// its eigenvalue matrix lives in memory only.
//
// Per-Y block 1 (44 bytes): u32 best component, f32 lower and upper Y limit, 8 u32 presence
// words. Block 3 (48 bytes): u32 number of Ys, f32 probability, u32 OSC components, f32 OSC
// tolerance, 8 u32 presence words. Block 4: one u32 presence word per per-Y record. Members
// follow the base's: the eight members, then the per-Y records in Y order.
#include "shared/model_base.h"

class NStringChar;
class NVectorFloat;

enum FBRegPerYMember : ULONG {
  kPerYV = 0,
  kPerYS = 1,
  kPerYUY = 2,
  kPerYScores = 3,
  kPerYStdError = 4,
  kPerYModelResidual = 5,
  kPerYOSCWeights = 6,
  kPerYOSCLoadings = 7,
};
constexpr ULONG kPerYMemberCount = 8;

enum FBRegMember : ULONG {
  kFBRegYNames = 0,
  kFBRegXMeans = 1,
  kFBRegXNorms = 2,
  kFBRegYMeans = 3,
  kFBRegYNorms = 4,
  kFBRegAdjustSpectra = 5,
  kFBRegAdjustSpectraYs = 6,
  kFBRegClassSizes = 7,
};
constexpr ULONG kFBRegMemberCount = 8;

class VELMAR_API ModelFBRegPerY : public TagRef {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock1Size = 44;

  ULONG m_uBestComponent;
  float m_fYLowLimit;
  float m_fYHighLimit;
  TagRef* m_pMembers[kPerYMemberCount];  // NVectorFloat each
  ULONG m_uMemberTags[kPerYMemberCount];
  TagRef* m_pEigenValues;  // never written
  ULONG m_uEigenValuesTag;

  ModelFBRegPerY();

  ULONG GetBestComponent() const { return m_uBestComponent; }
  void SetBestComponent(ULONG k) { m_uBestComponent = k; }
  float GetYLowLimit() const { return m_fYLowLimit; }
  float GetYHighLimit() const { return m_fYHighLimit; }
  void SetLimits(float low, float high) {
    m_fYLowLimit = low;
    m_fYHighLimit = high;
  }
  NVectorFloat* GetMember(ULONG member) const;
  bool HasMember(ULONG member) const { return GetMember(member) != nullptr; }
  // Replaces a member (the new one tagged, the old one untagged); another type is refused.
  bool SetMember(ULONG member, NVectorFloat* record);
  NVectorFloat* GetEigenValues() const;
  bool SetEigenValues(NVectorFloat* record);

  bool PerYDestructor();
  ULONG PerYNumberOfBlocks() const { return TagRefNumBlocks() + 1; }
  ULONG PerYSizeOfBlock(ULONG block) const;
  bool PerYReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool PerYWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG PerYNumberOfSubTagRefs() const { return kPerYMemberCount; }
  TagRef* PerYGetSubTagRef(ULONG index) const { return index < kPerYMemberCount ? m_pMembers[index] : nullptr; }
  bool PerYSetSubTagRef(ULONG index, TagRef* child);
};

class VELMAR_API ModelFBReg : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock3Size = 48;

  struct PerYSlot {
    TagRef* record;
    ULONG tag;
  };

  ULONG m_uNumYs;
  float m_fProbability;
  ULONG m_uOSCComponents;
  float m_fOSCTolerance;
  TagRef* m_pMembers[kFBRegMemberCount];
  ULONG m_uMemberTags[kFBRegMemberCount];
  PerYSlot* m_pPerY;  // m_uPerYSlots entries, from TagRefMalloc
  ULONG m_uPerYSlots;
  char* m_pSampleCountText;

  ModelFBReg(const char* modelName = nullptr, ULONG modelType = kAlgoPLS);

  ULONG GetNumYs() const { return m_uNumYs; }
  float GetProbability() const { return m_fProbability; }
  void SetProbability(float p) { m_fProbability = p; }
  ULONG GetNumOSCComponents() const { return m_uOSCComponents; }
  void SetNumOSCComponents(ULONG n) { m_uOSCComponents = n; }
  float GetOSCTolerance() const { return m_fOSCTolerance; }
  void SetOSCTolerance(float t) { m_fOSCTolerance = t; }
  void SetNumYs(ULONG n) { m_uNumYs = n; }

  NVectorFloat* GetMember(ULONG member) const;
  bool HasMember(ULONG member) const { return member < kFBRegMemberCount && m_pMembers[member]; }
  // Members 1-7; a record of another type is refused.
  bool SetMember(ULONG member, NVectorFloat* record);
  NStringChar* GetYNames() const;
  bool SetYNames(NStringChar* names);

  // n empty per-Y records when the record has none yet; false when memory runs out.
  bool CreatePerYRecords(ULONG n);
  // By 0-based index; null outside the records held.
  ModelFBRegPerY* GetPerY(ULONG i) const;
  ULONG GetPerYCount() const { return m_uPerYSlots; }

  // 1-based indexes below, each checked against the number of Ys.
  const char* GetSubResultName(ULONG i) const;
  LONG GetCNameLong(ULONG i) const;
  LONG GetCSize(ULONG i) const;
  // Y i's best component, or 1 for i = 0 or beyond the Ys.
  ULONG BestComponentOf(ULONG i) const;
  float GetCutoffMDist(float p, ULONG i) const;
  float GetCutoffLeverage(ULONG i) const;
  float GetCutoffFRatio(float p, ULONG i) const;
  // 0-based: the per-Y record's limit, or 1e38.
  float GetYMinLimit(ULONG i) const;
  float GetYMaxLimit(ULONG i) const;

  // The class list of a PLS-DA model ("%i(%u)", ten to a line), else the sample count.
  const char* GetSampleCountText();
  bool ModelFBRegRichInfo(CharBuff* out);

  bool ModelFBRegDestructor();
  ULONG ModelFBRegNumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 2; }
  ULONG ModelFBRegSizeOfBlock(ULONG block) const;
  bool ModelFBRegReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelFBRegWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelFBRegNumberOfSubTagRefs() const;
  TagRef* ModelFBRegGetSubTagRef(ULONG index) const;
  bool ModelFBRegSetSubTagRef(ULONG index, TagRef* child);

 private:
  bool MakeSlots(ULONG n);
  void ReleasePerY();
  bool ReadPerYPresence(ULONG storedSize, StreamProxy* proxy);
};

VELMAR_API bool MFBRegPerYDestructor(TagRef* record);
VELMAR_API ULONG MFBRegPerYNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MFBRegPerYSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MFBRegPerYReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MFBRegPerYWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MFBRegPerYNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MFBRegPerYGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MFBRegPerYSetSubTagRef(TagRef* record, ULONG index, TagRef* child);

VELMAR_API bool MFBRegDestructor(TagRef* record);
VELMAR_API ULONG MFBRegNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MFBRegSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MFBRegReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MFBRegWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MFBRegNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MFBRegGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MFBRegSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MFBRegRichInfo(ModelBase* record, CharBuff* out);
