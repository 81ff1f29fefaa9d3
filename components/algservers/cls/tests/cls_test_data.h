#pragma once
// Mixtures of three overlapping bands over 50 variables: concentrations drawn with a fixed seed,
// spectra their exact combinations, with an optional per-sample constant offset or linear drift.
#include <random>

#include <Eigen/Dense>

namespace clstest {

constexpr int kVariables = 50;

// 3 by 50: Gaussian bands centred at 15, 25 and 34.
inline Eigen::MatrixXd Pures() {
  const double centre[] = {15, 25, 34}, width[] = {5, 6, 4};
  Eigen::MatrixXd k(3, kVariables);
  for (int a = 0; a < 3; ++a)
    for (int j = 0; j < kVariables; ++j) k(a, j) = std::exp(-0.5 * std::pow((j + 1 - centre[a]) / width[a], 2));
  return k;
}

inline Eigen::MatrixXd Concentrations(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.1, 1.0);
  Eigen::MatrixXd c(n, 3);
  for (int i = 0; i < n; ++i)
    for (int a = 0; a < 3; ++a) c(i, a) = u(gen);
  return c;
}

// Spectra of c with each sample's baseline offset_i + slope_i (j - 25) added.
inline Eigen::MatrixXd Spectra(const Eigen::MatrixXd& c, double offset, double slope, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(0.5, 1.5);
  Eigen::MatrixXd x = c * Pures();
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    const double o = offset * u(gen), s = slope * u(gen);
    for (int j = 0; j < kVariables; ++j) x(i, j) += o + s * (j + 1 - 25);
  }
  return x;
}

inline Eigen::VectorXd Positions() { return Eigen::VectorXd::LinSpaced(kVariables, 1, kVariables); }

}  // namespace clstest
