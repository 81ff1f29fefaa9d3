#pragma once
// The PCA tables as plain functions on double matrices: variance table, residual sums, s0, the
// outlier diagnostics and their thresholds, the Q critical quantities, and the contributions.
// A value that cannot be formed is 1e38 (kPcaMissing).
#include <Eigen/Dense>

#include "shared/alg_enums.h"

namespace pca {

constexpr double kPcaMissing = 1e38;

// F x 3: lambda, 100 lambda / total, cumulative percent; a zero total gives zero percents.
Eigen::MatrixXd VarianceTable(const Eigen::VectorXd& lambda, double total);
// RSS(k) = total - (lambda_1 + ... + lambda_k), never below 0, k = 1..F.
Eigen::VectorXd ResidualSums(const Eigen::VectorXd& lambda, double total);
// sqrt(e / ((m - k)(n - k - r))) while k < m and k < n - r, else 0.
double SZero(double e, Eigen::Index n, Eigen::Index m, Eigen::Index k, unsigned r);

// theta_j(k) = sum over a > k of (lambda_a / (n - 1))^j, j = 1..3, k = 1..F, from the whole
// spectrum (descending, at least F values).
Eigen::MatrixXd ThetaFromSpectrum(const Eigen::VectorXd& spectrum, Eigen::Index factors, Eigen::Index n);
// The same from the traces of the cross-product of x (preprocessed) and the first F lambdas,
// without a full decomposition.
Eigen::MatrixXd ThetaFromTraces(const Eigen::MatrixXd& x, const Eigen::VectorXd& lambda, Eigen::Index factors);
// The standard normal quantile, to double precision; 1e38 outside (0, 1).
double NormalQuantile(double p);
// The Jackson-Mudholkar limit of Q at probability p; 1e38 where the approximation breaks down
// (h0 or its base not positive), 0 without residual variance.
double QLimit(double theta1, double theta2, double theta3, float p);

// x minus the reconstruction from the first k factors.
Eigen::MatrixXd Residuals(const Eigen::MatrixXd& x, const Eigen::MatrixXd& scores, const Eigen::MatrixXd& loadings,
                          Eigen::Index k);

struct DiagnosticInput {
  const Eigen::MatrixXd* x;         // preprocessed
  const Eigen::MatrixXd* scores;
  const Eigen::MatrixXd* loadings;
  Eigen::VectorXd lambda;           // the first k or more
  double errorAtK;                  // column 1 of the error table at k
  Eigen::Index k;
  SCALING scaling;
};
// n x 5: T2, sample residual, F ratio, probability, Q.
Eigen::MatrixXd Diagnostics(const DiagnosticInput& in);
// The five thresholds at k: T2, sample residual, F ratio, p, and the Q limit (0 without theta).
Eigen::VectorXd Thresholds(Eigen::Index n, Eigen::Index m, Eigen::Index k, SCALING scaling, double errorAtK,
                           float p, const Eigen::RowVectorXd* thetaAtK);

// 1 - s_j(E) / s_j(X) per column (standard deviations about the column means); 1e38 for a
// column of X without spread.
Eigen::VectorXd ModellingPower(const Eigen::MatrixXd& x, const Eigen::MatrixXd& e);
// x_ij p_ja for factor a (0-based).
Eigen::MatrixXd FactorContribution(const Eigen::MatrixXd& x, const Eigen::MatrixXd& loadings, Eigen::Index a);
// sum over a < k of (n - 1) t_ia x_ij p_ja / lambda_a; rows sum to T2.
Eigen::MatrixXd ScoreContribution(const Eigen::MatrixXd& x, const Eigen::MatrixXd& scores,
                                  const Eigen::MatrixXd& loadings, const Eigen::VectorXd& lambda, Eigen::Index k);

}  // namespace pca
