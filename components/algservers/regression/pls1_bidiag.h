#pragma once
// PLS1 by Golub-Kahan bidiagonalisation of the preprocessed X started from X'y. The right
// vectors V are the NIPALS weights, X V = U S with U orthonormal and S upper bidiagonal, so the
// k-factor regression vector is b_k = V_k S_k^-1 (U_k' y) and the NIPALS scores are the columns
// of U times the diagonal of S.
#include <Eigen/Dense>

struct Pls1Factors {
  Eigen::MatrixXd v;   // m x K
  Eigen::MatrixXd s;   // K x K, alpha on the diagonal, beta above it
  Eigen::MatrixXd u;   // n x K
  Eigen::VectorXd uy;  // K: U' y
};

// Up to factors steps on x (n x m) and y (n). Stops early where the Krylov space is exhausted
// (y lies in the span reached, or X has no further direction), so K may be below factors.
Pls1Factors FitPls1(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, Eigen::Index factors);
// m x count: column k - 1 holds b_k; counts past K repeat b_K, the least-squares vector of the
// space reached.
Eigen::MatrixXd Pls1RegressionVectors(const Pls1Factors& f, Eigen::Index count);
// n x K NIPALS scores t_a = alpha_a u_a.
Eigen::MatrixXd Pls1NipalsScores(const Pls1Factors& f);
// m x K NIPALS loadings p_a = X' t_a / (t_a' t_a).
Eigen::MatrixXd Pls1NipalsLoadings(const Pls1Factors& f, const Eigen::MatrixXd& x);
