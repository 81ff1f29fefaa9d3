#include "components/algservers/als/als_prediction.h"

#include "components/algservers/als/als_numerics.h"

namespace als {

void PredictAmounts(const PredictionModel& model, const Eigen::MatrixXd& x, Prediction& out) {
  const Eigen::MatrixXd& s = model.profiles;
  const Eigen::MatrixXd gram = s.transpose() * s;
  const Eigen::MatrixXd products = x * s;  // samples by sources, one cross-product for every sample
  Eigen::MatrixXd amounts(x.rows(), s.cols());
  if (model.nonNegAmounts) {
    for (Eigen::Index r = 0; r < x.rows(); ++r) amounts.row(r) = FastNnls(gram, products.row(r).transpose()).transpose();
  } else {
    amounts = gram.completeOrthogonalDecomposition().solve(products.transpose()).transpose();
  }
  if (model.closeAmounts) CloseAmounts(amounts);
  out.reconstructed = amounts * s.transpose();
  out.residuals = x - out.reconstructed;
  out.amounts = std::move(amounts);
}

bool PreprocessForModel(const PredictionModel& model, Eigen::MatrixXd& x, std::string& error) {
  if (x.cols() != model.profiles.rows()) {
    error = "The data do not have the model's variables.";
    return false;
  }
  if (!x.allFinite() || (x.array().abs() >= 1e37).any()) {
    error = "The data hold a missing value; prediction needs complete data.";
    return false;
  }
  x = (x.rowwise() - model.offset).array().rowwise() / model.factor.array();
  return true;
}

}  // namespace als
