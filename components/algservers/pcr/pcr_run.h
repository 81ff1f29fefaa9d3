#pragma once
// What the PCR run server keeps of a run: the transformed and preprocessed X, the Y block with
// its own preprocessing, and per Y the truncated decomposition X~ = U S V' with UY = U'y~ (X~
// after that Y's orthogonal signal correction, if any), its regression vectors, validated
// predictions and tables; and the answers it gives from them.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/regression/direct_osc.h"
#include "shared/alg_enums.h"

namespace pcr {

struct Settings {
  SCALING scaling = SCALING_NONE;
  unsigned factors = 0;
  float probability = 0.95f;
  VALIDATING validation = VALIDATING_NONE;
  unsigned leaveOut = 1;
  unsigned oscComponents = 0;
  float oscTolerance = 0.001f;  // the pseudo-inverse's relative cut of the OSC
};

struct PcrY {
  Eigen::MatrixXd v;          // m x K
  Eigen::MatrixXd s;          // K x K diagonal
  Eigen::MatrixXd u;          // n x K
  Eigen::VectorXd uy;         // K
  Eigen::MatrixXd b;          // m x K, in preprocessed units
  Eigen::MatrixXd fitted;     // n x K, in the units of y
  Eigen::MatrixXd validated;  // n x K, empty without validation
  Eigen::MatrixXd mahal;      // n x K, validated Mahalanobis distances; empty when not made
  DirectOsc osc;              // no columns without OSC
  Eigen::MatrixXd corrected;  // n x m: the preprocessed X after this Y's OSC; empty without
  Eigen::MatrixXd errors;     // K x 6 (or 5 from an old file)
  Eigen::MatrixXd variance;   // K x 3
  Eigen::VectorXd rss;        // K
  unsigned best = 0;
  Eigen::Index Factors() const { return v.cols(); }
};

struct PcrRun {
  Settings settings;
  Eigen::MatrixXd transformed, scaled;  // n x m
  Eigen::RowVectorXd xOffset, xFactor;  // m
  Eigen::MatrixXd y;                    // n x ny, as measured
  Eigen::RowVectorXd yOffset, yFactor;  // ny
  std::vector<PcrY> ys;
  bool Empty() const { return ys.empty(); }
  // The X that Y y's factors describe: the preprocessed X, or its OSC-corrected form.
  const Eigen::MatrixXd& XOf(const PcrY& r) const { return r.corrected.size() ? r.corrected : scaled; }
};

// The factor count a run computes: the asked count clamped to min(n - L, m) less the rank
// centring costs and to 255 (L the largest fold, 0 without validation); 0 when none is possible.
unsigned FactorCount(const Settings& s, Eigen::Index samples, Eigen::Index variables, Eigen::Index largestFold);

// A run on the transformed included X (n x m) and the measured Y (n x ny); classes are the
// class-validation values. Refused with a text, run unchanged.
bool FitRun(Eigen::MatrixXd transformed, const Eigen::MatrixXd& y, const Eigen::VectorXd& classes,
            const Settings& settings, PcrRun& run, std::string& error);

// The tables of Y j from its factors, fitted and validated predictions (errors only when not
// given), and the optimal count unless keepBest.
void FillTables(const PcrRun& run, Eigen::Index j, bool validated, PcrY& r);

// Result matrix which (PcrMatrix) of Y y (from 0) at k (0: the optimal count of that Y). Asking
// the factor-selection table at k makes k the optimum of that Y.
bool RunMatrix(PcrRun& run, unsigned which, unsigned y, unsigned k, Eigen::MatrixXd& out, std::string& error);

}  // namespace pcr
