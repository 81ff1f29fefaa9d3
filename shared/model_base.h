#pragma once
// What every stored model record carries: name, origin and audit texts, the algorithm, the sizes
// of the calibration data, preprocessing and validation, the X names, the column-inclusion
// bitmap and the transform settings. Each algorithm's record derives from it, installs its own
// callbacks and hands blocks 0-2 and members 0-2 to the ones here.
//
// Blocks (little-endian): 0 the record version; 1 the numbers (39 bytes, 43 from record
// version 2 with the names presence word); 2 ten strings, each a u32 length that counts the NUL
// (0: absent) and the bytes. Members: 0 column bitmap (NMark), 1 transform options, 2 all X
// names (NStringChar, record version 2 on). A record writes itself once a run has filled it or
// a file has given it whole; a new, empty record refuses every block.
#include "shared/alg_enums.h"
#include "shared/tag_ref.h"

class CharBuff;
class NMark;
class NStringChar;
class NVectorFloat;
class NVectorUShort;
class TransformOptionsTR;
class ModelBase;

// The algorithm of a model (the drivers' ALGO_ID numbers).
enum ModelAlgo : ULONG {
  kAlgoPCA = 2,
  kAlgoKNN = 3,
  kAlgoSIMCA = 4,
  kAlgoPLS = 5,
  kAlgoPCR = 6,
  kAlgoCLS = 9,
  kAlgoMCR = 10,
  kAlgoALS = 11,
  kAlgoPLSDA = 12,
  kAlgoLWR = 13,
};

// Model versions: before any update, SIMCA without global items / regression validated without
// validated residuals, KNN without class-fit statistics, current.
constexpr ULONG kModelVersionInitial = 203;
constexpr ULONG kModelVersion270 = 270;
constexpr ULONG kModelVersion300 = 300;
constexpr ULONG kModelVersionCurrent = 500;

// The record types of the stored models.
enum ModelRecordType : ULONG {
  kTypeModelALS = 16,
  kTypeModelSMCR = 17,
  kTypeModelCLS = 18,
  kTypeModelKNN = 19,
  kTypeModelPCA = 20,
  kTypeModelSIMCA = 21,
  kTypeModelSIMCAClass = 22,
  kTypeModelFBReg = 23,
  kTypeModelFBRegPerY = 24,
  kTypeModelLWR = 53,
};

// Model file kinds.
enum ModelSaveType : ULONG {
  MST_None = 0,
  MST_Binary = 1,
  MST_ASCII = 2,
  MST_Galactic = 3,
  MST_EnhancedASCII = 4,
  MST_GuidedWave = 5,
};
constexpr ULONG kSaveFilterRows = 5;

// Roles of the computed transform vectors and masks a model keeps in its transform options.
enum XFM_RES : ULONG {
  XFM_RES_MSCIdeal = 0,
  XFM_RES_MSCRowMask = 1,
  XFM_RES_DivideByRowMask = 2,
  XFM_RES_BaselineRowMask = 3,
  XFM_RES_BaselineSmpToSubtract = 4,
  XFM_RES_TOCIdeal = 5,
  XFM_RES_Obsolete = 6,  // stored as XFM_RES_AlignToAnchor
  XFM_RES_DivideBySmp = 7,
  XFM_RES_MultBySmp = 10,
  XFM_RES_AlignToAnchorOriginal = 11,
  XFM_RES_AlignToAnchor = 12,
  XFM_RES_Reserved13 = 13,
};

// The model record's error message (its text is the one parameter).
constexpr ULONG kMsgModelText = 20000;
constexpr float kModelMissing = 1e38f;

typedef bool (*MBRichInfoProc)(ModelBase* record, CharBuff* out);

class VELMAR_API ModelBase : public TagRef {
 public:
  static constexpr ULONG kScalingTextSize = 32;
  static constexpr ULONG kStringCount = 10;
  static constexpr ULONG kBlock1Size = 39;
  static constexpr ULONG kBlock1SizeWithNames = 43;

