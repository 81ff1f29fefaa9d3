#pragma once
// The driver of SIMCA classification (algorithm 4, "SIMCA"): one principal-component model per
// class of the active class variable, run by the SIMCA server. Begun: its identity, result
// objects, options, factor limits and percent variances; the run, extraction, plots, verbs,
// dialog and prediction are still to come, so the registry does not make it yet.
#include "platform/kernel/types.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/qem_api.h"

class Matrix;
class SIMCAOptions;
class Vector;

class QEM_API SIMCAAlg : public AlgorithmServer {
 public:
  static constexpr ALGO_ID kAlgoID = 4;
  // The one-byte factor count of the records and the server.
  static constexpr ULONG kMostFactors = 255;

  SIMCAAlg();
  ~SIMCAAlg() override;

  DataType* InstVar(VarType type) override;
  bool SetOptions(Options* options) override;
  bool CanSaveObject() override;
  const char* ShortName() override;
  ALGO_ID GetAlgoID() override;
  MvNames* GenOutlierDiagNames(bool prediction) override;
  // Half the samples, rounded down.
  ULONG MaxComponentsAllowed(ULONG samples) override;
  // further is the class table (a Matrix: class values, class sizes). limit is the smaller of the
  // smallest class and the X variables; reduction is 1 when the options' preprocessing centres
  // and the X variables reach the smallest class. Usable maximum factors: 1 to limit - reduction.
  void MaxComponentsForValidation(int samples, ULONG xVars, int* limit, int* reduction, void* further) override;

  // count elements, element k (from 1) S(k, k)^2 100 / variance, a variance within 1e-24 of 0
  // taken as 1e-24; elements past S's diagonal are 0. A new vector for the caller, null when
  // memory is short.
  static Vector* GenPerCentVariance(Matrix* s, double variance, ULONG count);

  SIMCAOptions* Current() const;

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
};
