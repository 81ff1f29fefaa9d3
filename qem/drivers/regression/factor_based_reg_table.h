#pragma once
// What a factor regression driver hands to the body it shares with the others: its names and
// texts, the numbers of its servers' items, the objects it makes and the calls on its servers,
// whose interfaces differ between the regressions in their type and slot order only.
#include <cstddef>

#include "interfaces/storvane.h"
#include "platform/com/guid.h"
#include "platform/com/safearray.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/kernel/types.h"

class CALIBSETRes;
class RunOptionsCalib;

// The entries the shared body calls on the run server, its reload interface and the prediction
// server; each object is the interface of its kind, held as its IUnknown. classVar is the class
// variable a class regression's run and reload are handed (the others take none); match is the
// prediction's matching array, which a class regression's prediction takes as the target's class
// column and whose model load takes no adjustment.
struct FactorRegServers {
  virtual HRESULT RunNode(IUnknown* run, STOR_VANE_ID node, ULONG classVar) const = 0;
  virtual HRESULT ResultMatrix(IUnknown* run, BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows,
                               SAFEARRAY** values) const = 0;
  virtual HRESULT ScalingVector(IUnknown* run, BYTE which, bool yBlock, SAFEARRAY** values) const = 0;
  virtual HRESULT OptimalFactors(IUnknown* run, SAFEARRAY** values) const = 0;
  virtual HRESULT ReloadScaling(IUnknown* reload, STOR_VANE_ID node, ULONG classVar, SAFEARRAY** xMeans,
                                SAFEARRAY** xNorms, SAFEARRAY** yMeans, SAFEARRAY** yNorms) const = 0;
  virtual HRESULT ReloadY(IUnknown* reload, ULONG y, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy,
                          SAFEARRAY** errors, SAFEARRAY** eigenvalues, SAFEARRAY** oscWeights,
                          SAFEARRAY** oscLoadings, BYTE count) const = 0;
  virtual HRESULT ReloadValidation(IUnknown* reload, ULONG y, BYTE components, ULONG rows, SAFEARRAY** predicted,
                                   SAFEARRAY** ess, SAFEARRAY** mahal) const = 0;
  virtual HRESULT LoadModel(IUnknown* predict, STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance,
                            ULONG rows, SAFEARRAY** x, SAFEARRAY** y) const = 0;
  virtual HRESULT PredictNode(IUnknown* predict, STOR_VANE_ID data, float p, SAFEARRAY* match) const = 0;
  virtual HRESULT PredictMatrix(IUnknown* predict, BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows,
                                SAFEARRAY** values) const = 0;

 protected:
  ~FactorRegServers() = default;
};

// The forms the regressions' entries take: a class regression's have the class variable (run,
// reload) or the class column (prediction) and no adjustment; the int/long argument picks the
// first form an interface has.
namespace factor_reg_calls {
template <class R>
auto runNode(R* r, STOR_VANE_ID node, ULONG classVar, int) -> decltype(r->RunNode(node, classVar, 0)) {
  return r->RunNode(node, classVar, 0);
}
template <class R>
HRESULT runNode(R* r, STOR_VANE_ID node, ULONG, long) {
  return r->RunNode(node, 0);
}
template <class R>
auto reloadScaling(R* r, STOR_VANE_ID node, ULONG classVar, SAFEARRAY** xm, SAFEARRAY** xn, SAFEARRAY** ym,
                   SAFEARRAY** yn, int) -> decltype(r->ReloadScaling(node, classVar, xm, xn, ym, yn)) {
  return r->ReloadScaling(node, classVar, xm, xn, ym, yn);
}
template <class R>
HRESULT reloadScaling(R* r, STOR_VANE_ID node, ULONG, SAFEARRAY** xm, SAFEARRAY** xn, SAFEARRAY** ym, SAFEARRAY** yn,
                      long) {
  return r->ReloadScaling(node, xm, xn, ym, yn);
}
template <class P>
auto loadModel(P* p, STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows, SAFEARRAY** x,
               SAFEARRAY** y, int) -> decltype(p->LoadModel(model, adjustType, window, tolerance, rows, x, y)) {
  return p->LoadModel(model, adjustType, window, tolerance, rows, x, y);
}
template <class P>
HRESULT loadModel(P* p, STOR_VANE_ID model, ULONG, ULONG, float, ULONG, SAFEARRAY**, SAFEARRAY**, long) {
  return p->LoadModel(model);
}
template <class P>
auto predictNode(P* p, STOR_VANE_ID data, float prob, SAFEARRAY* match, int)
    -> decltype(p->PredictNode(data, prob, match)) {
  return p->PredictNode(data, prob, match);
}
template <class P>
HRESULT predictNode(P* p, STOR_VANE_ID data, float prob, SAFEARRAY* match, long) {
  return p->PredictNode(data, match, prob);
}
}  // namespace factor_reg_calls

// The calls over one regression's three interfaces.
template <class Run, class Reload, class Predict>
struct FactorRegServersOf final : FactorRegServers {
  static Run* run(IUnknown* o) { return static_cast<Run*>(o); }
  static Reload* reload(IUnknown* o) { return static_cast<Reload*>(o); }
  static Predict* predict(IUnknown* o) { return static_cast<Predict*>(o); }

