#pragma once
// The preprocessing settings applied to data before an algorithm runs: an ordered list of up to
// 20 transform methods, the parameters of every method, and the member records (sample vectors
// and sample masks) some methods need.
#include "shared/n_string.h"
#include "shared/tag_ref.h"

enum XFMETHOD : ULONG {
  XFM_FirstDerivative = 1,
  XFM_SecondDerivative = 2,
  XFM_Smooth = 3,
  XFM_Log10 = 4,
  XFM_Multiply = 5,
  XFM_Normalize = 6,
  XFM_Subtract = 7,
  XFM_MSC = 8,
  XFM_DivideBy = 9,
  XFM_BaselineCorrect = 10,
  XFM_SNV = 11,
  XFM_CalTransfer = 12,
  XFM_Align = 13,
  XFM_Whittaker = 14,
};
constexpr ULONG kXfmMethodCount = 14;
constexpr ULONG kXfmListEntries = 21;  // entry 0 is not used
constexpr ULONG kXfmMaxSelected = kXfmListEntries - 1;
constexpr ULONG kXfmMemberSlots = 12;

enum DIVCHOICE : ULONG {
  DIV_Sample1Norm = 0,
  DIV_Sample2Norm = 1,
  DIV_SampleMax = 2,
  DIV_SampleRange = 3,
  DIV_ValueAtVariable = 4,
  DIV_SampleVector = 5,
  DIV_SubsetMean = 6,
};
constexpr ULONG kDivChoiceCount = 7;

enum BLCHOICE : ULONG { BL_SubtractSample = 0, BL_LinearFit = 1, BL_QuadraticFit = 2, BL_CubicFit = 3 };
constexpr ULONG kBLChoiceCount = 4;

enum MULTCHOICE : ULONG { MULT_ByValue = 0, MULT_BySample = 1 };
constexpr ULONG kMultChoiceCount = 2;

// Member roles by which callers share member records in and out; see MemberShare.
constexpr ULONG kXfmRoleAlignAnchor = 12;

// The flat settings of the transform dialogs and scripts. Mask flags are -1 when set; the
// subtract-by-variable flag is 0xFFFFFFFF when set.
struct TransformOpts {
  uint32_t SmoothWindow;
  uint32_t DerivativeWindow;
  float MultiplyValue;
  float NormalizeValue;
  float SubtractValue;
  uint32_t SubtractVariable;
  uint32_t SubtractByVariable;
  uint32_t DivideVariable;
  uint32_t DivideChoice;
  int16_t DivideMaskFlag;
  uint32_t Unused;
  uint32_t BaselineChoice;
  int16_t BaselineMaskFlag;
  int16_t MSCMaskFlag;
  uint32_t AlignWindow;
  uint32_t MultiplyChoice;
  float WhittakerLambda;
  float WhittakerP;
};

class VELMAR_API TransformOptionsTR : public TagRef {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kFormatWord = 32761;
  static constexpr ULONG kLogTextSize = 128;

  TagRef* m_pMembers[kXfmMemberSlots];
  ULONG m_uMemberTags[kXfmMemberSlots];
  ULONG m_uFormat;
  ULONG m_uArrayIdx;
  ULONG m_uArray[kXfmListEntries];
  ULONG m_uDerivative;
  ULONG m_uSmooth;
  float m_fNormalize;
  ULONG m_uMultChoice;
  float m_fMultiplyVal;
  ULONG m_uMultSmpIdx;
  BYTE m_bSubButton1;
  float m_fSubValue;
  BYTE m_bSubButton2;
  ULONG m_uSubVar;
  ULONG m_uDivChoice;
  ULONG m_uDivVar;
  ULONG m_uDivMaskSmp;
  BYTE m_bDivSmpMaskFlag;
  ULONG m_uBLChoice;
  ULONG m_uBLPolyOrder;
  ULONG m_uBLSmpToSub;
  ULONG m_uBLMaskSmp;
  BYTE m_bBLSmpMaskFlag;
  ULONG m_uMSCMaskSmp;
  BYTE m_bMSCSmpMaskFlag;
  ULONG m_uCalTransferWindow;
  ULONG m_uAlignWindowSize;
  ULONG m_uAlignSmp;
  ULONG m_uDivSmp;
  float m_fWhittakerLam;
  float m_fWhittakerP;

