#pragma once
// The records that keep, with every result set and sub-result of a run or prediction, the settings
// it was computed with and a few figures of the computation. Their block 0 is a file format, the
// same in every deliverable:
//   0 version u32, 4 chosen setting u8, 5 prediction flag u8, 6 user-identity presence u32,
//   10 probability threshold f32, 14 folder-name presence u32, 18 scaling u32 (version 8 on),
//   then the record's own extension (from 22; from 18 at version 7). Below version 7 nothing is read.
// Members: 0 the user identity (a data certificate), 1 the folder name (a string store whose first
// entry is the result's folder in the object tree), 2 a name for the records that have one.
#include "shared/alg_enums.h"
#include "shared/data_cert.h"
#include "shared/held_record.h"
#include "shared/tag_ref.h"
#include "shared/type_id_registry.h"

class AlgResFields;

class VELMAR_API AlgResTR : public TagRef {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kMembers = 2;
  static constexpr ULONG kMaxBlockBytes = 64;

  BYTE m_bThingySetting;
  BYTE m_bPrediction;
  SCALING m_eScaling;
  float m_fProbThreshold;
  HeldRecord m_UserID;
  HeldRecord m_OMFolderName;

  BYTE GetThingySetting() const { return m_bThingySetting; }
  void SetThingySetting(BYTE n) { m_bThingySetting = n; }
  bool IsPrediction() const { return m_bPrediction != 0; }
  SCALING GetScaling() const { return m_eScaling; }
  void SetScaling(SCALING s) { m_eScaling = s; }
  float GetProbThreshold() const { return m_fProbThreshold; }
  void SetProbThreshold(float p) { m_fProbThreshold = p; }
  DataCert* UserIDRef() const { return m_UserID.As<DataCert>(); }
  NStringChar* OMFolderNameRef() const { return m_OMFolderName.As<NStringChar>(); }
  // Takes the store (or none) as the folder name; false when no tag could be taken on it.
  bool OMFolderName_Share(NStringChar* names) { return m_OMFolderName.Share(names); }
  bool UserID_Share(DataCert* cert) { return m_UserID.Share(cert); }

  // Bytes of the common part of block 0 after the version word.
  static ULONG CommonBytes(ULONG version) { return version < 7 ? 0 : version == 7 ? 14 : 18; }
  // The record's own name member (member 2), where it has one.
  HeldRecord* OwnName() { return nullptr; }
  void CommonFields(AlgResFields& f);

 protected:
  // The defaults of every record and a new certificate of who computes it, now.
  explicit AlgResTR(bool prediction);
};

class VELMAR_API ALSResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1023, kExtensionBytes = 32;
  ULONG m_uComponents;
  BYTE m_bUnimodalityOfAmounts;
  BYTE m_bUnimodalityOfProfiles;
  BYTE m_bNonNegativityOfAmounts;
  BYTE m_bNonNegativityOfProfiles;
  CLOSURE_CHOICE m_eClosureChoice;
  INIT_ESTIMATES_SRC m_eInitialEstimatesSource;
  ULONG m_uMaxIterations;
  ULONG m_uIterations;
  float m_fTolerance;
  float m_fConvergence;

  explicit ALSResTR(bool prediction = false);
  ULONG GetComponents() const { return m_uComponents; }
  void SetComponents(ULONG n) { m_uComponents = n; }
  bool GetUnimodalityOfAmounts() const { return m_bUnimodalityOfAmounts != 0; }
  void SetUnimodalityOfAmounts(BYTE b) { m_bUnimodalityOfAmounts = b; }
  bool GetUnimodalityOfProfiles() const { return m_bUnimodalityOfProfiles != 0; }
  void SetUnimodalityOfProfiles(BYTE b) { m_bUnimodalityOfProfiles = b; }
  bool GetNonNegativityOfAmounts() const { return m_bNonNegativityOfAmounts != 0; }
  void SetNonNegativityOfAmounts(BYTE b) { m_bNonNegativityOfAmounts = b; }
  bool GetNonNegativityOfProfiles() const { return m_bNonNegativityOfProfiles != 0; }
  void SetNonNegativityOfProfiles(BYTE b) { m_bNonNegativityOfProfiles = b; }
  CLOSURE_CHOICE GetClosureChoice() const { return m_eClosureChoice; }
  void SetClosureChoice(CLOSURE_CHOICE c) { m_eClosureChoice = c; }
  INIT_ESTIMATES_SRC GetInitialEstimatesSource() const { return m_eInitialEstimatesSource; }
  void SetInitialEstimatesSource(INIT_ESTIMATES_SRC s) { m_eInitialEstimatesSource = s; }
  ULONG GetMaxIterations() const { return m_uMaxIterations; }
  void SetMaxIterations(ULONG n) { m_uMaxIterations = n; }
  ULONG GetIterations() const { return m_uIterations; }
  void SetIterations(ULONG n) { m_uIterations = n; }
  float GetTolerance() const { return m_fTolerance; }
  void SetTolerance(float t) { m_fTolerance = t; }
  float GetConvergence() const { return m_fConvergence; }
  void SetConvergence(float c) { m_fConvergence = c; }
  void Fields(AlgResFields& f);
};

