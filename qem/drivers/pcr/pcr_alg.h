#pragma once
// The driver of principal components regression (algorithm 6, "PCR"): it writes the run options
// for the PCR run server, turns the server's numbered matrices of every Y into the result's items,
// offers the plots of a run, computes plot data on demand through its verbs and keeps its own
// preferences. It predicts with a PCR model through the prediction server and completes stored
// results through the run server's reload. Most of that work is the factor regression base's
// shared body, over the PCR part the driver hands it (its servers and their item numbers, the items
// a run keeps of every Y, its names).
#include "platform/kernel/types.h"
#include "qem/drivers/regression/factor_based_reg.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"

class Matrix;
class MvName;
class RefLineTable;
class Vector;
struct IUPCRRun;
struct IUPCRPredict;
class CalModel;

// The run fields a run-options node carries (the same for every factor regression).
using PCRRunSettings = FactorRunSettings;

class QEM_API PCRAlg : public FactorBasedReg {
 public:
  static constexpr ALGO_ID kAlgoID = 6;
  static constexpr ULONG kVerbCount = 30;
  static constexpr ULONG kThresholdCount = 5;

  PCRAlg();
  ~PCRAlg() override;

  bool BuildPdtItems(AlgResultID* id) override;
  bool CompareOptions(Options* options, AlgContext* context) override;
  DataType* InstVar(VarType type) override;
  Options* CopyOptions(bool prediction) override;
  MvModel* CreateModel(MvName* name, ModelBase* stored) override;
  bool MakeAlgPlots(AlgResultID* id) override;
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  bool AlgResOKWithYVarExclude(TransformOptionsTR* transforms) override;
  bool AlgResOKWithYVarInclude(TransformOptionsTR* transforms) override;
  bool AlgResOKWithYVarDelete(TransformOptionsTR* transforms) override;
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
  void InitPredictionPrefs() override;
  void LoadDefaultOptions() override;
  ULONG ForceScriptBestI(AlgResultID* id, ULONG factors) override;
  // As the base's, with "rScore" after "Cumulative" in kinds 0 and 1.
  MvNames* GenVarianceColumnNames(ULONG kind, AlgResultID* id) override;
  RefLineTable* GenOutlierThresholdLines(AlgResultID* id, ULONG y, bool prediction) override;

  // A server matrix of Y y (from 0) at count as a new Matrix (count 0) or null.
  static Matrix* GetRunItem(IUPCRRun* server, ULONG which, ULONG y, ULONG count);
  // A scaling vector (which 0 means, 1 norms) of X or Y as a new Vector or null.
  static Vector* GetScalingVector(IUPCRRun* server, ULONG which, bool yBlock);
  // The optimal counts of every Y as a new Vector or null.
  static Vector* GetOptimalFactorVector(IUPCRRun* server);
  // Components x 5: row k the five thresholds of Y y (from 0) at k factors; a row the server
  // does not give keeps zeros.
  static Matrix* GenOutlierThresholds(IUPCRRun* server, ULONG y, ULONG components);
  // What Run hands to ExtractResults over a server (one reference for the caller).
  static AlgResultID* NewEngineValue(IUPCRRun* server);

  // A prediction server's matrix of Y y (from 0) as a new Matrix (count 0) or null.
  static Matrix* PredictItem(IUPCRPredict* server, ULONG which, ULONG y, ULONG factors);
  // Whether a stored result holds Y 1's scores, model residual and a current error table;
  // a refusal is declared.
  static bool CheckStoredResults(AlgResultID* id);
  // Puts a stored result's arrays back into a new run server; false on any failure.
  bool RestoreEngineState(AlgResultID* id, IUPCRRun* server, AlgContext* context);

 private:
  bool CompleteYs(AlgResultID* id, AlgContext* context);
  bool CompleteRunItems(AlgResultID* id, IUPCRRun* server);

  // This regression's part of the shared driver body.
  static const FactorRegTable& Parts();

  MvName* dialogName_;
};

// A new driver for the registry, or null when memory is short.
QEM_API AlgorithmServer* NewPCRAlg();
