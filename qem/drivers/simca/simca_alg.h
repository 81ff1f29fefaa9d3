#pragma once
// The driver of SIMCA classification (algorithm 4, "SIMCA"): one principal-component model per
// class of the active class variable and a projection of all included samples, run by the SIMCA
// server. It writes the run options, turns the server's numbered answers into a result set (a
// SIMSETRes with one SIMRes per class, named "1", "2", ... in ascending class value), computes the
// percent variances and the threshold tables, and serves the options dialog, the preferences, the
// information lines, the plots and verbs, the reload and predictions.
#include <string>

#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class DataValueType;
class Matrix;
class SIMCAOptions;
class SIMResTR;
class SimcaModel;
class SIMSubResTR;
class Vector;
struct IShareData;
struct ISimcaPredict;
struct ISimcaRun;

class QEM_API SIMCAAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 4;
  // The one-byte factor count of the records and the server.
  static constexpr ULONG kMostFactors = 255;
  static constexpr ULONG kDialogControls = 12;
  static constexpr ULONG kVerbCount = 29;

  SIMCAAlg();
  ~SIMCAAlg() override;

  // --- the frame's slots ---
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  // A new SimcaModel over the stored record (a record of another kind is not taken).
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  // Refuses options whose maximum factors pass one byte (declared); the current ones stay.
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  // True when the result's class variable comes before the one deleted or inserted.
  bool AlgResOKWithCVarDelete(ULONG index, AlgContext* context) override;
  bool AlgResOKWithCVarInsert(ULONG index, AlgContext* context) override;
  // Besides the X block and the transform targets, a run reads the class values of its included
  // samples.
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  // Only a change of the preprocessing (302) updates the factor field (304) and its range (305).
  void UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG changed, ULONG second, int* enabled,
                                ULONG samples, ULONG xVars, Matrix* classInfo) override;
  const char* GetOptionsDlgName() override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  // An unreadable number or a factor count past one byte leaves the option as it was (false).
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;
  MvNames* GenOutlierDiagNames(bool prediction) override;
  AlgResultID* Run(AlgContext* context) override;
  // A failure after the result set is registered removes it again: no half-made result stays.
  AlgResultID* ExtractResults(AlgResultID* made, AlgContext* context) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  // Half the samples, rounded down.
  ULONG MaxComponentsAllowed(ULONG samples) override;
  // further is the class table (a Matrix: class values, class sizes). limit is the smaller of the
  // smallest class and the X variables; reduction is 1 when the options' preprocessing centres
  // and the X variables reach the smallest class. Usable maximum factors: 1 to limit - reduction.
  void MaxComponentsForValidation(int samples, ULONG xVars, int* limit, int* reduction, void* further) override;
  ULONG GetMaxComponents(BaseRes* result) override;
  // The chosen count of class subModel (from 1), written into that class's result as well.
  ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel) override;
  bool GetCalibTransfer(BaseRes* result) override;
  ULONG GetNumSubModels(BaseRes* result) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  SCALING GetScaling(BaseRes* result) override;
  float GetProbThreshold(BaseRes* result) override;
  float GetPredProbLimit(AlgResultID* id) override;
  ULONG GetClassVarIndex(BaseRes* result) override;
  const char* GetClassVarName(ULONG resultHandle) override;
  SCOPE GetScope(BaseRes* result) override;
  int GetSubModelClass(AlgResultID* id, ULONG subModel) override;
  void InitPredictionPrefs() override;
  void LoadDefaultOptions() override;

  // Built with the plots and verbs, and with the prediction and reload.
  bool MakeAlgPlots(AlgResultID* id) override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  AlgResultID* Predict(AlgContext* context) override;
  bool BuildPdtItems(AlgResultID* id) override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  // Rebinds a loaded result's stored arrays to a new run server; false when anything fails.
  bool ReloadEngine(AlgResultID* id, AlgContext* context, ISimcaRun* engine);

  // --- the driver's own operations ---
  // The run-options node under the context's data-store node: a RunOptionsSIMCA over the run's
  // transforms. False, with nothing left in the store, when a step of its own failed (declared).
  bool AddRunOptionsToSv(AlgContext* context, IShareData* store, STOR_VANE_ID& node, SCALING scaling,
                         ULONG maxFactors, float probability, SCOPE scope);
  // The run server a result holds ("IDoAlgRun"), not the caller's; null without one.
  ISimcaRun* GetRunEngine(AlgResultID* id);
  // Method 7 with an optional parameter vector (one count, or one per class); a new matrix, null
  // when the server refuses (nothing posted) or memory is short.
  static Matrix* GetRunMatrix(ISimcaRun* engine, BYTE item, BYTE classIndex, Vector* counts);
  // The same with the one-element parameter vector (count).
  static Matrix* GetRunMatrixAt(ISimcaRun* engine, BYTE item, BYTE classIndex, ULONG count);
  // Method 8: a class's offset (0) or factor (1) vector, class 0 under global scope; a new vector.
  static Vector* GetRunVector(ISimcaRun* engine, BYTE item, BYTE classIndex);
  // The record of class i (from 1) of a result, found by the sub-name "i"; null without it.
  SIMSubResTR* GetClassSubRes(AlgResultID* id, ULONG i);
  // GetOptimalComponents of every class; a new vector (one reference for none), null without a record.
  Vector* GenOptimalFactorsVector(AlgResultID* id);
  // GetClassVarIndex of the result root.
  ULONG GetResultClassVarIndex(AlgResultID* id);
  // count elements, element k (from 1) S(k, k)^2 100 / variance, a variance within 1e-24 of 0
  // taken as 1e-24; elements past S's diagonal are 0. A new vector for the caller, null when
  // memory is short.
  static Vector* GenPerCentVariance(Matrix* s, double variance, ULONG count);
  // One column per class, row k the thresholds of item 4 at k (1..maximum factors); a row the
  // server does not answer stays 0. A new matrix, null without a record or memory.
  static Matrix* GenDistanceThresholds(ISimcaRun* engine, SIMResTR* record);
  // Three columns (the diagnostic names' order), row k the outlier thresholds of class i at k.
  static Matrix* GenOutlierDiagThresholds(ISimcaRun* engine, ULONG maxFactors, ULONG i);
  // The current options as the "SIMCA_Options" preferences; nothing without options.
  void SaveOptionsAsPrefs();
  // The factor field's range text: "(1-%d)" of limit - reduction (at most 255), "(0-0)" when that
  // is below 1 or the counts or class table are missing.
  std::string FactorRangeText(ULONG xVars, Matrix* classInfo);

  SIMCAOptions* Current() const;

 private:
  // ExtractResults' steps after the result set is registered; false when one failed.
  bool ExtractInto(AlgResultID* id, AlgContext* context, ISimcaRun* engine, DataValueType* value, SIMResTR* r);
  bool AddClassResult(AlgResultID* id, ISimcaRun* engine, SIMResTR* r, Matrix* classInfo, ULONG i, float variance,
                      ULONG optimal);
  // "BestOrderOfSamples" of class i: the transfer ranking of its rows of the transformed X.
  Vector* BestOrderOfClass(Matrix* transformed, Vector* classes, float value);

  MvName* dialogName_;
  // The last factor field read well; false after a refused one, until the next good one.
  bool factorsOk_ = true;

 public:
  // --- Plots, tables and verbs (simca_plots*.cpp, simca_builders*.cpp) ---
  // Every included sample as its own class model preprocesses it: included X variables by
  // included samples, the rows of a class from run-server item 22 of that class.
  Matrix* ComputeXPreprocessed(AlgResultID* id);
  // Item 0 at the optimal counts as the two columns "Best" and "NextBest".
  Matrix* GenSelfPredClass(AlgResultID* id);
  // The run's axis names, each a new list with one reference for the caller: "CS<value>@<count>"
  // per class; "CS<value>"; "Pred<value>@<count>" per class and "No match"; "Actual<value>";
  // "Class<value>"; "Factor1".. up to the maximum factors.
  MvNames* GenClassFactorNames(AlgResultID* id);
  MvNames* GenClassLabelNames(AlgResultID* id);
  MvNames* GenMisclassColumnNames(AlgResultID* id);
  MvNames* GenMisclassRowNames(AlgResultID* id);
  MvNames* GenThresholdClassNames(AlgResultID* id);
  MvNames* GenThresholdFactorNames(AlgResultID* id);
  // Reference lines, new tables for the caller (null when memory is short or, for the outlier
  // lines, when no thresholds can be had): per class its distance threshold at its chosen count
  // as a vertical line on its column; per outlier diagnostic of class a its threshold at a's
  // chosen count, vertical on its column and horizontal on its row.
  RefLineTable* GenDistanceThresholdLines(AlgResultID* id);
  RefLineTable* GenOutlierThresholdLines(AlgResultID* id, ULONG a);
  // The score ellipses of class a's scores at its chosen count; null when they cannot be made.
  RefLineTable* GenClassScoreOvals(AlgResultID* id, ULONG a);

 private:
  // The entries of MakeAlgPlots (simca_plots*.cpp); each leaves the plot stack as it found it.
  bool AddClassProjections(AlgResultID* id);
  bool AddClassDistances(AlgResultID* id);
  bool AddDistanceThresholdsTable(AlgResultID* id);
  bool AddClassPredicted(AlgResultID* id);
  bool AddMisclassifications(AlgResultID* id);
  bool AddInterclassTable(AlgResultID* id, const char* title, const char* item, const char* plotItem);
  bool AddRunPowers(AlgResultID* id);
  bool AddClassGroup(AlgResultID* id, ULONG i);
  bool AddClassModelPlots(AlgResultID* id, ULONG i, const char* label);
  // A verb's matrix of the result's run server: the item of the class with the parameter vector
  // (none for null), at class a's chosen count, or at every class's chosen count.
  Matrix* ServerMatrix(AlgResultID* id, BYTE item, ULONG classIndex, Vector* parameter);
  Matrix* ServerMatrixChosen(AlgResultID* id, BYTE item, ULONG a);
  Matrix* ServerMatrixOptimal(AlgResultID* id, BYTE item);
  // Verbs 12, 13, 14, 16 and 19 on the plot being updated; a new Ulong 1.
  DataType* PlotDescVerb(AlgResultID* id, ULONG verb, ULONG a);
  // Sets names on the plot being updated (x, and y when given); true when there was one.
  static bool NamePlotForUpdate(MvNames* x, MvNames* y);

 public:
  // --- Prediction and its plots (simca_predict*.cpp) ---
  // Method 5 of the prediction server as a new matrix; null when the server refuses.
  static Matrix* GetPdtMatrix(ISimcaPredict* server, BYTE item, BYTE classIndex);

 private:
  // Predict's steps 4 to 14 on the registered result; false when one failed (declared).
  bool PredictInto(AlgResultID* id, AlgContext* context, SIMCAOptions* o, ULONG rows, SAFEARRAY** block,
                   SAFEARRAY** classes, int perClass);
  bool PredictClasses(AlgResultID* id, ISimcaPredict* server, SimcaModel* model);
  // The prediction entries of BuildPdtItems; each commits what it pushed.
  bool AddPdtClassProjections(AlgResultID* id);
  bool AddPdtClassTable(AlgResultID* id, const char* title, const char* item, bool distances);
  bool AddPdtClassPredicted(AlgResultID* id);
  bool AddPdtMisclassifications(AlgResultID* id);
  bool AddPdtClassPlots(AlgResultID* id, ULONG i);
};

// A new driver for the registry, or null when memory is short.
QEM_API AlgorithmServer* NewSIMCAAlg();
