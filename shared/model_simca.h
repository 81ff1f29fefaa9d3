#pragma once
// The stored SIMCA model: the model record base plus the class count, the probability threshold,
// the scope, the global preprocessing vectors, the global PCA loadings, the class names (text)
// and one class record per class. A class record keeps the class's counts, value, variance,
// scope and scaling and seven float-array members (Offset, Factor, U, V, S, GlobalPCAScores,
// calibration-transfer spectra). The model record gives the class residuals and distance
// cutoffs, the class names and texts and the class tables.
//
// Class block 1 (58 bytes, little-endian): 5 u32 (class index, included X variables, class size,
// optimal factors, maximum factors), 2 f32 (class value, class variance), u8 scope, u8 scaling,
// 7 u32 presence words. Model block 3 (25 bytes): u32 class count, f32 threshold, u8 scope, 4 u32
// presence words; block 4: one u32 presence word per class. Members follow the base's: Offset,
// Factor, GPCAV, class names, then the class records in class order.
#include "shared/model_base.h"

class NStringChar;
class NVectorFloat;

enum SimcaClassMember : ULONG {
  kSimcaClassOffset = 0,
  kSimcaClassFactor = 1,
  kSimcaClassU = 2,
  kSimcaClassV = 3,
  kSimcaClassS = 4,
  kSimcaClassGlobalScores = 5,
  kSimcaClassAdjustSpectra = 6,
};
constexpr ULONG kSimcaClassMemberCount = 7;

enum SimcaMember : ULONG {
  kSimcaOffset = 0,
  kSimcaFactor = 1,
  kSimcaGPCAV = 2,
  kSimcaClassNames = 3,
};
constexpr ULONG kSimcaMemberCount = 4;

class VELMAR_API ModelSIMCAClass : public TagRef {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock1Size = 58;

  ULONG m_uClassIndex;
  ULONG m_uXVarsIncl;
  ULONG m_uClassSize;
  ULONG m_uOptimalFactors;
  ULONG m_uMaxFactors;
  float m_fClassValue;
  float m_fClassVariance;
  BYTE m_bScope;
  BYTE m_bScaling;
  TagRef* m_pMembers[kSimcaClassMemberCount];  // NVectorFloat each
  ULONG m_uMemberTags[kSimcaClassMemberCount];

  ModelSIMCAClass();

  void SetFields(ULONG classIndex, ULONG xVarsIncl, ULONG classSize, ULONG optimalFactors, ULONG maxFactors,
                 float classValue, float classVariance, ULONG scope, ULONG scaling);
  ULONG GetClassIndex() const { return m_uClassIndex; }
  ULONG GetXVarsIncl() const { return m_uXVarsIncl; }
  ULONG GetClassSize() const { return m_uClassSize; }
  ULONG GetOptimalFactors() const { return m_uOptimalFactors; }
  ULONG GetMaxFactors() const { return m_uMaxFactors; }
  float GetClassValue() const { return m_fClassValue; }
  float GetClassVariance() const { return m_fClassVariance; }
  ULONG GetScope() const { return m_bScope; }
  ULONG GetScaling() const { return m_bScaling; }
  NVectorFloat* GetMember(ULONG member) const;
  bool HasMember(ULONG member) const { return GetMember(member) != nullptr; }
  // Replaces a member (the new one tagged, the old one untagged); another type is refused.
  bool SetMember(ULONG member, NVectorFloat* record);

  bool ClassDestructor();
  ULONG ClassNumberOfBlocks() const { return TagRefNumBlocks() + 1; }
  ULONG ClassSizeOfBlock(ULONG block) const;
  bool ClassReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ClassWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ClassNumberOfSubTagRefs() const { return kSimcaClassMemberCount; }
  TagRef* ClassGetSubTagRef(ULONG index) const { return index < kSimcaClassMemberCount ? m_pMembers[index] : nullptr; }
  bool ClassSetSubTagRef(ULONG index, TagRef* child);
};

class VELMAR_API ModelSIMCA : public ModelBase {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlock3Size = 25;

  struct ClassSlot {
    TagRef* record;
    ULONG tag;
  };

  ULONG m_uNumClasses;
  float m_fProbThreshold;
  ULONG m_uScope;
  TagRef* m_pMembers[kSimcaMemberCount];
  ULONG m_uMemberTags[kSimcaMemberCount];
  ClassSlot* m_pClasses;  // m_uClassSlots entries, from TagRefMalloc
  ULONG m_uClassSlots;
  char* m_pSampleCountText;

