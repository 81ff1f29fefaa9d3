#pragma once
// The driver behind one registry entry: the slots the entry calls, each with a base answer so a
// driver overrides only what it serves, and the frame that wraps a run, a prediction and the
// completion of a stored result with heap compaction, error records and the saved transforms.
#include "platform/kernel/types.h"
#include "qem/algorithms/result_plot_parameters.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/data_type.h"
#include "velmar/data/ref_class.h"
#include "velmar/numerics/model_statistics.h"

class AlgContext;
class AlgResultID;
class BaseRes;
class DataBitmap;
class DlgCtrlData;
struct ILanguageServer;
struct IUnknown;
class List;
class Matrix;
class ModelBase;
class MvModel;
class SubsetTR;
class Vector;
struct SAFEARRAY;
class MvName;
class MvNames;
class Options;
class RefLineTable;
class TransformOptionsTR;
class Vector;
class ViewInfo;

typedef ULONG ALGO_ID;
typedef ULONG STOR_VANE_ID;

// The generic record of a failed algorithm, declared when the failing slot left none of its own.
constexpr ULONG kAlgFailedMessage = 20034;
constexpr ULONG kTransformItemCount = 13;  // item numbers 0 to 12; 6 has no slot

class QEM_API AlgorithmServer : public RefClass {
 public:
  // A driver names its verbs in the list of that size.
  explicit AlgorithmServer(ULONG verbCount = 0);
  ~AlgorithmServer() override;
  AlgorithmServer(const AlgorithmServer&) = delete;
  AlgorithmServer& operator=(const AlgorithmServer&) = delete;

