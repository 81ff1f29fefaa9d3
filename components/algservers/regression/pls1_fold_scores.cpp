/*
 * Turns one fold's factors into predictions and distances for its left-out rows at every factor
 * count, written into the result table at the rows the fold names.
 */
#include "components/algservers/regression/pls1_fold_scores.h"

Pls1Validated EmptyValidated(Eigen::Index n, Eigen::Index count) {
  return Pls1Validated{Eigen::MatrixXd::Zero(n, count), Eigen::MatrixXd::Zero(n, count)};
}

void StoreFold(const Fold& fold, const Eigen::MatrixXd& g, const Eigen::MatrixXd& s, const Eigen::VectorXd& uy,
               double trainingRows, double yOffset, double yFactor, Pls1Validated& out) {
  const Eigen::Index k = s.rows(), count = out.predicted.cols();
  Eigen::MatrixXd z = g.transpose();  // K x rows of the fold
  // One forward substitution serves every count. With k = 0 every prediction is yOffset and every
  // distance 0.
  if (k) s.transpose().triangularView<Eigen::Lower>().solveInPlace(z);
  for (size_t i = 0; i < fold.size(); ++i) {
    const Eigen::Index row = fold[i];
    double yhat = 0, t2 = 0;
    // With k = 2 and count = 4, columns 2 and 3 repeat column 1.
    for (Eigen::Index a = 0; a < count; ++a) {
      if (a < k) {
        yhat += z(a, Eigen::Index(i)) * uy(a);
        t2 += z(a, Eigen::Index(i)) * z(a, Eigen::Index(i));
      }
      out.predicted(row, a) = yhat * yFactor + yOffset;
      out.mahalanobis(row, a) = (trainingRows - 1) * t2;
    }
  }
}
