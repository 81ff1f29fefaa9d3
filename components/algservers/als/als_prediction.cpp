/*
 * Resolves new samples against fixed profiles in a single least-squares step. PreprocessForModel
 * must scale the samples first; PredictAmounts then fits the amounts and derives the
 * reconstruction and residuals, both in the scaled units.
 */
#include "components/algservers/als/als_prediction.h"

#include "components/algservers/als/als_numerics.h"

namespace als {

Eigen::MatrixXd NewAmounts(const PredictionModel& model, const Eigen::MatrixXd& x) {
  const Eigen::MatrixXd& s = model.profiles;
  const Eigen::MatrixXd gram = s.transpose() * s;
  const Eigen::MatrixXd products = x * s;  // samples by sources, one cross-product for every sample
  Eigen::MatrixXd amounts(x.rows(), s.cols());
  if (model.nonNegAmounts) {
    amounts = NnlsRows(gram, products);
  } else {
    // Dependent profiles make the gram singular; this solver then returns the least-norm amounts.
    amounts = gram.completeOrthogonalDecomposition().solve(products.transpose()).transpose();
  }
  if (model.closeAmounts) CloseAmounts(amounts);
  return amounts;
}

void PredictAmounts(const PredictionModel& model, const Eigen::MatrixXd& x, Prediction& out) {
  out.amounts = NewAmounts(model, x);
  out.reconstructed.noalias() = out.amounts.lazyProduct(model.profiles.transpose());
  out.residuals = x - out.reconstructed;
}

bool PreprocessForModel(const PredictionModel& model, Eigen::MatrixXd& x, std::string& error) {
  if (x.cols() != model.profiles.rows()) {
    error = "The data do not have the model's variables.";
    return false;
  }
  // Magnitudes of 1e37 and above count as missing, as do NaN and infinity.
  if (!x.allFinite() || (x.array().abs() >= 1e37).any()) {
    error = "The data hold a missing value; prediction needs complete data.";
    return false;
  }
  // A value of 7 with offset 5 and factor 2 becomes 1. The factor must hold no zero.
  x = (x.rowwise() - model.offset).array().rowwise() / model.factor.array();
  return true;
}

}  // namespace als
