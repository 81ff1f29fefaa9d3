#pragma once
// The common base of the factor regressions (PCR, PLS, PLS-DA): the options panel over their
// CALOptions, the factor limits, the answers read from a result's set record, the column names of
// their tables, the names of result builders 0 to 29, and the plots of a calibration and of a
// prediction. A subclass supplies the engine work, the builders' data and the threshold lines.
// A subclass that hands its part as a table (factor_based_reg_table.h: its servers and their item
// numbers, the items a run keeps, its names) has that work done by the shared driver body here:
// run and extraction, options and preferences, verbs, predictions, their plots and the restoring
// of stored results; its slots then only forward to it.
#include <functional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"

class CALIBRes;
class CALOptions;
class CalModel;
class CalibResTR;
class CalibSubResTR;
class Matrix;
class MvNames;
class RefLineTable;
class Vector;
class ViewInfo;
struct FactorRegServers;
struct FactorRegTable;
struct IUnknown;

// The run fields a run-options node carries, from the options or from a stored result's record.
struct FactorRunSettings {
  SCALING scaling = static_cast<SCALING>(2);
  ULONG components = 10;
  float probThreshold = 0.95f;
  VALIDATING validation = VALIDATING_NONE;
  ULONG leaveOut = 1;
  ULONG oscComponents = 0;
  float oscTolerance = 0.001f;
};

class QEM_API FactorBasedReg : public AlgorithmServer {
 public:
  static constexpr ULONG kBaseVerbCount = 30;
  static constexpr ULONG kDialogControls = 17;
  // Factor counts travel as one byte to the servers and in the result records.
  static constexpr ULONG kMaxFactorCount = 255;
  static constexpr ALGO_ID kPLSDAAlgoID = 12;
  static constexpr ULONG kCalibDiagnostics = 5;
  static constexpr ULONG kPdtDiagnostics = 4;
  // The largest sum of squares a record keeps; more is stored as this.
  static constexpr double kSumOfSquaresCeiling = 1e38;

  // verbCount: the subclass's whole builder list (names 0 to 29 are filled here).
  explicit FactorBasedReg(ULONG verbCount);
  // A regression that hands its part of the shared driver body (the members under "shared
  // driver body" below) as table, which outlives the driver. Only such a driver uses that body.
  FactorBasedReg(ULONG verbCount, const FactorRegTable& table);
  ~FactorBasedReg() override;

  // --- the slots the subclasses supply ---
  bool BuildPdtItems(AlgResultID* id) override = 0;
  bool CompareOptions(Options* options, AlgContext* context) override = 0;
  DataType* InstVar(VarType type) override = 0;
  Options* CopyOptions(bool prediction) override = 0;
  MvModel* CreateModel(MvName* name, ModelBase* stored) override = 0;
  bool MakeAlgPlots(AlgResultID* id) override = 0;
  bool SetOptions(Options* options) override = 0;
  bool CanSaveObject() override = 0;
  const char* GetOptionsDlgName() override = 0;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override = 0;
  AlgResultID* Run(AlgContext* context) override = 0;
  AlgResultID* ExtractResults(AlgResultID* id, AlgContext* context) override = 0;
  AlgResultID* Predict(AlgContext* context) override = 0;
  const char* ShortName() override = 0;
  ALGO_ID GetAlgoID() override = 0;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override = 0;
  MvNames* GetAlgInfo(AlgContext* context) override = 0;
  void LoadDefaultOptions() override = 0;
  // The threshold lines of Y y's outlier plot at its optimal count (a new table the caller
  // owns), or null when the engine gives no thresholds; y from 1.
  virtual RefLineTable* GenOutlierThresholdLines(AlgResultID* id, ULONG y, bool prediction) = 0;

  // --- the options panel (controls 300 to 316) ---
  void UpdateOptionsDlgCtrlData(ULONG control, DlgCtrlData* data, ULONG changed, ULONG second, int* enabled,
                                ULONG samples, ULONG xVars, Matrix* classInfo) override;
  ULONG GetOptionsDlgNumCtrls() override;
  const ULONG* GetOptionsDlgCtrlList() override;
  DlgCtrlData* GetOptionsDlgCtrlData(ULONG control, int* enabled, AlgContext* context) override;
  bool SetOptionsDlgCtrlData(ULONG control, DlgCtrlData* data) override;

