#pragma once
// The driver of locally weighted regression (algorithm 13, "LWR"). A run checks the options
// against the data and keeps the training X block (after the run's transforms, applied by the
// transform server) with the one Y's name; the local models are fitted when predicting, by the
// LWR prediction server, for each predicted sample from its nearest training samples.
#include "interfaces/storvane.h"
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class LWROptions;
class LWRModel;
class LWRResTR;
class Matrix;
struct IShareData;
struct IULWRPredict;
struct IXFormRun;

class QEM_API LWRAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 13;
  static constexpr ULONG kDialogControls = 9;
  static constexpr ULONG kVerbs = 3;

  LWRAlg();
  ~LWRAlg() override;

  // --- options and panel (lwr_alg.cpp) ---
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  // For a prediction the probability limit is the prediction preference's.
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
  // A new LWROptions, then "LWR_Options" in the preferences.
  void LoadDefaultOptions() override;
  // The four preferences written back after a run.
  void SaveOptionsAsPrefs();
  LWROptions* Current() const;
  bool ComponentsValid() const { return componentsValid_; }
  bool NeighborsValid() const { return neighborsValid_; }

  // --- record answers (lwr_alg.cpp) ---
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  SCALING GetScaling(BaseRes* result) override;
  const char* GetYVarName(ULONG resultHandle) override;
  ULONG GetBestNeighbors(BaseRes* result) override;
  ULONG GetBestFactors(BaseRes* result) override;
  ALGO_ID GetRegressionAlg(BaseRes* result) override;
  ULONG ForceScriptBestI(AlgResultID* id, ULONG factors) override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;

  // --- run (lwr_run.cpp) ---
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* made, AlgContext* context) override;
  bool MakeAlgPlots(AlgResultID* id) override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  // The transform run options (type 35) in a new node under the context's data node; false
  // (declared when the step is its own) otherwise.
  bool AddRunOptionsToSv(AlgContext* context, IShareData* store, STOR_VANE_ID& node);

  // --- predictions (lwr_predict.cpp) ---
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  // Null when the model or the prediction server fails or the plots cannot be made; no result
  // set stays behind then.
  AlgResultID* Predict(AlgContext* context) override;
  bool BuildPdtItems(AlgResultID* id) override;
  // Leaves included only the target's Y named like the model's, when its own column is
  // complete; true when one was kept.
  bool MarkMeasuredY(AlgContext* context, const char* modelYName);
  static DataType* GetPdtItem(IULWRPredict* engine, ULONG item);
  bool BuildPdtYPredictionsPlot(AlgResultID* id);
  bool BuildPdtErrorAnalysisPlot(AlgResultID* id);
  bool BuildPdtOutlierPlot(AlgResultID* id);
  bool BuildPdtYFitPlot(AlgResultID* id);

 private:
  AlgResultID* CheckAndTransform(AlgContext* context, LWROptions* o);
  AlgResultID* Transform(AlgContext* context);
  bool PredictInto(AlgResultID* id, AlgContext* context, LWRModel* model, IULWRPredict* engine, bool measured,
                   float probability);

  MvName* dialogName_;
  bool componentsValid_ = true;
  bool neighborsValid_ = true;
};

// A new driver, or null when memory is short.
QEM_API AlgorithmServer* NewLWRAlg();
