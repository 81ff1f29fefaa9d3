#pragma once
// A PCA run on the transformed included X: column preprocessing, the leading factors, the
// validation error, the optimal count, the Q critical quantities and the rotations.
#include <string>

#include <Eigen/Dense>

#include "components/algservers/pca/pca_model.h"

namespace pca {

// The factor count a run computes: the asked count clamped to min(n - l, m) less the rank
// centring costs and to 255 (l = 0 without validation, the largest class for class validation);
// 0 when no factor can be had.
Eigen::Index RunFactorCount(const Settings& settings, Eigen::Index n, Eigen::Index m, Eigen::Index leftOut);

// PRESS(k), k = 1..factors: each fold preprocessed and decomposed from its own training rows,
// the squared errors of its left-out rows summed.
bool ValidationPress(const Eigen::MatrixXd& transformed, const Settings& settings, const Eigen::VectorXd& classes,
                     Eigen::Index factors, Eigen::VectorXd& press, std::string& error);

// transformed is taken by value, so a caller done with its rows can move them in. Refused with a
// text, out unchanged: a missing value, fewer than two samples, no variable, a preprocessing or
// validation that cannot be had, no factor to compute.
bool FitPca(Eigen::MatrixXd transformed, const Settings& settings, const Eigen::VectorXd& classes,
            PcaModel& out, std::string& error);

// The optimal count: the PRESS test with validation, the indicator function without.
Eigen::Index OptimalCount(const PcaModel& model, double total);

// Fills the rotated tables of model from its scores, loadings and eigenvalues.
void RotateModel(PcaModel& model, double total);

// True when x holds a NaN, an infinity or the missing value.
bool HoldsMissing(const Eigen::MatrixXd& x);

}  // namespace pca
