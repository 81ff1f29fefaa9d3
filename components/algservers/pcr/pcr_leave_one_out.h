#pragma once
// Leave-one-out PCR folds from one decomposition of the whole preprocessed X. Leaving sample i
// out of a cross-product whose eigenpairs are (lambda, V) takes kappa d d' from it, d the
// sample's row (centred by the whole mean when the folds centre) and kappa = n / (n - 1) (1
// without centring), so each fold's leading factors are the roots of one secular equation in
// that eigenbasis, its left-out score kappa z'w and its Y coefficients from V'X'y: nothing per
// fold touches an n x n or m x m matrix.
#include <Eigen/Dense>

struct PcrFoldFactors {
  Eigen::VectorXd lambda;  // count
  Eigen::MatrixXd scores;  // left-out rows x count: (x - mu) v_a
  Eigen::MatrixXd coef;    // count x ny: v_a' X_c' y_c / lambda_a
  Eigen::RowVectorXd yMean;
};

class PcrLeaveOneOut {
 public:
  // x the transformed X (n x m, n >= 3), y the measured Y; false when the whole decomposition
  // failed or has fewer than count + 1 directions with variation, where the folds are solved
  // one by one instead.
  bool Prepare(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y, bool centre, Eigen::Index count);
  // Sample i's fold; false when its secular equation is not solvable as posed.
  bool Fold(Eigen::Index i, PcrFoldFactors& out) const;

 private:
  Eigen::VectorXd lambda_;  // the whole eigenvalues kept, descending
  Eigen::MatrixXd scores_;  // n x r: X_c V, row i is sample i in the eigenbasis
  Eigen::MatrixXd vty_;     // r x ny: V' X_c' y_c
  Eigen::MatrixXd yc_;      // n x ny, centred when the folds centre
  Eigen::RowVectorXd ySum_;
  double kappa_ = 1;
  bool centre_ = false;
  Eigen::Index count_ = 0;
};
