#pragma once
// What the MCR prediction server keeps of a stored model, and the prediction of new rows with it.
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace mcr {

struct McrModelData {
  Eigen::RowVectorXd offset, factor;  // m
  Eigen::MatrixXd nLoadings;          // m x 2
  Eigen::MatrixXd bounds;             // 4 x 2
  std::vector<bool> columns;          // over every X variable: true for a model column
  unsigned best = 0;                  // 1..21
};

struct McrPrediction {
  Eigen::MatrixXd x;        // n_p x m, preprocessed
  Eigen::MatrixXd nScores;  // n_p x 2
};

// Refused with a text: sizes that do not agree, bounds or loadings that are not usable, or a
// best setting outside 1..21.
bool CheckModel(const McrModelData& model, std::string& error);
// Preprocesses the model columns of rows and takes their normalized scores.
bool PredictRows(const McrModelData& model, Eigen::MatrixXd rows, McrPrediction& out, std::string& error);
// The amounts (n_p x 2) at position count (0: the model's), least squares on its profiles.
bool PredictedAmounts(const McrModelData& model, const McrPrediction& done, unsigned count, Eigen::MatrixXd& out,
                      std::string& error);

}  // namespace mcr