  explicit ModelSIMCA(const char* modelName = nullptr);

  ULONG GetNumClasses() const { return m_uNumClasses; }
  // The count of a record that has no class table yet; a table keeps its count.
  void SetNumClasses(ULONG n) {
    if (!m_pClasses) m_uNumClasses = n;
  }
  float GetProbThreshold() const { return m_fProbThreshold; }
  void SetProbThreshold(float p) { m_fProbThreshold = p; }
  ULONG GetScope() const { return m_uScope; }
  void SetScope(ULONG s) { m_uScope = s; }
  // Members 0-2 (the names are text); a record of another type is refused.
  NVectorFloat* GetMember(ULONG member) const;
  bool HasMember(ULONG member) const { return member < kSimcaMemberCount && m_pMembers[member]; }
  bool SetMember(ULONG member, NVectorFloat* record);

  // n new class records when the record has no class table yet; false when memory runs out.
  bool CreateClassTable(ULONG n);
  ULONG GetClassSlots() const { return m_uClassSlots; }
  // By 0-based index; null outside the table or for an entry not read.
  ModelSIMCAClass* GetClass(ULONG i) const;

  // Class accessors by 0-based index; 0 for a class not held.
  ULONG GetClassIndex(ULONG i) const;
  float GetClassValue(ULONG i) const;
  ULONG GetClassXVarsIncl(ULONG i) const;
  ULONG GetClassSize(ULONG i) const;
  ULONG GetClassOptimalFactors(ULONG i) const;
  float GetClassTotalVariance(ULONG i) const;
  NVectorFloat* GetClassMember(ULONG i, ULONG member) const;
  bool SetClassMember(ULONG i, ULONG member, NVectorFloat* record);
  bool SetClassSVD(ULONG i, NVectorFloat* u, NVectorFloat* v, NVectorFloat* s);

  // Class i 0-based, checked: sqrt((tv - sum of the first k S(j,j)^2) / (n (m - k))).
  float ComputeModelResidual(ULONG i) const;
  // The same without the check.
  float ClassResidual(ULONG i) const;
  // Class j 1-based: residual x sqrt(F(1, n - k - r; p)), at least one degree of freedom.
  float GetCutoffClassDist(float p, ULONG j) const;
  // Class j 1-based as the integer of its value; the names become a member on first use.
  const char* GetSubResultName(ULONG j);
  // New records of two columns, one row per class: value and size; value and the row count of
  // the class's calibration-transfer spectra. A copy of class i's spectra (null without).
  NVectorFloat* GenModClassInfo() const;
  NVectorFloat* GenAdjustClassInfo() const;
  NVectorFloat* GenAdjustmentSpectra(ULONG i) const;
  // "%.0f (%u)" per class, three to a line.
  const char* GetSampleCountText();
  bool ModelSIMCARichInfo(CharBuff* out);
  static bool CanSaveType(ULONG type) { return type == MST_Binary || type == MST_EnhancedASCII; }

  bool ModelSIMCADestructor();
  ULONG ModelSIMCANumberOfBlocks() const { return ModelBaseNumberOfBlocks() + 2; }
  ULONG ModelSIMCASizeOfBlock(ULONG block) const;
  bool ModelSIMCAReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelSIMCAWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelSIMCANumberOfSubTagRefs() const;
  TagRef* ModelSIMCAGetSubTagRef(ULONG index) const;
  bool ModelSIMCASetSubTagRef(ULONG index, TagRef* child);

 private:
  bool MakeSlots(ULONG n);
  void ReleaseClasses();
  bool ReadClassPresence(ULONG storedSize, StreamProxy* proxy);
};

VELMAR_API bool MSIMCAClassDestructor(TagRef* record);
VELMAR_API ULONG MSIMCAClassNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MSIMCAClassSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MSIMCAClassReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MSIMCAClassWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MSIMCAClassNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MSIMCAClassGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MSIMCAClassSetSubTagRef(TagRef* record, ULONG index, TagRef* child);

VELMAR_API bool MSIMCADestructor(TagRef* record);
VELMAR_API ULONG MSIMCANumberOfBlocks(TagRef* record);
VELMAR_API ULONG MSIMCASizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MSIMCAReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MSIMCAWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG MSIMCANumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MSIMCAGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MSIMCASetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MSIMCARichInfo(ModelBase* record, CharBuff* out);