  HRESULT RunNode(IUnknown* o, STOR_VANE_ID node, ULONG classVar) const override {
    return factor_reg_calls::runNode(run(o), node, classVar, 0);
  }
  HRESULT ResultMatrix(IUnknown* o, BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows,
                       SAFEARRAY** values) const override {
    return run(o)->GetResultMatrix(which, y, count, cols, rows, values);
  }
  HRESULT ScalingVector(IUnknown* o, BYTE which, bool yBlock, SAFEARRAY** values) const override {
    return run(o)->GetScalingVector(which, yBlock ? VARIANT_TRUE : VARIANT_FALSE, values);
  }
  HRESULT OptimalFactors(IUnknown* o, SAFEARRAY** values) const override { return run(o)->GetOptimalFactors(values); }
  HRESULT ReloadScaling(IUnknown* o, STOR_VANE_ID node, ULONG classVar, SAFEARRAY** xMeans, SAFEARRAY** xNorms,
                        SAFEARRAY** yMeans, SAFEARRAY** yNorms) const override {
    return factor_reg_calls::reloadScaling(reload(o), node, classVar, xMeans, xNorms, yMeans, yNorms, 0);
  }
  HRESULT ReloadY(IUnknown* o, ULONG y, SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                  SAFEARRAY** eigenvalues, SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings,
                  BYTE count) const override {
    return reload(o)->ReloadY(y, u, s, v, uy, errors, eigenvalues, oscWeights, oscLoadings, count);
  }
  HRESULT ReloadValidation(IUnknown* o, ULONG y, BYTE components, ULONG rows, SAFEARRAY** predicted, SAFEARRAY** ess,
                           SAFEARRAY** mahal) const override {
    return reload(o)->ReloadValidation(y, components, rows, predicted, ess, mahal);
  }
  HRESULT LoadModel(IUnknown* o, STOR_VANE_ID model, ULONG adjustType, ULONG window, float tolerance, ULONG rows,
                    SAFEARRAY** x, SAFEARRAY** y) const override {
    return factor_reg_calls::loadModel(predict(o), model, adjustType, window, tolerance, rows, x, y, 0);
  }
  HRESULT PredictNode(IUnknown* o, STOR_VANE_ID data, float p, SAFEARRAY* match) const override {
    return factor_reg_calls::predictNode(predict(o), data, p, match, 0);
  }
  HRESULT PredictMatrix(IUnknown* o, BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows,
                        SAFEARRAY** values) const override {
    return predict(o)->GetPredictMatrix(which, y, count, cols, rows, values);
  }
};

// The run server's matrices the shared body asks for by meaning.
struct FactorRegRunItems {
  BYTE factorSelect = 0, yFit = 0, outlierDiagnostics = 0, outlierThresholds = 0, xResiduals = 0,
       xReconstructed = 0, regression = 0, correlation = 0, transformedX = 0, preprocessedX = 0, xOsc = 0,
       contributionScores = 0;
  BYTE meansVector = 0, normsVector = 0;  // the scaling vectors
};

// The prediction server's matrices the shared body asks for by meaning (those of PCR and PLS).
struct FactorRegPdtItems {
  BYTE errorAnalysis = 0, predictedY = 4, projectedScores = 1, outlierDiagnostics = 2, outlierThresholds = 3,
       yFit = 5, xResiduals = 6, xReconstructed = 7, xOsc = 9, contributionScores = 10;
};

// One item a run stores under each Y folder, in the order they are stored.
struct FactorRegYItem {
  enum Kind : BYTE {
    kMatrix,       // the server's matrix which
    kEigenvalues,  // matrix which as "Eigenvalues Matrix", and its first column as "Eigenvalues Vector"
    kThresholds,   // the outlier thresholds of every factor count as "OutlierDiagThresholds"
  };
  enum When : BYTE { kAlways, kValidated, kWithOSC };
  const char* name;
  BYTE which;
  Kind kind;
  When when;
  bool flag;
};

// One regression's part of the shared body.
struct FactorRegTable {
  const char* shortName = "";  // "PCR": the texts, "<short>_Options" and the "<short>_" preference keys
  const char* className = "";  // the driver's class name, the source of the errors it declares
  // The name of the preferences ("<name>_Options", "<name>_" keys) when it is not shortName.
  const char* prefsName = nullptr;
  // Calibration transfer is offered: its preference, the result's flag and its transformed X.
  bool calibTransfer = true;
  // The Ys are the classes of the options' class variable for Ys: the run server is handed that
  // variable (a run without one is refused), its options node carries no class-validation vector,
  // and a fitted result keeps no X sum of squares and no class-validation variable name.
  bool classYs = false;
  // A prediction's information lines come under "Target Data Details" and "Model Details", the
  // latter with the model's X variables.
  bool infoSections = true;
  ULONG predictionKind = 0;    // the result kind (ID_Translate) of its predictions
  GUID runClass{}, runInterface{}, reloadInterface{}, predictClass{}, predictInterface{};
  const char* predictInterfaceName = "";  // in the text of a prediction server that cannot be had
  const FactorRegServers* servers = nullptr;
  RunOptionsCalib* (*newRunOptions)() = nullptr;            // a new run-options record of the run server
  CALIBSETRes* (*newResultSet)(bool prediction) = nullptr;  // a new result set (count 0)
  FactorRegRunItems items;
  const FactorRegYItem* yItems = nullptr;
  size_t yItemCount = 0;
  BYTE pdtScoreStats = 0;  // the prediction server's score statistics
  FactorRegPdtItems pdtItems;
  // A fitted result's outlier-threshold lines come from its stored thresholds when it has them
  // (else, as otherwise, from the run server).
  bool storedThresholds = true;
  // A prediction's factor-selection entry is made even without its item, and its Y fit only for
  // the Ys the target measures.
  bool pdtFactorSelectAlways = false;
  bool pdtFitOfMeasuredOnly = false;
  // The variance-table column a validated run's factor-selection plot shows first.
  ULONG validatedShownColumn = 0;
};
