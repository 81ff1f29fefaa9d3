#pragma once
// The driver of ALS curve resolution (algorithm 11, "ALS"): its options, the options dialog, the
// preferences, the run options it writes for the ALS run server, the run and the result set made
// from the server's answers, its plots and the verbs they evaluate, the reload of a stored result
// and predictions with an ALS model.
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class ALSModel;
class ALSOptions;
struct IShareData;
struct IUALSPredict;

class QEM_API ALSAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 11;
  static constexpr ULONG kDialogControls = 18;
  static constexpr ULONG kVerbs = 11;

  ALSAlg();
  ~ALSAlg() override;

  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  void LoadDefaultOptions() override;
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* made, AlgContext* context) override;
  // Solution select, scores, loadings, the source plots, residuals and reconstruction; false when
  // one that the result cannot do without fails.
  bool MakeAlgPlots(AlgResultID* id) override;
  // One matrix line plot of the verb's sources over the included samples (amounts) or X
  // variables (profiles), committed under the result root.
  bool AddSourcePlot(AlgResultID* id, const char* name, const char* verb, bool amounts);
  // A result read from a project file gets a new run engine rebound to its stored arrays.
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  // The chosen number of sources of the result set, mirrored into its record.
  ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel) override;
  // The stored result's settings written as run options and its stored arrays given to the
  // engine's reload; false when the options cannot be written, the engine has no reload or the
  // reload refuses.
  bool ReloadEngine(AlgResultID* id, IUnknown* engine, AlgContext* context);

  // The run-options node under the context's data-store node, holding a RunOptionsALS over the
  // run's transforms with the iteration limit and tolerance given; false, declared, when a step
  // of its own fails (a data-store call that answers a failure included).
  bool PutRunOptions(AlgContext* context, IShareData* store, ULONG maxIterations, float tolerance,
                     STOR_VANE_ID& node);
  // The current options as the "ALS_Options" preferences; nothing without options.
  void SaveOptionsAsPrefs();
  // The smaller of the included samples and X variables of the context's exclusion set; 0
  // without one.
  static ULONG SmallerSide(AlgContext* context);

  ALSOptions* Current() const;

  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  // A prediction with the context's ALS model: its amounts, residuals and reconstruction with
  // their plots; null, declared, when the model or the prediction server fails, and then no
  // result set stays behind.
  AlgResultID* Predict(AlgContext* context) override;
  // The source profiles and amounts, residuals and reconstruction of a prediction.
  bool BuildPdtItems(AlgResultID* id) override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  // The padded solution items replaced in place by the engine's solution at the chosen number.
  void RefreshPaddedResults(AlgResultID* id);
  // 1 when the engine takes the wanted number of sources as its current solution (or already has).
  ULONG ForceScriptBestI(AlgResultID* id, ULONG wanted) override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id) override;
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  ULONG GetMaxComponents(BaseRes* result) override;
  SCALING GetScaling(BaseRes* result) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  // New 64-byte texts the caller frees with delete[]; null without a record.
  const char* GetClosureText(BaseRes* result) override;
  const char* GetInitialEstimatesText(BaseRes* result) override;
  const char* GetUnimodalityText(BaseRes* result) override;
  const char* GetNonNegativityText(BaseRes* result) override;
  const char* GetConvergenceText(BaseRes* result) override;
  const char* GetIterationsText(BaseRes* result) override;
  // "Source 1" .. "Source n", held once by the caller; null when memory is short.
  static MvNames* GenSourceNames(ULONG n);

 private:
  AlgResultID* PredictInto(AlgContext* context, ALSModel* model, IUALSPredict* server);
  bool AddPdtSourcePlot(AlgResultID* id, bool amounts);
  // A new matrix of the run engine kept in the result, or null.
  DataType* EngineMatrixAt(AlgResultID* id, ULONG which, ULONG count);
  // The eigenvalue table, with the lack of fit as its last column when the run has one.
  DataType* SolutionSelectTable(AlgResultID* id);
  bool WriteRunOptions(const ALSOptions* values, AlgContext* context, IShareData* store, ULONG maxIterations,
                       float tolerance, STOR_VANE_ID& node);

  MvName* dialogName_;
};

// A new driver, or null when memory is short.
QEM_API AlgorithmServer* NewALSAlg();
