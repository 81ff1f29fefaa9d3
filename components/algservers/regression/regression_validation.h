#pragma once
// Validated predictions of a factor regression: each fold is preprocessed from its own training
// rows (X and y alike), fitted once for every factor count, and its left-out rows predicted in
// the units of y.
#include <functional>
#include <string>
#include <vector>

#include <Eigen/Dense>

#include "components/algservers/common/validation_folds.h"
#include "components/algservers/regression/pls1_fold_scores.h"

// Regression vectors (m x count, column k - 1 for k factors) of preprocessed x and y.
using RegressionFitter =
    std::function<Eigen::MatrixXd(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index count)>;

// The PLS1 fitter.
Eigen::MatrixXd FitPls1Vectors(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index count);

// n x count left-out predictions of y from x (the transformed X, before column preprocessing).
// Refused with a text, out unchanged, when a fold's training rows cannot be scaled.
bool ValidatedPredictions(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                          const std::vector<Fold>& folds, Eigen::Index count, const RegressionFitter& fit,
                          Eigen::MatrixXd& out, std::string& error);

// Direct orthogonal signal correction asked of a run: none with 0 components.
struct OscSetting {
  Eigen::Index components = 0;
  double tolerance = 1e-3;
};

// What a factor regression refits of one fold's preprocessed rows: X~ V = U S, S upper
// triangular (diagonal for PCR, bidiagonal for PLS), and UY = U' y~; at most count factors,
// fewer where the rows have no further direction.
struct FoldFactors {
  Eigen::MatrixXd v, s;
  Eigen::VectorXd uy;
};
using FoldFitter =
    std::function<FoldFactors(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index count)>;

// The regression refitted on every fold after its own preprocessing and, with OSC, its own
// correction (fitted on the training rows, applied to the left-out ones): left-out predictions
// and Mahalanobis distances for 1..count factors. Refused with a text, out unchanged, as above.
bool RefitValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                    const std::vector<Fold>& folds, Eigen::Index count, const OscSetting& osc,
                    const FoldFitter& fit, Pls1Validated& out, std::string& error);
// The same with PLS1.
bool Pls1RefitValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                        const std::vector<Fold>& folds, Eigen::Index count, const OscSetting& osc,
                        Pls1Validated& out, std::string& error);
