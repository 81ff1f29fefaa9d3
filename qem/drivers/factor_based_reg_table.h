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
// server; each object is the interface of its kind, held as its IUnknown.
struct FactorRegServers {
  virtual HRESULT RunNode(IUnknown* run, STOR_VANE_ID node) const = 0;
  virtual HRESULT ResultMatrix(IUnknown* run, BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows,
                               SAFEARRAY** values) const = 0;
  virtual HRESULT ScalingVector(IUnknown* run, BYTE which, bool yBlock, SAFEARRAY** values) const = 0;
  virtual HRESULT OptimalFactors(IUnknown* run, SAFEARRAY** values) const = 0;
  virtual HRESULT ReloadScaling(IUnknown* reload, STOR_VANE_ID node, SAFEARRAY** xMeans, SAFEARRAY** xNorms,
                                SAFEARRAY** yMeans, SAFEARRAY** yNorms) const = 0;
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

// The calls over one regression's three interfaces.
template <class Run, class Reload, class Predict>
struct FactorRegServersOf final : FactorRegServers {
  static Run* run(IUnknown* o) { return static_cast<Run*>(o); }
  static Reload* reload(IUnknown* o) { return static_cast<Reload*>(o); }
  static Predict* predict(IUnknown* o) { return static_cast<Predict*>(o); }

  HRESULT RunNode(IUnknown* o, STOR_VANE_ID node) const override { return run(o)->RunNode(node, 0); }
  HRESULT ResultMatrix(IUnknown* o, BYTE which, ULONG y, BYTE count, ULONG* cols, ULONG* rows,
                       SAFEARRAY** values) const override {
    return run(o)->GetResultMatrix(which, y, count, cols, rows, values);
  }
  HRESULT ScalingVector(IUnknown* o, BYTE which, bool yBlock, SAFEARRAY** values) const override {
    return run(o)->GetScalingVector(which, yBlock ? VARIANT_TRUE : VARIANT_FALSE, values);
  }
  HRESULT OptimalFactors(IUnknown* o, SAFEARRAY** values) const override { return run(o)->GetOptimalFactors(values); }
  HRESULT ReloadScaling(IUnknown* o, STOR_VANE_ID node, SAFEARRAY** xMeans, SAFEARRAY** xNorms, SAFEARRAY** yMeans,
                        SAFEARRAY** yNorms) const override {
    return reload(o)->ReloadScaling(node, xMeans, xNorms, yMeans, yNorms);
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
    return predict(o)->LoadModel(model, adjustType, window, tolerance, rows, x, y);
  }
  HRESULT PredictNode(IUnknown* o, STOR_VANE_ID data, float p, SAFEARRAY* match) const override {
    return predict(o)->PredictNode(data, p, match);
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
  // The variance-table column a validated run's factor-selection plot shows first.
  ULONG validatedShownColumn = 0;
};