class VELMAR_API CLSResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1024, kExtensionBytes = 13;
  ULONG m_uComponents;
  VALIDATING m_eValidation;
  ULONG m_uLeaveOut;
  BYTE m_bCalibTransfer;

  explicit CLSResTR(bool prediction = false);
  ULONG GetComponents() const { return m_uComponents; }
  void SetComponents(ULONG n) { m_uComponents = n; }
  VALIDATING GetValidation() const { return m_eValidation; }
  void SetValidation(VALIDATING v) { m_eValidation = v; }
  ULONG GetLeaveOut() const { return m_uLeaveOut; }
  void SetLeaveOut(ULONG n) { m_uLeaveOut = n; }
  bool GetCalibTransfer() const { return m_bCalibTransfer != 0; }
  void SetCalibTransfer(bool on) { m_bCalibTransfer = on ? 1 : 0; }
  void Fields(AlgResFields& f);
};

class VELMAR_API MCRResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1025, kExtensionBytes = 8;
  ULONG m_uComponents;
  ULONG m_uOptimalSolution;

  explicit MCRResTR(bool prediction = false);
  ULONG GetComponents() const { return m_uComponents; }
  void SetComponents(ULONG n) { m_uComponents = n; }
  ULONG GetOptimalSolution() const { return m_uOptimalSolution; }
  void SetOptimalSolution(ULONG n) { m_uOptimalSolution = n; }
  void Fields(AlgResFields& f);
};

class VELMAR_API HCAResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1026, kExtensionBytes = 9;
  static constexpr LONG kLastDistance = 2, kLastClusterMethod = 7;
  LONG m_lDistance;
  LONG m_lClusterMethod;
  BYTE m_bSmpVectors;

  // Never a prediction.
  HCAResTR();
  LONG GetDistance() const { return m_lDistance; }
  void SetDistance(LONG d) { m_lDistance = d >= kLastDistance ? kLastDistance : d; }
  LONG GetClusterMethod() const { return m_lClusterMethod; }
  void SetClusterMethod(LONG m) { m_lClusterMethod = m > kLastClusterMethod ? kLastClusterMethod : m; }
  bool GetSmpVectors() const { return m_bSmpVectors != 0; }
  void SetSmpVectors(bool on) { m_bSmpVectors = on ? 1 : 0; }
  void Fields(AlgResFields& f);
};

class VELMAR_API KNNResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1027, kExtensionBytes = 13;
  ULONG m_uNumClasses;
  ULONG m_uComponents;  // the largest number of neighbours
  BYTE m_bCalibTransfer;
  ULONG m_uClassVarIndex;

  explicit KNNResTR(bool prediction = false);
  ULONG GetNumClasses() const { return m_uNumClasses; }
  void SetNumClasses(ULONG n) { m_uNumClasses = n; }
  ULONG GetComponents() const { return m_uComponents; }
  void SetComponents(ULONG n) { m_uComponents = n; }
  bool GetCalibTransfer() const { return m_bCalibTransfer != 0; }
  void SetCalibTransfer(bool on) { m_bCalibTransfer = on ? 1 : 0; }
  ULONG GetClassVarIndex() const { return m_uClassVarIndex; }
  void SetClassVarIndex(ULONG n) { m_uClassVarIndex = n; }
  void Fields(AlgResFields& f);
};

class VELMAR_API LWRResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1029, kExtensionBytes = 8;
  ULONG m_uNeighbors;
  ULONG m_uAlgoID;  // the local regression's algorithm id

  explicit LWRResTR(bool prediction = false);
  // The factor count of the local models is the record's chosen setting.
  BYTE GetBestNumFactors() const { return GetThingySetting(); }
  void SetBestNumFactors(BYTE n) { SetThingySetting(n); }
  ULONG GetNeighbors() const { return m_uNeighbors; }
  void SetNeighbors(ULONG n) { m_uNeighbors = n; }
  ULONG GetAlgoID() const { return m_uAlgoID; }
  void SetAlgoID(ULONG id) { m_uAlgoID = id; }
  void Fields(AlgResFields& f);
};

