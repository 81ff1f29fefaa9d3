#pragma once
// Outlier diagnostics of a factor regression at k factors and their thresholds. With n samples,
// d = n - k - reduce, u the n x k orthonormal score directions (so t_i'(T'T)^-1 t_i is the
// squared norm of row i of u), e the y residuals and q each sample's X residual sum of squares:
// T2 (n - 1) |u_i|^2; leverage 1/n + |u_i|^2 (no 1/n without centring); studentized residual
// e_i / (s sqrt(1 - h_i)), s^2 = sum e^2 / d; F ratio n q_i / sum q; probability the F(1, d)
// distribution function at the ratio. For d <= 0 the ratios are 1e38 and the cutoffs 0.
#include <Eigen/Dense>

// n x 5: T2 (the Mahalanobis distance), studentized residual, F ratio, probability, leverage.
Eigen::MatrixXd OutlierDiagnostics(const Eigen::MatrixXd& u, const Eigen::VectorXd& e, const Eigen::VectorXd& q,
                                   bool centred, int reduce);
// 5 at probability p in the order of the diagnostics: k(n^2 - 1)/(n(n - k)) F(k, n - k; p),
// t(d) at (1 + p)/2, F(1, max(d, 1); p), p, min(2k/n, 1).
Eigen::VectorXd OutlierThresholds(Eigen::Index n, Eigen::Index k, int reduce, float p);