  char m_szScalingText[kScalingTextSize];
  char* m_pValidationText;
  char* m_pColumnBitmapText;
  TagRef* m_pSaveFilterMap;  // NVectorUShort {5}: filter row to ModelSaveType
  ULONG m_uSaveFilterMapTag;
  // Block 2, in its order.
  char* m_pModelName;
  char* m_pSourceFile;
  char* m_pCreationTime;
  char* m_pXclName;
  char* m_pClassVarName;
  char* m_pIDSource;
  char* m_pUserID;
  char* m_pWindowsLogin;
  char* m_pFirstXName;
  char* m_pLastXName;
  TagRef* m_pAllXNames;  // NStringChar
  ULONG m_uAllXNamesTag;
  TagRef* m_pColumnBitmap;  // NMark: marked = excluded
  ULONG m_uColumnBitmapTag;
  TagRef* m_pXFOptions;  // TransformOptionsTR
  ULONG m_uXFOptionsTag;
  ULONG m_uModelVersion;
  ULONG m_uXVarsIncl;
  ULONG m_uComponentTotal;
  ULONG m_uXVarsTotal;
  ULONG m_uLeaveOut;
  ULONG m_uNumSamples;
  ULONG m_uAdjustSig;
  ULONG m_uModelType;
  ULONG m_uScaling;
  ULONG m_uValidation;
  MBRichInfoProc RichInfo;
  BYTE m_bFromAlgResult;
  // Not archived: the record was read whole from a file, so it holds everything a write needs.
  BYTE m_bReadWhole;
  char* m_pAlgNameText;
  char* m_pNumSmpText;
  char* m_pPendingName;
  BYTE m_bOutputMark;
  BYTE m_bDeleteMark;
  BYTE m_bRenameMark;

  // The derived record sets its type id and record version afterwards.
  ModelBase(const char* modelName, ULONG modelType);

  // Protocol parts the derived records call for blocks 0-2 and members 0-2.
  bool ModelBaseDestructor();
  ULONG ModelBaseNumberOfBlocks() const { return TagRefNumBlocks() + 2; }
  ULONG ModelBaseSizeOfBlock(ULONG block) const;
  bool ModelBaseReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ModelBaseWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG ModelBaseNumberOfSubTagRefs() const { return m_uVersion >= 2 ? 3 : 2; }
  TagRef* ModelBaseGetSubTagRef(ULONG index) const;
  bool ModelBaseSetSubTagRef(ULONG index, TagRef* child);

  // A length word (the text's length + 1, 0 for none) and the bytes with their NUL.
  static bool WriteStringToStream(StreamProxy* proxy, const char* text);
  // Frees text, then reads one string of at most left bytes (length word included); left drops by
  // what was read. A length past left, or bytes that do not end in their NUL, is refused.
  static bool ReadStringFromStream(StreamProxy* proxy, char*& text, ULONG& left);

  // Texts are copied into the record (null: absent).
  bool SetModelName(const char* text) { return ReplaceText(m_pModelName, text); }
  bool SetSourceFile(const char* text) { return ReplaceText(m_pSourceFile, text); }
  bool SetCreationTime(const char* text) { return ReplaceText(m_pCreationTime, text); }
  bool SetXclName(const char* text) { return ReplaceText(m_pXclName, text); }
  bool SetClassVarName(const char* text) { return ReplaceText(m_pClassVarName, text); }
  bool SetIDSource(const char* text) { return ReplaceText(m_pIDSource, text); }
  bool SetUserID(const char* text) { return ReplaceText(m_pUserID, text); }
  bool SetWindowsLogin(const char* text) { return ReplaceText(m_pWindowsLogin, text); }
  bool SetFirstXVarName(const char* text) { return ReplaceText(m_pFirstXName, text); }
  bool SetLastXVarName(const char* text) { return ReplaceText(m_pLastXName, text); }
  bool SetPendingName(const char* text) { return ReplaceText(m_pPendingName, text); }
  void SetFromAlgResult(bool fromResult) { m_bFromAlgResult = fromResult ? 1 : 0; }
  void SetModelVersion(ULONG v) { m_uModelVersion = v; }
  void SetXVarsIncl(ULONG v) { m_uXVarsIncl = v; }
  void SetComponentTotal(ULONG v) { m_uComponentTotal = v; }
  void SetXVarsTotal(ULONG v) { m_uXVarsTotal = v; }
  void SetLeaveOutNumber(ULONG v) { m_uLeaveOut = v; }
  void SetNumSamples(ULONG v) { m_uNumSamples = v; }
  void SetAdjustSig(ULONG v) { m_uAdjustSig = v; }
  void SetScaling(ULONG v) { m_uScaling = v; }
  void SetValidation(ULONG v) { m_uValidation = v; }
  void SetOutputMark(bool v) { m_bOutputMark = v ? 1 : 0; }
  void SetDeleteMark(bool v) { m_bDeleteMark = v ? 1 : 0; }
  void SetRenameMark(bool v) { m_bRenameMark = v ? 1 : 0; }
  // Brings the mark array to the X-variables total (when that is known) and shares it.
  bool SetColumnBitmap(NMark* bitmap);
  bool SetXFOptions(TransformOptionsTR* options);
  bool SetAllXVarNames(NStringChar* names);

