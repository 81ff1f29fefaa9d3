#pragma once
// The driver of k-nearest-neighbour classification (algorithm 3, "KNN"): it writes the run
// options for the KNN run server, keeps the server as the result's engine, stores its votes,
// misses, class table, class fit and thresholds, and rebinds a loaded result to its server.
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class KNNOptions;
class Matrix;
class MvNames;
class Vector;
struct IUKNNRun;
struct IShareData;

class QEM_API KNNAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 3;
  static constexpr ULONG kDialogControls = 7;

  KNNAlg();
  ~KNNAlg() override;

  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  bool SetOptions(Options* options) override;
  bool CompareOptions(Options* options, AlgContext* context) override;
  bool MakeAlgPlots(AlgResultID* id) override;
  bool BuildPdtItems(AlgResultID* id) override;
  // A run keeps its training set and can be stored as a model.
  bool CanSaveObject() override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* engine, AlgContext* context) override;
  AlgResultID* Predict(AlgContext* context) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  ULONG GetMaxComponents(BaseRes* result) override;
  ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel) override;
  bool GetCalibTransfer(BaseRes* result) override;
  SCALING GetScaling(BaseRes* result) override;
  float GetProbThreshold(BaseRes* result) override;
  ULONG GetClassVarIndex(BaseRes* result) override;
  void LoadDefaultOptions() override;
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  ULONG ForceScriptBestI(AlgResultID* id, ULONG count) override;
  MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id) override;
  MvNames* GenFactorNames(ULONG count, bool shortForm) override;
  // A run depends on its class variable: deleting or inserting one before it invalidates it.
  bool AlgResOKWithCVarDelete(ULONG index, AlgContext* context) override;
  bool AlgResOKWithCVarInsert(ULONG index, AlgContext* context) override;
  // Besides the X block, a run reads the class values of its included samples.
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;

  // The run-options node under the context's data-store node, holding a RunOptionsKNN over the
  // run's transforms; false when a step of its own failed (declared).
  bool PutRunOptions(AlgContext* context, IShareData* store, STOR_VANE_ID& node, SCALING scaling, ULONG neighbors);
  // Rebinds the loaded result's stored arrays to a new run server; false when anything fails.
  bool ReloadEngine(AlgResultID* id, AlgContext* context, IUKNNRun* server);
  // The current options as the three "KNN_Options" preferences; nothing without options.
  void SaveOptionsAsPrefs();
  // The number of neighbours the dialog suggests for the included samples of a set; the
  // options are not changed.
  static ULONG SuggestNeighbors(ULONG samples, ULONG smallestClass);
  // "Class%i" per row of "ClassInfo", or "Class??" for each class without it; one reference for
  // the caller.
  MvNames* GenClassNames(AlgResultID* id);
  // "MissClass": K columns (predicted) by K + 1 rows (actual, the last "Unmodeled"), K the rows
  // of classInfo; a predicted value outside the model's classes counts nowhere. A new matrix.
  static Matrix* MissClassTable(Matrix* classInfo, Vector* actual, Vector* predicted);
  // A run matrix or vector as a new Matrix (the caller's); null on a failure (nothing posted).
  static Matrix* GetRunMatrix(IUKNNRun* server, BYTE which, BYTE k);
  static Vector* GetRunVector(IUKNNRun* server, BYTE which);

  KNNOptions* Current() const;

 private:
  // The plot entries (knn_plots.cpp); each commits one descriptor, false when a stack call failed.
  bool AddVotesTable(AlgResultID* id);
  bool AddMisclassTable(AlgResultID* id);
  bool AddClassFitPlot(AlgResultID* id, const char* item);
  bool AddClassFitThresholdsTable(AlgResultID* id);
  bool AddClassPredictedTable(AlgResultID* id);
  bool AddPdtMisclassTable(AlgResultID* id);
  // "BestOrderOfSamples": per class (a column), the 1-based sample numbers of the transfer
  // samples the prediction preferences pick among the class's rows, zero padded to L rows.
  Matrix* BestOrder(AlgResultID* id, AlgContext* context, Matrix* classInfo);
  // Predict's steps after the result set exists; false when one failed (declared).
  bool PredictInto(AlgResultID* id, AlgContext* context, KNNOptions* o, ULONG adjustRows, SAFEARRAY** block,
                   SAFEARRAY** classVector, int perClass);
};

// A new driver for the registry, or null when memory is short.
QEM_API AlgorithmServer* NewKNNAlg();
