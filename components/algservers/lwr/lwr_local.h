#pragma once
// Locally weighted regression: each target is scaled with the training set's offsets and
// divisors, its q nearest training samples by Euclidean distance in that space (ties by sample
// order) enter with equal weights a local PLS1 or PCR of f factors, centred and scaled by their
// own statistics, and the local model gives its prediction, diagnostics and reconstruction.
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "shared/alg_enums.h"

namespace lwr {

constexpr unsigned kLocalPls = 5;
constexpr unsigned kLocalPcr = 6;

struct LwrSettings {
  SCALING scaling = SCALING_MEAN_CENTER;
  unsigned factors = 5;
  unsigned neighbours = 15;
  unsigned method = kLocalPls;
};

struct LwrTraining {
  Eigen::MatrixXd x;  // n by m, the transformed training X over the model columns
  Eigen::VectorXd y;  // n
  LwrSettings settings;
};

struct LwrOutcome {
  Eigen::VectorXd predicted;        // per target
  Eigen::VectorXd rmsec;            // of its local model, in Y units
  Eigen::VectorXd leverage;
  Eigen::MatrixXd diagnostics;      // targets by 4: Mahalanobis distance, F ratio, probability, leverage
  Eigen::MatrixXd reconstructed;    // targets by m, transformed units
  Eigen::MatrixXd residuals;
  Eigen::Index neighbours = 0;      // q as used (at most n)
  Eigen::Index factors = 0;         // f as used (at most the local limit)
};

// Offset and divisor of a column preprocessing kind where a constant column keeps divisor 1,
// so a local set of few samples never refuses a column that happens to be flat among them.
void LenientScaling(SCALING kind, const Eigen::MatrixXd& x, Eigen::RowVectorXd& offset, Eigen::RowVectorXd& factor);

// Row indices of the q nearest rows of `space` to each row of `targets` (targets by q), nearest
// first, ties by row order.
Eigen::MatrixXi NearestRows(const Eigen::MatrixXd& space, const Eigen::MatrixXd& targets, Eigen::Index q);

// The factors a local model of q samples and m variables fits: f, at most the rank its
// preprocessing leaves.
Eigen::Index LocalFactors(const LwrSettings& s, Eigen::Index q, Eigen::Index m);

// Predicts targets (rows over the model columns, transformed). Refused with a text when the
// training set or the settings cannot make a model.
bool PredictLocal(const LwrTraining& training, const Eigen::MatrixXd& targets, LwrOutcome& out, std::string& error);

// 1 by 4 cutoffs at probability p of a local model of q samples, k factors, m variables.
Eigen::MatrixXd LocalCutoffs(SCALING scaling, Eigen::Index q, Eigen::Index k, Eigen::Index m, float p);
// The Y fit with limits at p: with a measured Y (one per target) measured, predicted, residual,
// upper and lower limit; without one predicted, upper and lower limit.
Eigen::MatrixXd YFit(const LwrOutcome& o, const Eigen::VectorXd* measured, SCALING scaling, Eigen::Index m, float p);
// 8 by 1: RMSEP, SEP, Bias, PRESS, r, Factors, Slope, Intercept of predicted on measured.
Eigen::MatrixXd ErrorAnalysis(const Eigen::VectorXd& measured, const Eigen::VectorXd& predicted, Eigen::Index factors);

}  // namespace lwr
