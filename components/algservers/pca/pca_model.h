#pragma once
// What the PCA run server answers from, after a run or a reload: the run's data in both forms,
// the preprocessing, the factors and the tables made of them. An empty member was not computed
// or not given, and a request that needs it is refused.
#include <Eigen/Dense>

#include "shared/alg_enums.h"

namespace pca {

struct Settings {
  SCALING scaling = SCALING_NONE;
  unsigned factors = 0;
  float probability = 0.95f;
  VALIDATING validation = VALIDATING_NONE;
  unsigned leaveOut = 0;
  ROTATING rotation = ROTATING_NONE;
  unsigned rotated = 0;
  bool qThreshold = false;
};

struct PcaModel {
  Settings settings;
  // Included samples by included variables after preprocessing, and the preprocessing; the data
  // are kept once, so the transformed X is the preprocessed one scaled back. Only without a
  // preprocessing (a reload given no offset or factor) is the transformed X kept as it came.
  Eigen::MatrixXd preprocessed;
  Eigen::RowVectorXd offset, factor;
  Eigen::MatrixXd transformed;
  // F x 3: eigenvalue, percent, cumulative percent.
  Eigen::MatrixXd eigenvalues;
  // F x 1 (RSS) or F x 2 (PRESS, RSS); column 1 gives s0.
  Eigen::MatrixXd error;
  Eigen::MatrixXd scores, loadings;
  // F x 3, theta 1-3 per factor count.
  Eigen::MatrixXd theta;
  Eigen::MatrixXd rotatedEigenvalues, rotatedScores, rotatedLoadings;
  // The factors computed (F) and the optimal count, 1..F.
  Eigen::Index factors = 0;
  Eigen::Index optimal = 0;
};

// The included samples and variables of the model's data.
inline Eigen::Index Samples(const PcaModel& m) { return m.preprocessed.size() ? m.preprocessed.rows() : m.transformed.rows(); }
inline Eigen::Index Variables(const PcaModel& m) { return m.preprocessed.size() ? m.preprocessed.cols() : m.transformed.cols(); }

}  // namespace pca