// The leave-out number and the rotated-factor count are one byte each in the files.
class VELMAR_API PCAResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1030, kExtensionBytes = 16;
  ULONG m_uComponents;
  VALIDATING m_eValidation;
  BYTE m_bLeaveOut;
  ROTATING m_eRotationType;
  BYTE m_bRotateNum;
  BYTE m_bQthreshFlag;
  BYTE m_bCalibTransfer;

  explicit PCAResTR(bool prediction = false);
  ULONG GetComponents() const { return m_uComponents; }
  void SetComponents(ULONG n) { m_uComponents = n; }
  VALIDATING GetValidation() const { return m_eValidation; }
  void SetValidation(VALIDATING v) { m_eValidation = v; }
  BYTE GetLeaveOut() const { return m_bLeaveOut; }
  void SetLeaveOut(BYTE n) { m_bLeaveOut = n; }
  ROTATING GetRotationType() const { return m_eRotationType; }
  void SetRotationType(ROTATING r) { m_eRotationType = r; }
  BYTE GetRotateNum() const { return m_bRotateNum; }
  void SetRotateNum(BYTE n) { m_bRotateNum = n; }
  bool GetQthreshFlag() const { return m_bQthreshFlag != 0; }
  void SetQthreshFlag(bool on) { m_bQthreshFlag = on ? 1 : 0; }
  bool GetCalibTransfer() const { return m_bCalibTransfer != 0; }
  void SetCalibTransfer(bool on) { m_bCalibTransfer = on ? 1 : 0; }
  void Fields(AlgResFields& f);
};

// The base of the PCR, PLS and PLS-DA result sets; member 2 is the class-variable name.
class VELMAR_API CalibResTR : public AlgResTR {
 public:
  static constexpr ULONG kExtensionBytes = 41;
  static constexpr ULONG kMembers = 3;
  ULONG m_uNumYs;
  VALIDATING m_eValidation;
  ULONG m_uLeaveOut;
  ULONG m_uComponents;
  double m_dSumOfSquares;
  ULONG m_uClassVarIndexForYs;
  BYTE m_bCalibTransfer;
  ULONG m_uOSCComponents;
  float m_fOSCTolerance;
  HeldRecord m_ClassVarName;

  ULONG GetNumYs() const { return m_uNumYs; }
  void SetNumYs(ULONG n) { m_uNumYs = n; }
  VALIDATING GetValidation() const { return m_eValidation; }
  void SetValidation(VALIDATING v) { m_eValidation = v; }
  ULONG GetLeaveOut() const { return m_uLeaveOut; }
  void SetLeaveOut(ULONG n) { m_uLeaveOut = n; }
  ULONG GetComponents() const { return m_uComponents; }
  void SetComponents(ULONG n) { m_uComponents = n; }
  double GetSumOfSquares() const { return m_dSumOfSquares; }
  void SetSumOfSquares(double s) { m_dSumOfSquares = s; }
  ULONG GetClassVarIndexForYs() const { return m_uClassVarIndexForYs; }
  void SetClassVarIndexForYs(ULONG n) { m_uClassVarIndexForYs = n; }
  bool GetCalibTransfer() const { return m_bCalibTransfer != 0; }
  void SetCalibTransfer(bool on) { m_bCalibTransfer = on ? 1 : 0; }
  ULONG GetOSCComponents() const { return m_uOSCComponents; }
  void SetOSCComponents(ULONG n) { m_uOSCComponents = n; }
  float GetOSCTolerance() const { return m_fOSCTolerance; }
  void SetOSCTolerance(float t) { m_fOSCTolerance = t; }
  NStringChar* ClassVarNameRef() const { return m_ClassVarName.As<NStringChar>(); }
  bool ClassVarName_Share(NStringChar* names) { return m_ClassVarName.Share(names); }
  HeldRecord* OwnName() { return &m_ClassVarName; }
  void Fields(AlgResFields& f);

 protected:
  CalibResTR(ULONG type, bool prediction);
};

class VELMAR_API PCRResTR : public CalibResTR {
 public:
  static constexpr ULONG kType = 1031;
  explicit PCRResTR(bool prediction = false);
};

class VELMAR_API PLSResTR : public CalibResTR {
 public:
  static constexpr ULONG kType = 1032;
  explicit PLSResTR(bool prediction = false);
};

class VELMAR_API PLSDAResTR : public CalibResTR {
 public:
  static constexpr ULONG kType = 1033;
  explicit PLSDAResTR(bool prediction = false);
};