  // --- column names and axes ---
  MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id) override;
  MvNames* GenOutlierDiagNames(bool prediction) override;
  void SetScorePlotAxes(ViewInfo* view, bool prediction) override;

  // --- factor limits ---
  ULONG MaxComponentsAllowed(ULONG samples) override;
  // further: a class table (GetSlvClassInfo) for class validation, or null.
  void MaxComponentsForValidation(int samples, ULONG xVars, int* limit, int* reduction, void* further) override;

  // --- the result set's record (a CALIBSETRes); 0, false or null without one ---
  ULONG GetMaxComponents(BaseRes* result) override;
  // The chosen count of Y subModel (from 1), which the sub-result record then follows.
  ULONG GetOptimalComponents(ULONG resultHandle, ULONG subModel) override;
  bool GetCalibTransfer(BaseRes* result) override;
  ULONG GetNumSubModels(BaseRes* result) override;
  ULONG GetLeaveOut(BaseRes* result) override;
  ULONG GetNumIncludedSamples(BaseRes* result) override;
  ULONG GetNumIncludedXVars(BaseRes* result) override;
  SCALING GetScaling(BaseRes* result) override;
  VALIDATING GetValidation(BaseRes* result) override;
  float GetProbThreshold(BaseRes* result) override;
  ULONG GetOSCComponents(BaseRes* result) override;
  // "%i", or "%i (%7.1e)" with the tolerance when there are components: a new[] text of 64
  // bytes the caller deletes with delete[].
  const char* GetOSCText(BaseRes* result) override;
  static CalibResTR* RecordOf(BaseRes* result);

  // --- support for the subclasses ---
  // Empties the folder text and the Y column table; the start of every plot-building pass.
  void ResetPlotState();
  // Entry k (from 0) = the data column of included Y k+1 of the result's exclusion set.
  bool BuildYColumnTable(AlgResultID* id, ULONG count);
  // Y k's data column (k from 1); 0 when unknown.
  ULONG YColumn(ULONG k) const;
  const std::vector<ULONG>& YColumnTable() const { return yColumns_; }
  ULONG GetOptimalFactors(AlgResultID* id, ULONG y);
  // One element per Y of the result, its optimal count; a new vector (count 0) or null.
  Vector* GenOptimalFactorsVector(AlgResultID* id);
  // A 5-column "Errors" matrix of Y y from an old file gets the validated r as column 3.
  bool InsertValidatedCorrelation(Matrix* errors, AlgResultID* id, ULONG y);
  // "# of OSC components:" with GetOSCText.
  MvNames* InfoOSCComponents(ULONG resultHandle, MvNames* list);
  // Long Y names are kept whole.
  void SetFolderText(const std::string& text) { folderText_ = text; }
  const std::string& FolderText() const { return folderText_; }
  // "Y%u/%s" with the Y's data column, "Y?/%s" when it is 0.
  static std::string YFolderText(ULONG column, const char* yName);
  CALOptions* Current() const;
  bool LeaveOutValid() const { return leaveOutValid_; }
  bool ComponentsValid() const { return componentsValid_; }

  // --- plots of a calibration (y from 1; the folder text set by the caller) ---
  // The Y's folder entry stays open on the plot stack, so that the caller's further plots of
  // that Y (contributions, OSC) file under it; the caller commits it. A false leaves the plots
  // added so far on the stack.
  bool BuildCalibPlots(AlgResultID* id, ULONG y, ULONG shownColumn, ULONG varianceType);
  bool BuildScoresPlot(AlgResultID* id, ULONG y, const char* folder, bool prediction);
  bool BuildNipalsScoresPlot(AlgResultID* id, ULONG y, const char* folder);
  bool BuildOutlierPlot(AlgResultID* id, ULONG y, const char* folder, bool prediction);
  bool BuildYFitPlot(AlgResultID* id, ULONG y);
  bool BuildOutlierThresholdsTable(AlgResultID* id, ULONG y);
  bool BuildOSCPlots(AlgResultID* id, ULONG y, ULONG oscComponents, bool prediction);
  bool BuildContributionPlots(AlgResultID* id, ULONG factors, ULONG y, bool prediction);
  bool BuildRankedTransferPlot(AlgResultID* id);

  // The plots a regression adds under Y y's folder after its calibration plots; false stops.
  using YPlotsStep = std::function<bool(ULONG y, const char* folder, ULONG factors)>;
  // Every plot entry of a run: the preprocessed X, then under each Y its calibration plots (the
  // validated factor selection showing the table's column), ownYPlots, contributions and OSC
  // products, then the ranked transfer samples and the notes.
  // overview: the entries a regression makes after the preprocessed X; false stops.
  using RunOverviewStep = std::function<bool()>;
  bool BuildRunPlots(AlgResultID* id, const YPlotsStep& ownYPlots = nullptr, const RunOverviewStep& overview = nullptr);

  // --- plots of a prediction ---
  // Every plot entry of a prediction: the predicted Ys, the error analysis when the target
  // measures a model Y, and under each Y its factor selection, scores, outliers, fit, residual
  // and reconstructed X, contributions and OSC products.
  // overview: the entries a regression makes after the predicted Ys in place of the error analysis
  // and the adjusted X block, given "YVar Name Match" (or null); false stops.
  using PdtOverviewStep = std::function<bool(Vector* match)>;
  bool BuildPdtPlots(AlgResultID* id, const PdtOverviewStep& overview = nullptr);
  bool BuildPdtYPredictionsPlot(AlgResultID* id);
  // The column names of the view being updated: "%s@%u" of each Y name and its optimal count.
  bool SetPdtYPredictionsNames(AlgResultID* id);
  bool BuildPdtErrorAnalysisPlot(AlgResultID* id);
  bool BuildPdtYFitPlot(AlgResultID* id, ULONG y, bool measured);

  // --- shared pieces: the plot-entry settings of a builder kind; false for another kind ---
  bool SpecScoresPlot(AlgResultID* id, ULONG kind, ULONG y);
  bool SpecOutlierPlot(ULONG kind, ULONG y);
  bool SpecVariableVectorPlot(ULONG kind, ULONG y);
  // The threshold lines of an outlier plot; element k of thresholds is the threshold of
  // diagnostic column k.
  static void AddOutlierThresholdLines(RefLineTable* table, Vector* thresholds, bool prediction);
  bool SetInvalidationForAllYs(AlgResultID* id, bool flag);

  // --- shared driver body: options and preferences ---
  bool CompareCalOptions(Options* options, AlgContext* context);
  Options* CopyCalOptions(bool prediction);
  // A factor count above 255 is refused (declared).
  bool SetCalOptions(Options* options);
  // New options from the "<short>_Options" preferences.
  void LoadCalDefaults();
  // The current options as the "<short>_Options" preferences; nothing without options.
  void SaveOptionsAsPrefs();
  // The information lines of the context's result, a run or a prediction.
  MvNames* ComposeCalInfo(AlgContext* context);
  // The X and Y columns the result was made from and the columns its transforms read.
  bool CalUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                            ULONG lastCol, ULONG lastRow);

  // --- shared driver body: the run ---
  // Runs the regression's run server on the current options: what ExtractRun takes, or null.
  AlgResultID* RunEngine(AlgContext* context);
  // The result set of a run (RunEngine's value) with its plots, or null (declared) with no
  // result set left behind.
  AlgResultID* ExtractRun(AlgResultID* made, AlgContext* context);
  // What the Ys of a run are to its extraction (the form above: the data's included Y columns).
  struct RunYs {
    ULONG count = 0;
    // When set, the extraction is refused with this text (declared) and nothing is made.
    const char* missing = nullptr;
    // The set record's fields that go with the Ys (may be null).
    std::function<void(CalibResTR* record)> describeSet;
    // Y i's (from 1) own sub-result fields: its index, range, name and what else it keeps; its
    // scaling, Y mean and norm and chosen count are the extraction's.
    std::function<void(ULONG i, CALIBRes* sub, CalibSubResTR* record)> describeY;
  };
  AlgResultID* ExtractRun(AlgResultID* made, AlgContext* context, const RunYs& ys);
  // The run-options node under the context's data node, holding the regression's run-options
  // record over the run's transforms and, with classFlag, class validation and an active class
  // variable, the included samples' values of that variable; false only when a step of its own
  // failed (declared).
  bool AddRunOptionsToSv(AlgContext* context, const FactorRunSettings& settings, STOR_VANE_ID& node, bool classFlag);
  // As a run of the regression writes it: classFlag unless its run server is handed the class
  // variable.
  bool AddRunOptionsToSv(AlgContext* context, const FactorRunSettings& settings, STOR_VANE_ID& node);
  static FactorRunSettings SettingsOf(const CALOptions* options);
  // What RunEngine hands to ExtractRun over a server (one reference for the caller).
  static AlgResultID* WrapEngine(IUnknown* server, const char* source = "FactorBasedReg::Run");
  // A run server's matrix of Y y (from 0) at count as a new Matrix (count 0) or null.
  static Matrix* RunServerItem(const FactorRegServers& calls, IUnknown* server, ULONG which, ULONG y, ULONG count);
  // A scaling vector of X or Y as a new Vector or null.
  static Vector* RunScalingVector(const FactorRegServers& calls, IUnknown* server, ULONG which, bool yBlock);
  // The optimal counts of every Y as a new Vector or null.
  static Vector* RunOptimalFactors(const FactorRegServers& calls, IUnknown* server);
  // Components x 5: row k the five thresholds of Y y (from 0) at k factors; a row the server
  // does not give keeps zeros.
  static Matrix* RunOutlierThresholds(const FactorRegTable& table, IUnknown* server, ULONG y, ULONG components);

  // --- shared driver body: verbs ---
  // The data of builders 0 to 28 (null for 7, 9, 16 and every other builder).
  DataType* RegressionVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second);
  // The error analysis of a prediction (8 rows per matched Y, then row 9 the model's residual
  // at the Y's factors) and the predicted Y of every Y; new (count 0) or null.
  Matrix* GenPdtErrorAnalysis(AlgResultID* id);
  Matrix* GenPdtYPredAll(AlgResultID* id);
  // The contribution scores of Y y (from 1) at a factors, of the prediction or of the run.
  Matrix* GetContributionScores(AlgResultID* id, ULONG y, ULONG a, bool prediction);
  // The threshold lines of Y y's outlier plot (as GenOutlierThresholdLines) from the prediction
  // server, the run's stored table or the run server.
  RefLineTable* RegressionThresholdLines(AlgResultID* id, ULONG y, bool prediction);
  // Makes factors Y 1's chosen count when the run server takes it as the optimum: 1, else 0.
  ULONG ForceBestFactors(AlgResultID* id, ULONG factors);

  // --- shared driver body: stored results ---
  // A new run server of the regression (one reference for the caller), or null.
  IUnknown* NewRunServer();
  // Keeps server in the result as its run engine and restores it from the stored arrays; with
  // calibration transfer also the transformed X again. False on any failure.
  bool AttachStoredRun(AlgResultID* id, IUnknown* server, AlgContext* context);
  // Puts a stored result's arrays back into a new run server through its reload interface;
  // false on any failure.
  bool RestoreStoredRun(AlgResultID* id, IUnknown* server, AlgContext* context);
  // Y i (from 1) of a stored result takes its name from names (the data's included Ys) and its
  // stored chosen count back into the selection; false when the Y has no sub-result record.
  bool RenameStoredY(AlgResultID* id, ULONG i, MvNames* names);

  // --- shared driver body: predictions ---
  // Predicts with the context's model through the regression's prediction server: the new
  // result set with its plots, or null (declared) with no result set left behind.
  AlgResultID* PredictWithModel(AlgContext* context);
  // A column of the model's components rows, 1.0 each; for a model after version 203 its rows
  // are column 1 of the model's factor selection of Y y (from 1).
  static Matrix* GenPdtFactorSelect(CalModel* model, ULONG y, const char* source = "FactorBasedReg :: DoPredictions");
  // A prediction server's matrix of Y y (from 1) at count; null until predictions are built.
  Matrix* GetPdtItem(AlgResultID* id, ULONG which, ULONG y, ULONG count);
  // A prediction server's matrix of Y y (from 0) as a new Matrix (count 0) or null.
  static Matrix* PredictServerItem(const FactorRegServers& calls, IUnknown* server, ULONG which, ULONG y,
                                   ULONG factors);

 protected:
  // The builders RegressionVerb answers, by number.
  enum RegressionVerbNumber : ULONG {
    kBuildFacSel, kBuildYFit, kBuildOutD, kBuildXRes, kBuildRegression, kBuildXReconstructed,
    kBuildCorrelationSpectrum, kBuildModRes, kFetchXPreprocessed, kFetchPdtXPreprocessed, kFetchXScores,
    kBuildYFitPlotDesc, kBuildOutDPlotDesc, kGetLoadings, kBuildPdtSE, kBuildPdtErrorAnalysis,
    kBuildPdtErrorAnalysisPlotDesc, kBuildPdtYPredAll, kBuildPdtYPredAllPlotDesc, kBuildPdtXRes, kBuildPdtXRecon,
    kBuildPdtOutD, kBuildPdtOutDPlotDesc, kBuildPdtYFit, kBuildPdtScores, kBuildContributionScores,
    kBuildPdtContributionScores, kComputeXosc, kComputePdtXosc
  };

  const FactorRegTable& Table() const { return *table_; }
  // "<class name>::<operation>", the source of a declared error.
  std::string SourceOf(const char* operation) const;
  // The run server's matrix of Y y (from 1) at count; null without the server.
  DataType* RunItemAt(AlgResultID* id, ULONG which, ULONG y, ULONG count);
  // A copy of Y y's stored item, else the run server's matrix.
  DataType* StoredOrRun(AlgResultID* id, const char* item, ULONG which, ULONG y, ULONG count);
  // The table's items of Y y (from 0) under its folder.
  void AddYItems(IUnknown* server, AlgResultID* id, ULONG y, const char* folder);

 private:
  int DialogLimit(ULONG samples, ULONG xVars, Matrix* classInfo);
  bool AddMatrixPlot(AlgResultID* id, const char* item, const char* title, ULONG y, bool prediction);
  bool AddOSCItemPlot(AlgResultID* id, const char* item, const char* title, ULONG y, ULONG components);
  bool AddPdtMatrixPlot(AlgResultID* id, const char* builder, const char* title, ULONG y);
  bool BuildPdtYPlots(AlgResultID* id, ULONG y, ULONG viewKind, ULONG factors, ULONG osc, bool measured);
  DataType* OutlierLinesVerb(AlgResultID* id, ULONG y, bool prediction);
  bool ExtractInto(IUnknown* server, DataType* engine, AlgContext* context, AlgResultID* id, const RunYs& ys);
  bool ExtractY(IUnknown* server, AlgResultID* id, ULONG y, const Vector* best, const Vector* yMeans,
                const Vector* yNorms, const RunYs& ys);
  AlgResultID* NewPdtResult(AlgContext* context, CalModel* model, ULONG perClass);
  Vector* PdtNameMatch(AlgContext* context, CalModel* model);
  bool PredictInto(AlgResultID* id, AlgContext* context, CalModel* model, IUnknown* server);
  bool PredictY(AlgResultID* id, CalModel* model, IUnknown* server, ULONG y);
  bool DescribePrediction(AlgResultID* id, AlgContext* context, CalModel* model, IUnknown* server);

  bool leaveOutValid_ = true;
  bool componentsValid_ = true;
  std::vector<ULONG> yColumns_;
  std::string folderText_;
  const FactorRegTable* table_ = nullptr;
};
