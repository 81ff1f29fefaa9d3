#pragma once
// The input layout of the CLS intake target, shared with the seed writer. A header of five
// bytes: samples - 4, variables - 3, the chosen baseline, the mask of the arrays given, and the
// mode (0: a run's reload with its validation; 1: a stored model and a prediction). Then per
// array given: its element type (0 single, 1 double, 2 integer), its dimension count, its
// element count (16 bits) and its values (zero where the input ends). Reload arrays: pures,
// model residual, then five validated estimates and five validated X residuals. Model arrays:
// pures, model residual, Y means, Y covariance. X and the two Ys are made, not read.
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

namespace cls_intake_format {

constexpr size_t kHeader = 5;
constexpr int kArrays = 12;
constexpr uint32_t kMaxElements = 4096;
constexpr int kMaxSamples = 24, kMaxVariables = 20;
constexpr int kPures = 2;

// Two Ys of n samples and their spectra over m variables with an offset.
inline void Data(Eigen::Index n, Eigen::Index m, Eigen::MatrixXd& x, Eigen::MatrixXd& c) {
  c.resize(n, kPures);
  x.resize(n, m);
  for (Eigen::Index i = 0; i < n; ++i) {
    c(i, 0) = double(i + 1) / double(n + 1);
    c(i, 1) = double((3 * i) % n + 1) / double(n + 2);
    for (Eigen::Index j = 0; j < m; ++j) {
      const double u = double(j) / double(m);
      x(i, j) = 0.1 + c(i, 0) * std::exp(-8 * u * u) + c(i, 1) * std::exp(-8 * (1 - u) * (1 - u));
    }
  }
}

inline Eigen::VectorXd Positions(Eigen::Index m) { return Eigen::VectorXd::LinSpaced(m, 1, double(m)); }

// One array's bytes in the layout: single precision, one dimension.
inline void PutArray(std::vector<uint8_t>& out, const Eigen::MatrixXd& m) {
  const uint32_t count = uint32_t(m.size());
  out.push_back(0);
  out.push_back(1);
  out.push_back(uint8_t(count));
  out.push_back(uint8_t(count >> 8));
  for (Eigen::Index c = 0; c < m.cols(); ++c)
    for (Eigen::Index r = 0; r < m.rows(); ++r) {
      const float f = float(m(r, c));
      const auto* b = reinterpret_cast<const uint8_t*>(&f);
      out.insert(out.end(), b, b + 4);
    }
}

}  // namespace cls_intake_format
