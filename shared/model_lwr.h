#pragma once
// The stored LWR model: the model record base plus the best numbers of factors and neighbours,
// the local regression's algorithm id (5 PLS, 6 PCR) and three members: the calibration X and Y
// data and the Y variable's name. The local models are fitted when predicting, so the record
// keeps the training data rather than regression vectors.
//
// Block 3 (28 bytes, little-endian): u32 best factors, u32 best neighbours, u32 regression
// algorithm id, u32 reserved 0, 3 u32 presence words. Members follow the base's.
#include "shared/model_base.h"

enum LwrMember : ULONG {
  kLwrXData = 0,
  kLwrYData = 1,
  kLwrYName = 2,
};
constexpr ULONG kLwrMemberCount = 3;

class VELMAR_API ModelLWR : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock3Size = 28;

  ULONG m_uBestFactors;
  ULONG m_uBestNeighbors;
  ULONG m_uRegressionAlgoID;
  ULONG m_uReserved;
  TagRef* m_pMembers[kLwrMemberCount];  // NVectorFloat, NVectorFloat, NStringChar
  ULONG m_uMemberTags[kLwrMemberCount];

  explicit ModelLWR(const char* modelName = nullptr);

  TagRef* GetMember(ULONG member) const { return member < kLwrMemberCount ? m_pMembers[member] : nullptr; }
  // Replaces a member (the new one tagged, the old one untagged); another type is refused.
  bool SetMember(ULONG member, TagRef* record);
  // The Y name, or null without one.
  const char* GetYName() const;

  float GetCutoffMDist(float p) const;
  float GetCutoffFRatio(float p) const;
  // 2 k / m, at most 1.
  float GetCutoffLeverage() const;
  bool ModelLWRRichInfo(CharBuff* out);
  static bool CanSaveType(ULONG type) { return type == MST_Binary; }

  bool ModelLWRDestructor();
  ULONG ModelLWRNumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 1; }
  ULONG ModelLWRSizeOfBlock(ULONG block) const;
  bool ModelLWRReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelLWRWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelLWRNumberOfSubTagRefs() const { return ModelBaseNumberOfSubTagRefs() + kLwrMemberCount; }
  TagRef* ModelLWRGetSubTagRef(ULONG index) const;
  bool ModelLWRSetSubTagRef(ULONG index, TagRef* child);
};

VELMAR_API bool MLWRDestructor(TagRef* record);
VELMAR_API ULONG MLWRNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MLWRSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MLWRReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MLWRWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MLWRNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MLWRGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MLWRSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MLWRRichInfo(ModelBase* record, CharBuff* out);
