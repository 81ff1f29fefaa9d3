#pragma once
// The driver of classical least squares (algorithm 9, "CLS"): the options and their panel, the
// run options it writes for the CLS run server, the run and the result set made from the server's
// answers under the five baselines, the reload of a stored result, the plots and the verbs they
// evaluate, and predictions with a CLS model. The chosen baseline (1 none .. 5 cubic) takes the
// place of a factor count: the frame keeps it, the record keeps it less one.
#include <string>
#include <vector>

#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class CLSOptions;
class CLSResTR;
class ClsModel;
class Matrix;
class RefLineTable;
class Vector;
struct IShareData;
struct IUCLSPredict;

class QEM_API CLSAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 9;
  static constexpr ULONG kVerbs = 21;
  static constexpr ULONG kDialogControls = 11;
  static constexpr ULONG kBaselines = 5;
  static constexpr ULONG kDiagnostics = 4;
  static constexpr float kMinProbability = 0.001f, kMaxProbability = 0.999f;
  // Models of this version and older keep no baseline selection.
  static constexpr ULONG kLastVersionWithoutBaselines = 250;

  CLSAlg();
  ~CLSAlg() override;

  // --- record answers, names and info (cls_alg.cpp) ---
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  bool CanSaveObject() override;
  bool AlgResOKWithYVarExclude(TransformOptionsTR* transforms) override;
  bool AlgResOKWithYVarInclude(TransformOptionsTR* transforms) override;
  bool AlgResOKWithYVarDelete(TransformOptionsTR* transforms) override;
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id) override;
  MvNames* GenFactorNames(ULONG count, bool shortForm) override;
  MvNames* GenOutlierDiagNames(bool prediction) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  ULONG MaxComponentsAllowed(ULONG samples) override;
  ULONG GetMaxComponents(BaseRes* result) override;
  // The frame's chosen baseline (the record's when the frame has none), kept less one in the record.
  ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel) override;
  bool GetCalibTransfer(BaseRes* result) override;
  ULONG GetLeaveOut(BaseRes* result) override;
  VALIDATING GetValidation(BaseRes* result) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  float GetProbThreshold(BaseRes* result) override;
  float GetBaselineValue(BaseRes* result) override;
  MvName* GetBaselineTypeName(ULONG resultHandle) override;
  void InitPredictionPrefs() override;
  static CLSResTR* RecordOf(BaseRes* result);

  // The run-options node under the context's data-store node: a RunOptionsCLS over the run's
  // transforms, with the included samples' active classes for class validation when allowed.
  // False, node 0, when a step fails (a refused transform target declares its own error).
  bool PutRunOptions(AlgContext* context, IShareData* store, float probability, VALIDATING validation,
                     ULONG leaveOut, bool classVector, STOR_VANE_ID& node);

  // --- options and their panel (cls_dialog.cpp) ---
  Options* CopyOptions(bool prediction) override;
  bool SetOptions(Options* options) override;
  void LoadDefaultOptions() override;
  // The four "CLS_Options" keys from the current options.
  void SaveOptionsPrefs();
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;
  void UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG changed, ULONG second, int* enabled,
                                ULONG samples, ULONG xVars, Matrix* classInfo) override;
  CLSOptions* Current() const;
  bool ProbThresholdValid() const { return probValid_; }
  bool LeaveOutValid() const { return leaveOutValid_; }

  // --- run and reload (cls_run.cpp) ---
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* made, AlgContext* context) override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  // The stored pures, model residual and (validated) validation arrays given to the server's
  // reload at the chosen baseline.
  bool ReloadEngine(AlgResultID* id, IUnknown* engine, AlgContext* context, ULONG baseline);

  // --- plots and calibration verbs (cls_plots.cpp, cls_verbs.cpp) ---
  bool MakeAlgPlots(AlgResultID* id) override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  // 1 when the baseline is the chosen one or the run's server answers its thresholds, which
  // makes it the chosen one; 0 otherwise.
  ULONG ForceScriptBestI(AlgResultID* id, ULONG baseline) override;
  // The Y title while plots are built: "Y%u/%s", "Y?/%s" or a prediction's Y name, kept whole.
  const std::string& Title() const { return title_; }
  // "Y%u/%s" with the data column, "Y?/%s" when it is 0.
  static std::string YTitle(ULONG column, const char* yName);
  // The threshold lines of an outlier plot (a new table the caller owns): for diagnostic k a
  // vertical line at thresholds[k - 1] where the x axis shows it, a horizontal one for the y axis.
  static RefLineTable* GenThresholdLines(const float* thresholds, ULONG count);

  // --- predictions (cls_predict.cpp) ---
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  AlgResultID* Predict(AlgContext* context) override;
  bool BuildPdtItems(AlgResultID* id) override;

 private:
  // A new matrix of the run's server (prediction false) or the prediction's, or null.
  DataType* ServerMatrix(AlgResultID* id, bool prediction, ULONG which, ULONG argument, ULONG baseline);
  DataType* ReferenceLinesVerb(AlgResultID* id, bool prediction);
  bool AddErrorsPlot(AlgResultID* id, ULONG ys);
  bool AddPuresPlot(AlgResultID* id);
  bool AddBoundedPurePlot(AlgResultID* id, ULONG y);
  bool AddYFitPlot(AlgResultID* id, ULONG y);
  bool AddOutlierPlot(AlgResultID* id, ULONG y, bool prediction);
  bool AddRankedTransferPlot(AlgResultID* id);
  bool AddPdtYPredictionsPlot(AlgResultID* id, ULONG ys);
  bool AddPdtErrorPlot(AlgResultID* id, Vector* match);
  bool AddPdtYFitPlot(AlgResultID* id, ULONG y, bool measured);
  AlgResultID* PredictInto(AlgResultID* id, AlgContext* context, ClsModel* model, IUCLSPredict* server,
                           ULONG masked);

  MvName* dialogName_ = nullptr;
  bool probValid_ = true;
  bool leaveOutValid_ = true;
  std::vector<ULONG> yColumns_;
  std::string title_;
};

// A new driver, or null when memory is short.
QEM_API AlgorithmServer* NewCLSAlg();