  TransformOptionsTR();
  // The defaults, then a copy of other with members copied into new records; the Whittaker
  // parameters keep their defaults.
  explicit TransformOptionsTR(const TransformOptionsTR* other);

  // A count above the list's 20 entries, or an entry outside 1..20, is refused (false).
  bool SetArrayIdx(ULONG count);
  bool SetArray(ULONG i, ULONG method);
  void SetDerivative(ULONG v) { m_uDerivative = v; }
  void SetSmooth(ULONG v) { m_uSmooth = v; }
  void SetMultiplyVal(float v) { m_fMultiplyVal = v; }
  void SetNormalize(float v) { m_fNormalize = v; }
  void SetSubValue(float v) { m_fSubValue = v; }
  void SetSubVar(ULONG v) { m_uSubVar = v; }
  void SetSubButton1(bool v) { m_bSubButton1 = v; }
  void SetSubButton2(bool v) { m_bSubButton2 = v; }
  void SetDivChoice(ULONG v) { m_uDivChoice = v; }
  void SetDivVar(ULONG v) { m_uDivVar = v; }
  void SetDivMaskSmp(ULONG v) { m_uDivMaskSmp = v; }
  void SetDivSmp(ULONG v) { m_uDivSmp = v; }
  void SetDivSmpMaskFlag(bool v) { m_bDivSmpMaskFlag = v; }
  void SetBLChoice(ULONG choice);  // also the polynomial order: 1, 2, 3 for the fits, else 0
  void SetBLSmpToSub(ULONG v) { m_uBLSmpToSub = v; }
  void SetBLMaskSmp(ULONG v) { m_uBLMaskSmp = v; }
  void SetBLSmpMaskFlag(bool v) { m_bBLSmpMaskFlag = v; }
  void SetMSCMaskSmp(ULONG v) { m_uMSCMaskSmp = v; }
  void SetMSCSmpMaskFlag(bool v) { m_bMSCSmpMaskFlag = v; }
  void SetAlignWindowSize(ULONG v) { m_uAlignWindowSize = v; }
  void SetAlignSmp(ULONG v) { m_uAlignSmp = v; }
  void SetMultSmpIdx(ULONG v) { m_uMultSmpIdx = v; }
  void SetWhittakerLam(float v) { m_fWhittakerLam = v; }
  void SetWhittakerP(float v) { m_fWhittakerP = v; }
  void SetMultChoice(ULONG v) { m_uMultChoice = v; }

  ULONG GetArrayIdx() const { return m_uArrayIdx; }
  ULONG GetArray(ULONG i) const { return i < kXfmListEntries ? m_uArray[i] : 0; }
  ULONG GetDerivative() const { return m_uDerivative; }
  ULONG GetSmooth() const { return m_uSmooth; }
  float GetMultiplyVal() const { return m_fMultiplyVal; }
  float GetNormalize() const { return m_fNormalize; }
  bool GetSubButton1() const { return m_bSubButton1 != 0; }
  bool IsSubButton1Off() const { return m_bSubButton1 == 0; }
  bool GetSubButton2() const { return m_bSubButton2 != 0; }
  float GetSubValue() const { return m_fSubValue; }
  ULONG GetSubVar() const { return m_uSubVar; }
  ULONG GetDivChoice() const { return m_uDivChoice; }
  ULONG GetDivVar() const { return m_uDivVar; }
  ULONG GetDivMaskSmp() const { return m_uDivMaskSmp; }
  ULONG GetDivSmp() const { return m_uDivSmp; }
  bool GetDivSmpMaskFlag() const { return m_bDivSmpMaskFlag != 0; }
  ULONG GetBLChoice() const { return m_uBLChoice; }
  ULONG GetBLPolyOrder() const { return m_uBLPolyOrder; }
  ULONG GetBLSmpToSub() const { return m_uBLSmpToSub; }
  ULONG GetBLMaskSmp() const { return m_uBLMaskSmp; }
  bool GetBLSmpMaskFlag() const { return m_bBLSmpMaskFlag != 0; }
  ULONG GetMSCMaskSmp() const { return m_uMSCMaskSmp; }
  bool GetMSCSmpMaskFlag() const { return m_bMSCSmpMaskFlag != 0; }
  ULONG GetMultChoice() const { return m_uMultChoice; }
  ULONG GetMultSmp() const { return m_uMultSmpIdx; }
  ULONG GetAlignWindowSize() const { return m_uAlignWindowSize; }
  ULONG GetAlignSmp() const { return m_uAlignSmp; }
  ULONG GetCalTransferWindow() const { return m_uCalTransferWindow; }
  float GetWhittakerLam() const { return m_fWhittakerLam; }
  float GetWhittakerP() const { return m_fWhittakerP; }
  ULONG GetFormat() const { return m_uFormat; }
  void SetFormat(ULONG format) { m_uFormat = format; }

