#pragma once
// The stored KNN classification model: the model record base plus the chosen number of
// neighbours and nine members: preprocessing offset and divisor, the class-fit means and standard
// deviations of the nearest-neighbour distances, the training set, each training sample's class
// row, the class table (value, size), the calibration-transfer selection (one column per class of
// 1-based training-sample numbers, zero padded) and the class names (text). It also gives the
// class-fit cutoff, the class names and texts and the calibration-transfer data.
//
// Block 3 (40 bytes, little-endian): u32 k, 9 u32 presence words. Members follow the base's.
#include "shared/model_base.h"

class NStringChar;
class NVectorFloat;

enum KnnMember : ULONG {
  kKnnOffset = 0,
  kKnnFactor = 1,
  kKnnNearDistMean = 2,
  kKnnNearDistStdDev = 3,
  kKnnTrainSet = 4,
  kKnnClassIndices = 5,
  kKnnClassInfo = 6,
  kKnnBestOrderMat = 7,
  kKnnClassNames = 8,
};
constexpr ULONG kKnnMemberCount = 9;
// The smallest class size is counted down from here.
constexpr ULONG kKnnSmallestClassStart = 1024;

class VELMAR_API ModelKNN : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock3Size = 40;

  ULONG m_uK;
  TagRef* m_pMembers[kKnnMemberCount];
  ULONG m_uMemberTags[kKnnMemberCount];
  char* m_pSampleCountText;

  explicit ModelKNN(const char* modelName = nullptr);

  ULONG GetK() const { return m_uK; }
  void SetK(ULONG k) { m_uK = k; }
  // Float members 0-7 (null for the names); a record of another type is refused.
  NVectorFloat* GetMember(ULONG member) const;
  bool HasMember(ULONG member) const { return member < kKnnMemberCount && m_pMembers[member]; }
  bool SetMember(ULONG member, NVectorFloat* record);
  NStringChar* GetClassNames() const;

  // Rows of the class table (0 without one, or one of fewer than two columns).
  ULONG GetNumClasses() const;
  // Class i, 0-based; 0 outside the table.
  float GetClassValue(ULONG i) const;
  ULONG GetClassSize(ULONG i) const;
  ULONG GetSizeSmallestClass() const;

  float GetCutoffClassFit(float p, ULONG j) const;
  // Class j (1-based) as the integer of its value; the names become a member on first use.
  const char* GetSubResultName(ULONG j);
  // New records: a copy of the class table; the table of calibration-transfer counts (null without
  // a selection); the training rows selected for class i (0-based, null without a selection).
  NVectorFloat* GenModClassInfo() const;
  NVectorFloat* GenAdjustClassInfo() const;
  NVectorFloat* GenAdjustmentSpectra(ULONG i) const;
  // "%.0f (%u)" per class, three to a line.
  const char* GetSampleCountText();
  bool ModelKNNRichInfo(CharBuff* out);
  static bool CanSaveType(ULONG type) { return type == MST_Binary || type == MST_EnhancedASCII; }

  bool ModelKNNDestructor();
  ULONG ModelKNNNumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 1; }
  ULONG ModelKNNSizeOfBlock(ULONG block) const;
  bool ModelKNNReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelKNNWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelKNNNumberOfSubTagRefs() const { return ModelBaseNumberOfSubTagRefs() + kKnnMemberCount; }
  TagRef* ModelKNNGetSubTagRef(ULONG index) const;
  bool ModelKNNSetSubTagRef(ULONG index, TagRef* child);

 private:
  // Column count of the selection, its rows, and whether entry (column c, row r) names a sample.
  ULONG SelectedCount(ULONG c) const;
};

VELMAR_API bool MKNNDestructor(TagRef* record);
VELMAR_API ULONG MKNNNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MKNNSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MKNNReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MKNNWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MKNNNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MKNNGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MKNNSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MKNNRichInfo(ModelBase* record, CharBuff* out);
