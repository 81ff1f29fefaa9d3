#pragma once
// The steps the PCR and PLS run servers share when a stored run is given back: the scaling
// arrays read and the run's blocks rebuilt from the pushed data with them; one Y's arrays cut to
// the rebuilt run's shape and checked against it; the stored OSC products applied to its X.
// What differs (the form of S, the tables each rebuilds from its factors) stays with each server.
#include <string>
#include <utility>

#include <Eigen/Dense>

#include "components/algservers/common/run_input.h"
#include "components/algservers/regression/direct_osc.h"
#include "platform/com/safearray.h"

struct ReloadedBlocks {
  Eigen::MatrixXd transformed, scaled;  // n x m: before and after the stored column scaling
  Eigen::RowVectorXd xOffset, xFactor;  // m
  Eigen::MatrixXd y;                    // n x ny, as measured
  Eigen::RowVectorXd yOffset, yFactor;  // ny
};

// The four stored scaling vectors of the reload entry, each a one-dimensional array.
HRESULT ReadStoredScaling(SAFEARRAY** xMeans, SAFEARRAY** xNorms, SAFEARRAY** yMeans, SAFEARRAY** yNorms,
                          ReloadedBlocks& out, std::string& error);
// The input's transformed X scaled by the vectors out holds, and its Y. Refused with a text
// (missing values, vectors that do not fit, a zero divisor), out then unusable.
bool RebuildBlocks(const RunInput& input, ReloadedBlocks& out, std::string& error);

// The blocks moved into a run of either server, with one empty Y per included Y.
template <class Run, class Settings>
void TakeBlocks(ReloadedBlocks&& b, const Settings& settings, Run& run) {
  Run r;
  r.settings = settings;
  r.transformed = std::move(b.transformed);
  r.scaled = std::move(b.scaled);
  r.xOffset = std::move(b.xOffset);
  r.xFactor = std::move(b.xFactor);
  r.y = std::move(b.y);
  r.yOffset = std::move(b.yOffset);
  r.yFactor = std::move(b.yFactor);
  r.ys.resize(size_t(r.y.cols()));
  run = std::move(r);
}

struct StoredFactorsY {
  Eigen::MatrixXd u, s, v, uy, errors;
  Eigen::MatrixXd oscWeights, oscLoadings;  // m x c each, with OSC; empty without
  unsigned count = 0;  // the chosen count; 0 keeps the count the tables give
};

// The reload entry's arrays of one Y cut as a rebuilt run of n samples and m variables needs
// them: U by the samples, V and the OSC products by the variables, UY one column, S and the
// errors by the factors UY gives. A null array leaves its matrix empty.
HRESULT ReadStoredFactorsY(SAFEARRAY** u, SAFEARRAY** s, SAFEARRAY** v, SAFEARRAY** uy, SAFEARRAY** errors,
                           SAFEARRAY** oscWeights, SAFEARRAY** oscLoadings, BYTE count, Eigen::Index n,
                           Eigen::Index m, StoredFactorsY& out, std::string& error);

// The checks of Y y's stored factors against a rebuilt run of ys Ys over n x m that both
// servers make: S square of 1..255 factors, U, V, UY and the errors table fitting it, finite
// values, the chosen count within them, and OSC products exactly when oscComponents asks for
// them, over the m variables. alg ("PCR", "PLS") goes into the texts.
bool CheckStoredFactorsY(const StoredFactorsY& in, unsigned y, size_t ys, Eigen::Index n, Eigen::Index m,
                         unsigned oscComponents, const char* alg, std::string& error);

// The stored OSC products on the rebuilt preprocessed X: the correction with its scores and the
// corrected X, as the run had them; nothing without products.
void ApplyStoredOsc(const StoredFactorsY& in, const Eigen::MatrixXd& scaled, DirectOsc& osc,
                    Eigen::MatrixXd& corrected);

// Whether every value is a number below the missing mark 1e38.
bool FiniteValues(const Eigen::MatrixXd& m);
