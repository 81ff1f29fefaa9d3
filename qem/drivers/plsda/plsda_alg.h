#pragma once
// The driver of PLS discriminant analysis (algorithm 12, "PLS-DA"): a PLS1 regression per class
// of a chosen class variable on the 0/1 membership of that class. The run server codes the dummy
// columns itself from the class variable's index; the driver names the classes "CS<value>", keeps
// their sizes and values in the records, lays out the class-prediction and misclassification
// tables, predicts with a PLS-DA model and completes stored results through the run server's
// reload. Where its steps are those of PLS (run, extraction of every class's items, options and
// preferences, builders, plots, restoring a stored run) it hands its part of the factor regression
// base's shared body as a table; the class coding, class tables and checks and the prediction's
// class matching are its own.
#include "platform/kernel/types.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"

class CalModel;
class Matrix;
class MvName;
class RefLineTable;
class Vector;
struct IUPLSDARun;
struct IUPLSDAPredict;

// The run fields a PLS-DA run-options node carries (those of every factor regression).
using PLSDARunSettings = FactorRunSettings;

class QEM_API PLSDAalg : public FactorBasedReg {
 public:
  static constexpr ALGO_ID kAlgoID = 12;
  static constexpr ULONG kVerbCount = 37;
  static constexpr ULONG kThresholdCount = 5;
  // The result kinds of a fitted result and of a prediction.
  static constexpr ULONG kFittedKind = 24;
  static constexpr ULONG kPredictionKind = 26;

  PLSDAalg();
  ~PLSDAalg() override;

  bool BuildPdtItems(AlgResultID* id) override;
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  bool MakeAlgPlots(AlgResultID* id) override;
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  bool AlgResOKWithCVarDelete(ULONG index, AlgContext* context) override;
  bool AlgResOKWithCVarInsert(ULONG index, AlgContext* context) override;
  bool AlgResultUsesValuesInRange(AlgResultID* id, TransformOptionsTR* transforms, ULONG firstCol, ULONG firstRow,
                                  ULONG lastCol, ULONG lastRow) override;
  const char* GetOptionsDlgName() override;
  DataType* DoAlgVerb(ULONG verb, AlgResultID* id, ULONG first, ULONG second) override;
  AlgResultID* Run(AlgContext* context) override;
  AlgResultID* ExtractResults(AlgResultID* id, AlgContext* context) override;
  AlgResultID* Predict(AlgContext* context) override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  bool CompleteLoading(AlgResultID* id, AlgContext* context) override;
  MvNames* GetAlgInfo(AlgContext* context) override;
  ULONG GetClassVarIndex(BaseRes* result) override;
  const char* GetClassVarName(ULONG resultHandle) override;
  void InitPredictionPrefs() override;
  void LoadDefaultOptions() override;
  ULONG ForceScriptBestI(AlgResultID* id, ULONG factors) override;
  RefLineTable* GenOutlierThresholdLines(AlgResultID* id, ULONG cls, bool prediction) override;

  // --- run side ---
  // A run server's matrix of class cls (from 0) at count as a new Matrix (count 0) or null.
  static Matrix* GetRunItem(IUPLSDARun* server, ULONG which, ULONG cls, ULONG count);
  // Components x 5: row k the five thresholds of class cls (from 0) at k factors; rows the server
  // does not give keep zeros.
  static Matrix* GenOutlierThresholds(IUPLSDARun* server, ULONG cls, ULONG components);
  // "CS%i" of the integer part of a class value.
  static MvName* ClassName(float value);
  // Best and NextBest (n x 2) of the fitted result or of the prediction; 0 rows when the server
  // refuses. New (count 0) or null.
  Matrix* GenClassPredicted(AlgResultID* id, bool prediction);
  // The server's misclassification table (actual classes by predicted ones and "No match", a
  // prediction with one more row "Unmodelled"), new or null.
  Matrix* GenMisclassification(AlgResultID* id, bool prediction);
  // The plot entries of those tables for the fitted result or the prediction.
  bool AddClassPredictedEntry(AlgResultID* id, bool prediction);
  bool AddMisclassificationEntry(AlgResultID* id, bool prediction);

  // --- prediction side ---
  // One column per class, one row per included sample: the predicted dummy of every class.
  Matrix* GenPdtYPredAll(AlgResultID* id);
  // A column of the model's components rows, 1.0 each, then column 1 of the model's factor
  // selection of class cls (from 1) where it has one.
  static Matrix* GenPdtFactorSelect(CalModel* model, ULONG cls);
  // Puts a stored result's arrays back into a new run server; false on any failure.
  bool RestoreEngineState(AlgResultID* id, IUPLSDARun* server, AlgContext* context);

 private:
  Matrix* ClassTable(AlgResultID* id, bool prediction, bool misclassification);

  // This regression's part of the shared driver body.
  static const FactorRegTable& Parts();

  MvName* dialogName_;

  // --- prediction-side helpers ---
  AlgResultID* NewPdtResult(AlgContext* context, class PlsDAModel* model);
  bool PredictInto(AlgResultID* id, AlgContext* context, class PlsDAModel* model, IUPLSDAPredict* server);
  bool PredictClass(AlgResultID* id, class PlsDAModel* model, IUPLSDAPredict* server, ULONG cls);
  bool DescribePrediction(AlgResultID* id, AlgContext* context, class PlsDAModel* model, IUPLSDAPredict* server);
  // Class sizes (from the class column when the file kept none), names and chosen counts of a
  // stored result; false, posted, when its class variable no longer fits the data.
  bool CompleteClasses(AlgResultID* id, AlgContext* context);
};

// A new driver for the registry, or null when memory is short.
QEM_API AlgorithmServer* NewPLSDAalg();