// Holds a name member that is not exchanged as a member record: a record read back has none.
class VELMAR_API SIMResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1034, kExtensionBytes = 25;
  BYTE m_bCalibTransfer;
  ULONG m_uNumClasses;
  SCOPE m_eScope;
  VALIDATING m_eValidation;
  ULONG m_uComponents;
  ULONG m_uClassVarIndex;
  HeldRecord m_Name;

  explicit SIMResTR(bool prediction = false);
  bool GetCalibTransfer() const { return m_bCalibTransfer != 0; }
  void SetCalibTransfer(BYTE b) { m_bCalibTransfer = b; }
  ULONG GetNumClasses() const { return m_uNumClasses; }
  void SetNumClasses(ULONG n) { m_uNumClasses = n; }
  SCOPE GetScope() const { return m_eScope; }
  void SetScope(SCOPE s) { m_eScope = s; }
  VALIDATING GetValidation() const { return m_eValidation; }
  void SetValidation(VALIDATING v) { m_eValidation = v; }
  ULONG GetComponents() const { return m_uComponents; }
  void SetComponents(ULONG n) { m_uComponents = n; }
  ULONG GetClassVarIndex() const { return m_uClassVarIndex; }
  void SetClassVarIndex(ULONG n) { m_uClassVarIndex = n; }
  NStringChar* NameRef() const { return m_Name.As<NStringChar>(); }
  bool Name_Share(NStringChar* names) { return m_Name.Share(names); }
  void Fields(AlgResFields& f);
};

class VELMAR_API XfmResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1035, kExtensionBytes = 0;
  // Never a prediction.
  XfmResTR();
  void Fields(AlgResFields&) {}
};

// Laid out like CLSResTR in block 0. Its name is the entry of the name store that the entry number
// selects; only the low byte of that number is kept in the files.
class VELMAR_API CLSSubResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1036, kExtensionBytes = 13;
  static constexpr ULONG kMembers = 3;
  ULONG m_uIndex;
  HeldRecord m_Name;
  ULONG m_uNameEntry;

  explicit CLSSubResTR(bool prediction = false);
  ULONG GetIndex() const { return m_uIndex; }
  void SetIndex(ULONG n) { m_uIndex = n; }
  NStringChar* NameRef(ULONG& entry) const {
    entry = m_uNameEntry;
    return m_Name.As<NStringChar>();
  }
  bool Name_Share(NStringChar* names, ULONG entry);
  HeldRecord* OwnName() { return &m_Name; }
  void Fields(AlgResFields& f);
};

class VELMAR_API SIMSubResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1037, kExtensionBytes = 20;
  ULONG m_uClassIndex;
  ULONG m_uClassValue;
  ULONG m_uClassSize;
  double m_dClassStat;

  explicit SIMSubResTR(bool prediction = false);
  ULONG GetClassIndex() const { return m_uClassIndex; }
  void SetClassIndex(ULONG n) { m_uClassIndex = n; }
  ULONG GetClassValue() const { return m_uClassValue; }
  void SetClassValue(ULONG v) { m_uClassValue = v; }
  ULONG GetClassSize() const { return m_uClassSize; }
  void SetClassSize(ULONG n) { m_uClassSize = n; }
  double GetClassStat() const { return m_dClassStat; }
  void SetClassStat(double v) { m_dClassStat = v; }
  void Fields(AlgResFields& f);
};

// One Y of a PCR, PLS or PLS-DA result; member 2 is the Y name.
class VELMAR_API CalibSubResTR : public AlgResTR {
 public:
  static constexpr ULONG kType = 1038, kExtensionBytes = 28;
  static constexpr ULONG kMembers = 3;
  ULONG m_uYIndex;
  ULONG m_uClassSize;
  float m_fYMean;
  float m_fYNorm;
  float m_fYMin;
  float m_fYMax;
  HeldRecord m_YName;

  explicit CalibSubResTR(bool prediction = false);
  ULONG GetYIndex() const { return m_uYIndex; }
  void SetYIndex(ULONG n) { m_uYIndex = n; }
  ULONG GetClassSize() const { return m_uClassSize; }
  void SetClassSize(ULONG n) { m_uClassSize = n; }
  float GetYMean() const { return m_fYMean; }
  void SetYMean(float v) { m_fYMean = v; }
  float GetYNorm() const { return m_fYNorm; }
  void SetYNorm(float v) { m_fYNorm = v; }
  float GetYMin() const { return m_fYMin; }
  void SetYMin(float v) { m_fYMin = v; }
  float GetYMax() const { return m_fYMax; }
  void SetYMax(float v) { m_fYMax = v; }
  NStringChar* YNameRef() const { return m_YName.As<NStringChar>(); }
  bool YName_Share(NStringChar* names) { return m_YName.Share(names); }
  HeldRecord* OwnName() { return &m_YName; }
  void Fields(AlgResFields& f);
};

// Whether a type id is one of this family's.
inline bool IsAlgResTRType(ULONG type) {
  return type >= kTypeFirstAlgResTR && type <= kTypeLastAlgResTR && type != 1028;
}