  const char* GetModelName() const { return m_pModelName; }
  const char* GetSourceFile() const { return m_pSourceFile; }
  const char* GetCreationTime() const { return m_pCreationTime; }
  const char* GetXclName() const { return m_pXclName; }
  const char* GetClassVarName() const { return m_pClassVarName; }
  const char* GetIDSource() const { return m_pIDSource; }
  const char* GetUserID() const { return m_pUserID; }
  const char* GetWindowsLogin() const { return m_pWindowsLogin; }
  const char* GetPendingName() const { return m_pPendingName; }
  bool GetFromAlgResult() const { return m_bFromAlgResult != 0; }
  // A record is written when a run filled it or a file gave it whole; a new, empty one is not.
  bool MayWrite() const { return m_bFromAlgResult || m_bReadWhole; }
  void SetReadWhole(bool whole) { m_bReadWhole = whole ? 1 : 0; }
  ULONG GetModelVersion() const { return m_uModelVersion; }
  ULONG GetXVarsIncl() const { return m_uXVarsIncl; }
  ULONG GetComponentTotal() const { return m_uComponentTotal; }
  ULONG GetXVarsTotal() const { return m_uXVarsTotal; }
  ULONG GetLeaveOutNumber() const { return m_uLeaveOut; }
  ULONG GetNumSamples() const { return m_uNumSamples; }
  ULONG GetAdjustSig() const { return m_uAdjustSig; }
  ULONG GetModelType() const { return m_uModelType; }
  ULONG GetScaling() const { return m_uScaling; }
  ULONG GetValidation() const { return m_uValidation; }
  bool GetOutputMark() const { return m_bOutputMark != 0; }
  bool GetDeleteMark() const { return m_bDeleteMark != 0; }
  bool GetRenameMark() const { return m_bRenameMark != 0; }
  NMark* GetColumnBitmap() const;
  TransformOptionsTR* GetXFOptions() const;
  NStringChar* GetAllXVarNames() const;

  // Texts kept in the record until the next call or its end.
  const char* GetAlgName();
  const char* GetNumSmpStr();
  const char* GetScalingMethodDesc();
  const char* GetValidationMethodDesc();
  const char* GetColumnBitmapAsString();
  const char* GetFirstXVarName() const;
  const char* GetLastXVarName() const;
  // A new text from i_malloc (the caller i_frees it): "None" without transform methods, else the
  // description of method i (1-based), null outside the list.
  char* GenTransformMethodDesc(ULONG i) const;
  ULONG GetNumAlignToAnchors() const;
  bool IsAnyTransformMethodUsed() const;

  // The computed transform vector or mask of a role, kept in the transform options.
  bool SetTransformHelperTR(TagRef* record, ULONG role);
  TagRef* GetTransformHelperTR(ULONG role) const;

  static const char* GetExtensionFromSaveType(ULONG type);
  // Rows of (description, pattern) the save dialog offers for this model; null when none.
  NStringChar* GenDlgFilters();
  ULONG MST_FromDlgCBoxIdx(ULONG index) const;
  ULONG DlgCBoxIdx_FromMST(ULONG type) const;

  static bool AddRichInfo(ModelBase* record, CharBuff* out);
  bool AddRichInfoBase(CharBuff* out, const char* sampleCountText);
  bool AddRichInfoTransform(CharBuff* out) const;

  // Declare a severity-2 error under source and answer false when the value is out of range.
  static bool CheckProbability(float p, const char* source);
  static bool CheckIndex(LONG i, LONG low, LONG high, const char* source);
  // k(N^2 - 1)/(N(N - k)) F(k, N - k; p); 0 when k >= N.
  static float MahalanobisCutoff(float p, ULONG samples, ULONG factors);
  // Column a of from into column b of to, over from's first dimension.
  static bool CopyColumn(NVectorFloat* from, ULONG a, NVectorFloat* to, ULONG b);

 private:
  static bool ReplaceText(char*& slot, const char* text);
  static void FreeText(char*& slot);
  char** Strings(ULONG i);
  ULONG StringBytes() const;
  bool ReadNumbers(ULONG storedSize, StreamProxy* proxy);
  bool WriteNumbers(StreamProxy* proxy) const;
  void AddFilterRow(NStringChar* rows, ULONG row, ULONG type);
};

VELMAR_API bool MBDestructor(TagRef* record);
VELMAR_API ULONG MBNumberOfBlocks(TagRef* record);
VELMAR_API ULONG MBSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool MBReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool MBWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API bool MBFinalizeRead(TagRef* record);
VELMAR_API ULONG MBNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* MBGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool MBSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
VELMAR_API bool MBRichInfo(ModelBase* record, CharBuff* out);
