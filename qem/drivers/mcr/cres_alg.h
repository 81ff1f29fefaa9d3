#pragma once
// The driver of MCR curve resolution (algorithm 10, "MCR"): the options and their dialog, the run
// options it writes for the MCR run server, the run and the result set made from the server's
// answers, the band of feasible solutions sampled at 21 positions and the position chosen along
// it, the plots and the verbs they evaluate, the reference marks of a two-source feasible region,
// the reload of a stored result and predictions with an MCR model.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class CRESOptions;
class CResModel;
class Matrix;
class RefLineTable;
struct IShareData;
struct IUSMCRPredict;

class QEM_API CResAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 10;
  static constexpr ULONG kDialogControls = 3;
  static constexpr ULONG kVerbs = 12;
  // The band is sampled at 21 positions: 1 the inner bound, 11 the mean, 21 the outer bound.
  static constexpr ULONG NumSolutionPositions = 21;

  CResAlg();
  ~CResAlg() override;

  // --- options (cres_alg.cpp) ---
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  // Control 302 shows the number of sources, disabled; the others carry nothing.
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  // MCR reads no preferences: the options start from their defaults.
  void LoadDefaultOptions() override;
  CRESOptions* Current() const;

  // The run-options node under the context's data-store node, holding a RunOptionsSMCR over the
  // run's transforms; false, declared, only when a step of its own fails.
  bool PutRunOptions(AlgContext* context, IShareData* store, SCALING scaling, ULONG sources, STOR_VANE_ID& node);

  // --- record answers and names (cres_alg.cpp) ---
  // The 21 position names whatever count is asked.
  MvNames* GenFactorNames(ULONG count, bool shortForm) override;
  MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id) override;
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  ULONG GetMaxComponents(BaseRes* result) override;
  // The record's chosen position; a pick stored under the chosen-factor key does not move it.
  ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  SCALING GetScaling(BaseRes* result) override;
  ULONG GetOptimalSolution(BaseRes* result) override;
  MvNames* GetAlgInfo(AlgContext* context) override;

  // --- run (cres_run.cpp) ---
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* made, AlgContext* context) override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  // The stored arrays given to the engine's reload at the chosen position; false when the options
  // cannot be written, the engine has no reload or the reload refuses.
  bool ReloadEngine(AlgResultID* id, IUnknown* engine, AlgContext* context);

  // --- plots (cres_plots.cpp) ---
  bool MakeAlgPlots(AlgResultID* id) override;
  bool AddEigenvaluesTable(AlgResultID* id);
  // The feasible-region scatter of the verb; a two-source result holding the bounds item gets
  // its reference marks.
  bool AddFeasibleRegionPlot(AlgResultID* id, const char* verb, const char* boundsItem);
  bool AddBoundedPlot(AlgResultID* id, ULONG source, bool amounts);
  // A line through point 2 along the bounds and a small rectangle around each of the four points
  // of a bounds matrix (x in column 1, y in column 2), on the plot of columns 1 and 2; null when
  // the matrix holds no four points or memory is short.
  static RefLineTable* GenFeasibleRegionMarks(Matrix* bounds);

  // --- verbs (cres_verbs.cpp) ---
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  // 1 when the position is the chosen one or the engine answers profiles at it, which makes it
  // the chosen one; 0 otherwise, and the chosen position stays.
  ULONG ForceScriptBestI(AlgResultID* id, ULONG position) override;

  // --- predictions (cres_predict.cpp) ---
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  // Null when the model or the prediction server fails or the plots cannot be made; no result set
  // stays behind then.
  AlgResultID* Predict(AlgContext* context) override;
  bool BuildPdtItems(AlgResultID* id) override;
  bool AddPdtSourceAmountsPlot(AlgResultID* id);

 private:
  // A new matrix of the engine of the result (the run's or the prediction's), or null.
  DataType* EngineMatrixAt(AlgResultID* id, ULONG which, ULONG source, ULONG count);
  DataType* PredictMatrixAt(AlgResultID* id, ULONG which, ULONG count);
  // Steps after the server's answer: chosen position, info text, the server kept in the result.
  bool PredictInto(AlgResultID* id, AlgContext* context, CResModel* model, IUSMCRPredict* server);

  MvName* dialogName_;
};

// A new driver, or null when memory is short.
QEM_API AlgorithmServer* NewCResAlg();
