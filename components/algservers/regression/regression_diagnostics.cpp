/*
 * Measures how unusual each sample is in a fitted factor model and gives the cutoffs in the same
 * column order. Both functions take d from the same formula, so they need the same reduce.
 */
#include "components/algservers/regression/regression_diagnostics.h"

#include <algorithm>
#include <cmath>

#include "velmar/numerics/distributions.h"

namespace {
constexpr double kMissing = 1e38;
}

Eigen::MatrixXd OutlierDiagnostics(const Eigen::MatrixXd& u, const Eigen::VectorXd& e, const Eigen::VectorXd& q,
                                   bool centred, int reduce) {
  const Eigen::Index n = u.rows();
  const long d = long(n) - long(u.cols()) - reduce;
  const double s2 = d > 0 ? e.squaredNorm() / double(d) : 0.0, qsum = q.sum();
  Eigen::MatrixXd out(n, 5);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double m = u.row(i).squaredNorm();
    const double h = (centred ? 1.0 / double(n) : 0.0) + m;
    out(i, 0) = double(n - 1) * m;
    out(i, 4) = h;
    // A leverage of 1 or more leaves no residual variance to divide by, so the sample gets the
    // marker.
    out(i, 1) = d > 0 && s2 > 0 && h < 1 ? e(i) / std::sqrt(s2 * (1 - h)) : kMissing;
    const double ratio = d > 0 && qsum > 0 ? double(n) * q(i) / qsum : kMissing;
    out(i, 2) = ratio;
    // The cap keeps the ratio within the range of float; column 2 still reports it uncapped.
    out(i, 3) = ratio < kMissing ? 1.0 - Fdist(1.0f, float(d), float(std::min(ratio, 1e30))) : kMissing;
  }
  return out;
}

Eigen::VectorXd OutlierThresholds(Eigen::Index n, Eigen::Index k, int reduce, float p) {
  Eigen::VectorXd t = Eigen::VectorXd::Zero(5);
  const long d = long(n) - long(k) - reduce;
  if (d <= 0 || k <= 0 || n <= k) return t;
  const double nn = double(n), kk = double(k);
  t(0) = kk * (nn * nn - 1) / (nn * (nn - kk)) * FTabl(unsigned(k), unsigned(n - k), p);
  t(1) = Ttabl(unsigned(d), p);
  t(2) = FTabl(1, unsigned(std::max(d, 1L)), p);
  t(3) = p;
  // Three factors and 20 samples give 0.3; from k = n / 2 on, the cutoff stays at 1.
  t(4) = std::min(2 * kk / nn, 1.0);
  return t;
}
