#pragma once
// The driver of principal component analysis (algorithm 2, "PCA"): it writes the run options for
// the PCA run server, turns the server's numbered matrices into the result's items, builds the
// outlier-threshold table, offers the plots of a run, computes plot data on demand through its
// verbs and rebinds a result read from a project file to a new server.
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"

class Matrix;
class PCAOptions;
class PCAResTR;
class RefLineTable;
class Vector;
struct IPcaRun;
struct IUPCAPredict;

// The run fields a run-options node carries, from the options or from a stored result's record.
struct PCARunSettings {
  SCALING scaling = static_cast<SCALING>(2);
  ULONG maxFactors = 10;
  float probThreshold = 0.95f;
  VALIDATING validation = VALIDATING_NONE;
  ULONG leaveOut = 1;
  ROTATING rotation = ROTATING_NONE;
  ULONG rotateNum = 2;
  ULONG qThreshFlag = 0;
};

class QEM_API PCAAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 2;
  static constexpr ULONG kVerbCount = 25;
  static constexpr ULONG kDialogControls = 19;
  static constexpr ULONG kDiagnostics = 5;
  static constexpr float kMissing = 1e38f;

  PCAAlg();
  ~PCAAlg() override;

  bool BuildPdtItems(AlgResultID* id) override;
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  bool MakeAlgPlots(AlgResultID* id) override;
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  void UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG changed, ULONG second, int* enabled,
                                ULONG samples, ULONG xVars, Matrix* classInfo) override;
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;
  MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id) override;
  MvNames* GenOutlierDiagNames(bool prediction) override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* Predict(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* id, AlgContext* context) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  ULONG MaxComponentsAllowed(ULONG samples) override;
  void MaxComponentsForValidation(int samples, ULONG xVars, int* limit, int* reduction, void* further) override;
  ULONG GetMaxComponents(BaseRes* result) override;
  ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel) override;
  bool GetCalibTransfer(BaseRes* result) override;
  ULONG GetLeaveOut(BaseRes* result) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  SCALING GetScaling(BaseRes* result) override;
  VALIDATING GetValidation(BaseRes* result) override;
  float GetProbThreshold(BaseRes* result) override;
  ROTATING GetRotationType(BaseRes* result) override;
  ULONG GetRotateNum(BaseRes* result) override;
  bool GetQthreshFlag(BaseRes* result) override;
  void InitPredictionPrefs() override;
  void LoadDefaultOptions() override;
  ULONG ForceScriptBestI(AlgResultID* id, ULONG factors) override;

  // The run-options node under the context's data node, holding a RunOptionsPCA over the run's
  // transforms (and, for class validation, the included samples' values of the active class
  // variable); false only when a step of its own failed (declared).
  bool PutRunOptions(AlgContext* context, const PCARunSettings& settings, STOR_VANE_ID& node);
  static PCARunSettings SettingsOf(const PCAOptions* options);
  static PCARunSettings SettingsOf(PCAResTR* record);
  // Rebinds a stored result's arrays and the context's data to the server; false on any failure.
  bool ReloadEngine(AlgResultID* id, AlgContext* context, IPcaRun* server);
  // A server matrix as a new Matrix (count 0) or null, the failure logged; a server vector as a
  // new Vector or null, nothing logged.
  static Matrix* GenATLAlgRunResultMatrix(IPcaRun* server, ULONG which, ULONG count);
  static Vector* GetRunVector(IPcaRun* server, ULONG which);
  // A prediction matrix as a new Matrix (count 0) or null; nothing is logged.
  static Matrix* GetPdtMatrix(IUPCAPredict* server, ULONG which, ULONG count);
  // The F x 5 threshold table, row i the five thresholds at i factors; a row whose request failed,
  // or beyond the factors the server computed (not asked), holds the missing value.
  static Matrix* GenThresholdTable(IPcaRun* server, ULONG factors, ULONG computed = ULONG(-1));
  // The threshold lines of the run's (or the prediction's) diagnostics at the chosen count.
  RefLineTable* GenOutlierRefLines(AlgResultID* id, bool prediction);

  bool AddScoresPlot(AlgResultID* id, bool predicted, bool rotated);
  bool AddOutlierPlot(AlgResultID* id, bool predicted);
  bool AddOutlierThresholdsTable(AlgResultID* id);
  bool AddPdtXPreprocessedPlot(AlgResultID* id);
  // The current options as the "PCA_Options" preferences; nothing without options.
  void SaveOptionsAsPrefs();

  PCAOptions* Current() const;
  // What Run hands to ExtractResults over a server (one reference for the caller).
  static AlgResultID* NewEngineValue(IPcaRun* server);
  bool FactorsAccepted() const { return factorsOk_; }
  bool RotatedAccepted() const { return rotatedOk_; }
  bool LeaveOutAccepted() const { return leaveOutOk_; }

 private:
  bool ExtractInto(IPcaRun* server, DataType* engine, AlgContext* context, AlgResultID* id);
  bool PredictInto(AlgResultID* id, AlgContext* context, PCAOptions* o, ULONG rows, SAFEARRAY** block);
  DataType* PdtMatrixAt(AlgResultID* id, ULONG which, ULONG count);
  bool AddMatrixPlots(AlgResultID* id);
  bool AddScoreContribPlots(AlgResultID* id, bool predicted);
  bool AddRotationPlots(AlgResultID* id);
  DataType* RunMatrixAt(AlgResultID* id, ULONG which, ULONG count);
  DataType* FactorSelectTable(AlgResultID* id);
  int DialogLimit(ULONG samples, ULONG xVars);

  MvName* dialogName_;
  bool factorsOk_ = true;
  bool rotatedOk_ = true;
  bool leaveOutOk_ = true;
};

// A new driver for the registry, or null when memory is short.
QEM_API AlgorithmServer* NewPCAAlg();