  // Replaces the member of a role (false for a role without a slot or a record of the wrong
  // type); MemberRef is null for such a role.
  bool MemberShare(ULONG role, TagRef* record);
  TagRef* MemberRef(ULONG role) const;

  bool IsMethodUsed(ULONG method) const;
  // Whether the selected list holds any method at all.
  bool AnyMethodUsed() const;
  ULONG AlignAnchorCount() const;
  bool Compare(const TransformOptionsTR& other) const;
  // ArrayIdx entries "   <method log text>"; null when no method is selected.
  NStringChar* GenLogText() const;
  // The selected methods in list order, from i_malloc (the caller frees it with i_free); null
  // when none is selected.
  ULONG* GetUsedMethods() const;
  bool SetUsedMethods(ULONG count, const ULONG* methods);
  ULONG SetFromTransformOptionsStruct(const TransformOpts* opts);

  // Removes entries outside 1..14 from the selected list, keeping the order of the rest. A
  // warning from source names how many went, so a damaged file never loses methods unseen.
  void DropInvalidMethods(const char* source);

  // The log text of one method into text (kLogTextSize bytes); empty outside 1..14.
  void MethodLogText(ULONG method, char* text) const;

  // Names of the methods and choices; "" outside their tables.
  static const char* MethodName(ULONG method);
  static ULONG MethodTextID(ULONG method);
  static const char* DivChoiceName(ULONG choice);
  static ULONG DivChoiceTextID(ULONG choice);
  static const char* BLChoiceName(ULONG choice);
  static ULONG BLChoiceTextID(ULONG choice);
  static const char* MultChoiceName(ULONG choice);
  static ULONG MultChoiceTextID(ULONG choice);
  static bool IsMethod(ULONG method) { return method >= 1 && method <= kXfmMethodCount; }

  bool TransformOptionsDestructor();
  ULONG TransformOptionsNumberOfBlocks() const { return TagRefNumBlocks() + 2; }
  ULONG TransformOptionsSizeOfBlock(ULONG block) const;
  bool TransformOptionsReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool TransformOptionsWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG TransformOptionsNumberOfSubTagRefs() const;
  TagRef* TransformOptionsGetSubTagRef(ULONG index) const;
  bool TransformOptionsSetSubTagRef(ULONG index, TagRef* child);

 private:
  void SetDefaults();
  void CopyFrom(const TransformOptionsTR& other);
  static ULONG SlotType(ULONG slot);
  static int RoleSlot(ULONG role);
  ULONG Block2Size() const;
  bool ReadScalars(ULONG storedSize, StreamProxy* proxy);
  bool WriteScalars(StreamProxy* proxy) const;
};

VELMAR_API bool TODestructor(TagRef* record);
VELMAR_API ULONG TONumberOfBlocks(TagRef* record);
VELMAR_API ULONG TOSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool TOReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool TOWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG TONumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* TOGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool TOSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
