#pragma once
// What the prediction server keeps of a stored ALS model, and the resolution of new samples
// against its profiles. Plain functions on double matrices.
#include <string>
#include <vector>

#include <Eigen/Dense>

namespace als {

struct PredictionModel {
  Eigen::MatrixXd profiles;  // m by s
  Eigen::RowVectorXd offset, factor;
  bool nonNegAmounts = false;
  bool closeAmounts = false;
};

struct Prediction {
  Eigen::MatrixXd amounts, residuals, reconstructed;
};

// x: new samples by the model's variables, already preprocessed. The amounts alone, and with
// the residuals and the reconstruction.
Eigen::MatrixXd NewAmounts(const PredictionModel& model, const Eigen::MatrixXd& x);
void PredictAmounts(const PredictionModel& model, const Eigen::MatrixXd& x, Prediction& out);

// The model's preprocessing on x; refused when the widths differ.
bool PreprocessForModel(const PredictionModel& model, Eigen::MatrixXd& x, std::string& error);

}  // namespace als
