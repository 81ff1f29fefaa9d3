#pragma once
// Mixtures with known parts: profiles with a band where each source alone is non-zero, and
// amounts with one sample per source where it alone is present.
#include <cmath>
#include <random>

#include <Eigen/Dense>

namespace alstest {

struct Mixture {
  Eigen::MatrixXd profiles;  // variables by sources
  Eigen::MatrixXd amounts;   // samples by sources
  Eigen::MatrixXd x;         // amounts profiles^T
};

// Source k spans an interval of variables that overlaps its neighbours' only at its edges, so the
// middle of each interval is selective.
inline Mixture Selective(Eigen::Index sources, Eigen::Index vars, Eigen::Index samples, unsigned seed = 7) {
  Mixture mix;
  mix.profiles = Eigen::MatrixXd::Zero(vars, sources);
  const double width = double(vars) / double(sources);
  for (Eigen::Index k = 0; k < sources; ++k) {
    const double from = k * width - 0.25 * width, to = (k + 1) * width + 0.25 * width;
    const double centre = 0.5 * (from + to), half = 0.5 * (to - from);
    for (Eigen::Index v = 0; v < vars; ++v) {
      const double u = (double(v) - centre) / half;
      if (std::fabs(u) < 1) mix.profiles(v, k) = 1 - u * u + 0.1 * double(k);
    }
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> amount(0.1, 1.0);
  mix.amounts.resize(samples, sources);
  for (Eigen::Index j = 0; j < samples; ++j)
    for (Eigen::Index k = 0; k < sources; ++k) mix.amounts(j, k) = amount(rng);
  for (Eigen::Index k = 0; k < sources; ++k) {
    mix.amounts.row(k).setZero();
    mix.amounts(k, k) = 1 + double(k);
  }
  mix.x = mix.amounts * mix.profiles.transpose();
  return mix;
}

// The variables where source k alone is non-zero.
inline bool AloneIn(const Eigen::MatrixXd& parts, Eigen::Index row, Eigen::Index k) {
  for (Eigen::Index c = 0; c < parts.cols(); ++c)
    if ((c == k) != (parts(row, c) != 0)) return false;
  return true;
}

// The largest distance between the unit-length columns of found and the unit-length truth, each
// column of found matched to the truth column it lies closest to.
inline double MatchedDistance(const Eigen::MatrixXd& found, const Eigen::MatrixXd& truth) {
  double worst = 0;
  for (Eigen::Index c = 0; c < found.cols(); ++c) {
    const Eigen::VectorXd f = found.col(c).normalized();
    double best = 1e9;
    for (Eigen::Index k = 0; k < truth.cols(); ++k) best = std::min(best, (f - truth.col(k).normalized()).norm());
    worst = std::max(worst, best);
  }
  return worst;
}

}  // namespace alstest
