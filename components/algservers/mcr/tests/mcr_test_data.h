#pragma once
// Two-source data written plainly: Gaussian-like bands over m variables and amounts that make
// X = C S^T exactly.
#include <cmath>

#include <Eigen/Dense>

namespace mcrtest {

// A band centred at centre with width w, cut to zero beyond three widths when cut is set.
inline Eigen::VectorXd Band(Eigen::Index m, double centre, double w, bool cut) {
  Eigen::VectorXd p(m);
  for (Eigen::Index j = 0; j < m; ++j) {
    const double d = (double(j) - centre) / w;
    p(j) = cut && std::abs(d) > 3 ? 0.0 : std::exp(-0.5 * d * d);
  }
  return p;
}

inline Eigen::VectorXd UnitArea(const Eigen::VectorXd& p) { return p / p.sum(); }

// Profiles with selective regions: source 1 alone on 0..39, source 2 alone on 60..99, shared
// in between; samples 0 and n - 1 pure.
inline Eigen::MatrixXd SelectiveProfiles() {
  Eigen::MatrixXd s(100, 2);
  s.col(0) = Band(100, 30, 8, false);
  s.col(1) = Band(100, 70, 8, false);
  for (Eigen::Index j = 0; j < 100; ++j) {
    if (j >= 60) s(j, 0) = 0;
    if (j < 40) s(j, 1) = 0;
  }
  return s;
}

// Two broad profiles present everywhere, with amounts strictly inside (0, 1): no pure samples.
inline Eigen::MatrixXd OverlappingProfiles() {
  Eigen::MatrixXd s(100, 2);
  s.col(0) = Band(100, 40, 25, false).array() + 0.05;
  s.col(1) = Band(100, 60, 25, false).array() + 0.05;
  return s;
}

// n amounts: (1 - f, f) times an intensity, f running from lo to hi.
inline Eigen::MatrixXd Amounts(Eigen::Index n, double lo, double hi) {
  Eigen::MatrixXd c(n, 2);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double f = lo + (hi - lo) * double(i) / double(n - 1);
    const double intensity = 1.0 + 0.5 * std::sin(double(i));
    c.row(i) << intensity * (1 - f), intensity * f;
  }
  return c;
}

}  // namespace mcrtest