  // The slots, in their order.
  virtual bool BuildPdtItems(AlgResultID* id);
  virtual bool CompareOptions(Options* options, AlgContext* context);
  virtual DataType* InstVar(VarType type);
  virtual Options* CopyOptions(bool prediction);
  virtual MvModel* CreateModel(MvName* name, ModelBase* stored);
  virtual bool MakeAlgPlots(AlgResultID* id);
  virtual bool SetOptions(Options* options);
  virtual bool CanSaveObject();
  virtual bool AlgResOKWithCVarDelete(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithYVarExclude(TransformOptionsTR* transforms);
  virtual bool AlgResOKWithYVarInclude(TransformOptionsTR* transforms);
  virtual bool AlgResOKWithXVarInsert(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithCVarInsert(ULONG index, AlgContext* context);
  virtual bool CanInsertDepVar();
  virtual bool AlgResOKWithYVarDelete(TransformOptionsTR* transforms);
  virtual bool AlgResOKWithRowInsert(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithRowDelete(ULONG index, AlgContext* context);
  virtual bool AlgResOKWithExcludedXVarDelete(ULONG index, AlgContext* context);
  // The base reads only the exclusion set's bitmaps; drivers add their transform targets.
  virtual bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol,
                                          ULONG firstRow, ULONG lastCol, ULONG lastRow);
  // The requirement actions (CtrlReqNode) a change or a selection implies, in a list with one
  // reference for the caller; null for none.
  virtual List* GetOptActions(ULONG control, ULONG action);
  virtual List* CtrlSelectAction(ULONG control, ULONG selected, const char* text);
  virtual void UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG first, ULONG second, int* enabled,
                                        ULONG samples, ULONG xVars, Matrix* classInfo);
  virtual const char* GetOptionsDlgName();
  virtual ULONG GetOptionsDlgNumCtrls();
  // (control id, control kind) pairs, GetOptionsDlgNumCtrls of them.
  virtual const ULONG* GetOptionsDlgCtrlList();
  virtual DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context);
  virtual bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data);
  virtual MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id);
  virtual MvNames* GenFactorNames(ULONG count, bool shortForm);
  virtual MvNames* GenOutlierDiagNames(bool prediction);
  virtual void SetScorePlotAxes(ViewInfo* view, bool prediction);
  // A named result component computed on demand; verb is a position in the verb list.
  virtual DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second);
  // Run and Predict answer an identity with one reference for the caller; ExtractResults
  // registers the results and answers that identity (keeping its reference) or null.
  virtual AlgResultID* Run(AlgContext* context);
  virtual AlgResultID* ExtractResults(AlgResultID* id, AlgContext* context);
  virtual AlgResultID* Predict(AlgContext* context);
  virtual const char* ShortName();
  virtual ALGO_ID GetAlgoID();
  virtual bool CompleteLoading(AlgResultID* id, AlgContext* context);
  virtual MvNames* GetAlgInfo(AlgContext* context);
  virtual ULONG MaxComponentsAllowed(ULONG samples);
  virtual void MaxComponentsForValidation(int samples, ULONG xVars, int* limit, int* reduction, void* further);
  virtual ULONG GetMaxComponents(BaseRes* result);
  virtual ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel);
  virtual bool GetCalibTransfer(BaseRes* result);
  virtual ULONG GetNumSubModels(BaseRes* result);
  virtual ULONG GetLeaveOut(BaseRes* result);
  virtual ULONG GetNumIncludedSamples(BaseRes* result);
  virtual ULONG GetNumIncludedXVars(BaseRes* result);
  virtual SCALING GetScaling(BaseRes* result);
  virtual VALIDATING GetValidation(BaseRes* result);
  virtual float GetProbThreshold(BaseRes* result);
  virtual float GetPredProbLimit(AlgResultID* id);
  virtual ROTATING GetRotationType(BaseRes* result);
  virtual ULONG GetRotateNum(BaseRes* result);
  virtual ULONG GetClassVarIndex(BaseRes* result);
  virtual const char* GetClassVarName(ULONG resultHandle);
  virtual const char* GetYVarName(ULONG resultHandle);
  virtual SCOPE GetScope(BaseRes* result);
  virtual DISTANCE GetDistance(BaseRes* result);
  virtual CLUSTERING GetClusterMethod(BaseRes* result);
  virtual bool GetSmpVectors(BaseRes* result);
  virtual float GetBaselineValue(BaseRes* result);
  virtual MvName* GetBaselineTypeName(ULONG resultHandle);
  virtual ULONG GetOptimalSolution(BaseRes* result);
  virtual const char* GetClosureText(BaseRes* result);
  virtual const char* GetInitialEstimatesText(BaseRes* result);
  virtual const char* GetUnimodalityText(BaseRes* result);
  virtual const char* GetNonNegativityText(BaseRes* result);
  virtual const char* GetConvergenceText(BaseRes* result);
  virtual const char* GetIterationsText(BaseRes* result);
  virtual int GetSubModelClass(AlgResultID* id, ULONG subModel);
  virtual ULONG GetOSCComponents(BaseRes* result);
  virtual const char* GetOSCText(BaseRes* result);
  virtual bool GetQthreshFlag(BaseRes* result);
  virtual ULONG GetBestNeighbors(BaseRes* result);
  virtual ULONG GetBestFactors(BaseRes* result);
  virtual ALGO_ID GetRegressionAlg(BaseRes* result);
  virtual void InitPredictionPrefs();
  virtual void LoadDefaultOptions();
  virtual ULONG ForceScriptBestI(AlgResultID* id, ULONG factors);

  // The frame.
  void BindEnvironment();
  AlgResultID* RunAndSaveAlg(AlgContext* context);
  AlgResultID* DoPredict(AlgContext* context);
  bool DoCompleteLoading(AlgResultID* id, AlgContext* context);
  // The display lines (result_info.cpp): a new list of count 0, null without a transform record.
  MvNames* DoGetAlgInfo(AlgContext* context);
  // A new Ulong holding 0 for a verb not in the list.
  DataType* DoAlgVerbByName(const char* verb, AlgResultID* id, ULONG first, ULONG second);
  // Text 0 clears the status bar to a single blank.
  void ShowRunStatus(ULONG textNumber);
  // The maximum for that sample count; a request of 0 or above it becomes 1.
  ULONG LimitComponents(ULONG samples, ULONG* requested);
  // The default factor count of the SIMCA driver, from the limit m and the reduction k that the
  // validation limit gives for (samples, xVars).
  void SuggestComponents(int samples, ULONG xVars, ULONG* out, void* further);

  // Prediction support: the model's identity into the context and the result set, its record in
  // the data store, which of its classes and Y variables the data hold, and the masked transfer
  // samples of a model adjustment.
  // The model record's name, source file and exclusion-set name into the context (the record's
  // own texts); answers the exclusion-set name.
  const char* ContextFromModel(AlgContext* context, MvModel* model);
  void AddModelItems(ULONG resultSet, MvModel* model);
  // A new holder root (type 8) with a record child (type 9) holding the record; out is the child.
  // True only when every step succeeded; nothing is left behind otherwise.
  bool AddModelToSv(ModelBase* record, STOR_VANE_ID* out);
  // The data-subset record of a node, or null (declared, except when the store's call fails).
  SubsetTR* GetSubsetTR(STOR_VANE_ID node);
  void CountIncluded(AlgContext* context, int* xVars, unsigned* samples);
  // 1-based among the main class names; 0 when absent or all missing for the included samples.
  ULONG ClassNameIndex(MvName* name, ULONG xclHandle);
  // The name of the i-th column after the X variables; null beyond the list.
  const char* MainVarName(ULONG i);
  // The number (1-based among all Y variables) of the i-th included Y variable; 0 without one.
  ULONG DepVarColumn(ULONG xclHandle, ULONG i);
  // Per name of a, the 1-based position of the first equal name of b whose column of m (when
  // given) holds no missing value; 0 when none. A new vector, null without a.
  static Vector* GenNameMatchVector(MvNames* a, MvNames* b, Matrix* m);
  // The transfer samples of x by the prediction preferences: 1-based rows, a new vector.
  Vector* PdtSampleSelectPrefs(Matrix* x);
  bool AddAdjustedXBlockItem(AlgResultID* id);
  // The masked transfer rows of the subset for a regression (X and Y) or a classification (X,
  // and unless the model is a PCA model the masked classes and the smallest class count); the
  // row count, 0 on any failure (declared), the arrays made only on success and the caller's.
  ULONG PrepareForTOCRegress(AlgContext* context, MvModel* model, SAFEARRAY** x, SAFEARRAY** y);
  ULONG PrepareForTOCPatRec(AlgContext* context, MvModel* model, SAFEARRAY** x, SAFEARRAY** classes,
                            int* count);

  // The transform items the transforms of a run use; setting one holds the new object.
  DataType* GetTransformItem(ULONG item) const;
  bool SetTransformItem(ULONG item, DataType* object);
  void EmptyTransformItems();

  // Result items and plot entries (result_items.cpp). Texts answered as char* are new[] arrays
  // the caller deletes with delete[]; MvName and MvNames answers carry one reference for the
  // caller, BaseRes, Vector and ViewInfo answers none.
  AlgResultID* CreateAlgResultID(BaseRes* result, ULONG xclHandle);
  AlgResultID* CreateAlgResultID(BaseRes* result, const char* modelName, ULONG xclHandle);
  MvName* GenResultFolderName(ULONG xclHandle, const char* modelName);
  BaseRes* GetAlgResult(AlgResultID* id);
  bool AlgResAvailable(AlgResultID* id, const char* item, const char* subName);
  // A new vector (count 0, the caller's) of one column of the item; null when it is missing.
  Vector* ResultColumnVector(AlgResultID* id, const char* item, ULONG column, ULONG subIndex);
  IUnknown* GetEngineObject(AlgResultID* id, bool prediction);
  static char* ComposeBestIKey(ULONG resultHandle, const char* index);
  ULONG GetBestI(ULONG resultHandle, ULONG index);
  void SetBestI(AlgResultID* id, ULONG count, const char* index);
  void AddResultPlotEntry(AlgResultID* id);
  void AddArrayPlotEntry(ULONG xclHandle, ULONG folderHandle, const char* name, const char* altName);
  void AddNotesEntry(AlgResultID* id);
  // A new table (the caller's) of the score ellipses of every factor pair; null for n <= 2.
  static RefLineTable* GenConfidenceOvals(Matrix* stats, ULONG n, ULONG factors, float probability);
  static MvName* BaselineTypeName(ULONG n);
  bool SetInvalidationAndCompSelLabel(bool onClassVar, ULONG keys, AlgResultID* id, ULONG index, ULONG keyMode);
  // The names of the sub-model's class among the included samples and the class's row numbers,
  // each new with one reference for the caller; false when the class rows cannot be had.
  bool PerClassSampleNames(AlgResultID* id, ULONG classVar, ULONG subModel, MvNames** names, Vector** map);
  ResultPlotSpec& PlotSpec() { return spec_; }
  void ClearPlotSpec();

  // View-settings builders (view_builders.cpp): each pushes and commits one plot descriptor and
  // answers its settings (held by the descriptor), or null when a stack call failed.
  ViewInfo* GenModelMatrixViewInfo(AlgResultID* id, int factor);
  ViewInfo* GenVectorViewInfo(AlgResultID* id, bool noPerClass);
  ViewInfo* GenFactorViewInfo(AlgResultID* id, bool noPerClass, Vector* variance);
  ViewInfo* GenLoadingsViewInfo(AlgResultID* id, const char* item, ULONG factors, const char* title,
                                const char* folder, ULONG index, ULONG viewId, Vector* variance);
  ViewInfo* GenCompSelViewInfo(AlgResultID* id, const char* item, const char* title, const char* folder,
                               ULONG index, ULONG kind, ULONG shownColumn, const char* axisLabel);
  ViewInfo* GenVariableVectorViewInfo(AlgResultID* id);
  bool GenOutlierThresholdsItem(AlgResultID* id);

  // Information lines (result_info.cpp): each appends its label/value pair(s) to the list (null
  // starts a new one, with one reference for the caller) and answers the list.
  MvNames* InfoModelName(ULONG resultHandle, MvNames* list);
  MvNames* InfoSourceSet(ULONG resultHandle, MvNames* list);
  MvNames* InfoSourceFile(ULONG resultHandle, MvNames* list);
  MvNames* InfoModelXVars(ULONG resultHandle, MvNames* list);
  MvNames* InfoPreprocessing(ULONG resultHandle, MvNames* list);
  MvNames* InfoMaxFactors(ULONG resultHandle, MvNames* list);
  MvNames* InfoOptimalFactors(ULONG resultHandle, MvNames* list);
  MvNames* InfoValidation(ULONG resultHandle, MvNames* list);
  MvNames* InfoRotation(ULONG resultHandle, MvNames* list);
  MvNames* InfoProbThreshold(ULONG resultHandle, bool prediction, MvNames* list);
  MvNames* InfoAugmentedResidual(ULONG resultHandle, MvNames* list);
  MvNames* InfoScope(ULONG resultHandle, MvNames* list);
  MvNames* InfoMaxNeighbors(ULONG resultHandle, MvNames* list);
  MvNames* InfoOptimalNeighbors(ULONG resultHandle, MvNames* list);
  MvNames* InfoClassVariable(ULONG resultHandle, MvNames* list);
  MvNames* InfoDistance(ULONG resultHandle, MvNames* list);
  MvNames* InfoLinkageMethod(ULONG resultHandle, MvNames* list);
  MvNames* InfoOrientation(ULONG resultHandle, MvNames* list);
  MvNames* InfoNumComponents(ULONG resultHandle, MvNames* list);
  MvNames* InfoBaselineType(ULONG resultHandle, MvNames* list);
  MvNames* InfoIncludedSamples(ULONG resultHandle, MvNames* list);
  MvNames* InfoIncludedXVars(ULONG resultHandle, MvNames* list);
  MvNames* InfoAssumedSources(ULONG resultHandle, MvNames* list);
  MvNames* InfoOptimalSolution(ULONG resultHandle, MvNames* list);
  MvNames* InfoMaxSources(ULONG resultHandle, MvNames* list);
  MvNames* InfoNumSources(ULONG resultHandle, bool final, MvNames* list);
  MvNames* InfoConstraints(ULONG resultHandle, MvNames* list);
  MvNames* InfoIterations(ULONG resultHandle, MvNames* list);
  MvNames* InfoBestNeighbors(ULONG resultHandle, MvNames* list);
  MvNames* InfoBestFactors(ULONG resultHandle, MvNames* list);
  MvNames* InfoRegressionAlg(ULONG resultHandle, MvNames* list);
  MvNames* InfoYVariable(ULONG resultHandle, MvNames* list);
  MvNames* InfoCalibTransfer(AlgContext* context, bool adjusted, MvNames* list);
  MvNames* InfoQThreshold(ULONG resultHandle, MvNames* list);
  static MvName* AdjustDescription(ULONG type, ULONG numberPerClass, ULONG windowPoints);
  static MvNames* AppendTransformLines(TransformOptionsTR* record, MvNames* list);
  // The "INFO" text into out (emptied first); null, out untouched, without a transform record.
  MvName* ComposeAlgInfo(AlgContext* context, MvName* out);

  // Transform targets and items (transform_targets.cpp). Item 13 addresses item 7.
  void ClearTrnOptsItems();
  void SetTrnOptsItem(ULONG item, DataType* object);
  bool TrnOptsTargetsAreOK(AlgContext* context);
  void GenTrnOptsItems(TransformOptionsTR* record, AlgContext* context);
  // The record for the engine (new, untagged), or null. failed (may be null) tells a refused
  // target, which this call declared, from a run without transforms.
  TransformOptionsTR* GenRunTrnOptsTR(AlgContext* context, bool* failed = nullptr);
  bool StoreAlignAnchor(AlgContext* context, STOR_VANE_ID node);
  bool StoreTrnOptsVectors(AlgContext* context, ULONG resultHandle);
  bool TrnOptsValidForLoad(ULONG xclHandle, ULONG resultHandle);
  bool TrnOptsUseValuesInRange(AlgResultID* id, TransformOptionsTR* record, ULONG firstCol, ULONG firstRow,
                               ULONG lastCol, ULONG lastRow);
  bool TrnOptsUseSampleAtOrAfter(ULONG sample, AlgContext* context);
  bool TrnOptsUseVariableAtOrAfter(ULONG variable, AlgContext* context);
  static bool TrnOptsUseAlign(TransformOptionsTR* record);
  static bool SaveTrnOptsPrefs(TransformOptionsTR* record);

  MvNames* VerbList() const { return verbs_; }
  ILanguageServer* LangInterface() const { return lang_; }
  float MissingValue() const { return missing_; }
  Options* CurrentOptions() const { return options_; }
  const char* FolderName() const { return folder_; }

 protected:
  // Holds the new options and lets the old ones go.
  void SetCurrentOptions(Options* options);
  char folder_[256] = {};

 private:
  // The common steps of the view-settings builders (view_builders.cpp).
  ViewInfo* NewBuilderView();
  bool PushPlot(ULONG viewId, ViewInfo* view, AlgResultID* id, const char* title, const char* bitmap);
  bool PerClassDisplay(AlgResultID* id, ViewInfo* view, MvNames** samples, Vector** map);
  MvNames* SampleAxisNames(AlgResultID* id, bool perClass, ViewInfo* view, Vector** map);
  MvNames* FactorAxisNames(ULONG factors, Vector* variance);
  static ViewInfo* Committed(AlgResultID* id, ViewInfo* view, bool ok);

  ResultPlotSpec spec_ = {};
  DataType* items_[kTransformItemCount] = {};
  MvNames* verbs_ = nullptr;
  ILanguageServer* lang_ = nullptr;
  float missing_ = 0.0f;
  Options* options_ = nullptr;
};
