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
};
