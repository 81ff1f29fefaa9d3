#pragma once
// The input layout of the MCR intake target, shared with the seed writer. A header of five
// bytes: samples - 2, variables - 2, the chosen position, the mask of the arrays given, and the
// mode (0: a run's reload; 1: a stored model and a prediction). Then per array given: its
// element type (0 single, 1 double, 2 integer), its dimension count, its element count (16
// bits) and its values (zero where the input ends). Reload arrays: offset, factor, eigenvalues,
// loadings, scores, normalized loadings, normalized scores, bounds. Model arrays: offset,
// factor, bounds, normalized loadings. X is made, not read.
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

namespace mcr_intake_format {

constexpr size_t kHeader = 5;
constexpr int kArrays = 8;
constexpr uint32_t kMaxElements = 4096;
constexpr int kMaxSamples = 24, kMaxVariables = 16;

// n samples by m variables of two non-negative sources.
inline Eigen::MatrixXd Data(Eigen::Index n, Eigen::Index m) {
  Eigen::MatrixXd x(n, m);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < m; ++j) {
      const double f = double(i + 1) / double(n + 1), u = double(j) / double(m);
      x(i, j) = (1 - f) * std::exp(-8 * u * u) + f * std::exp(-8 * (1 - u) * (1 - u));
    }
  return x;
}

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

}  // namespace mcr_intake_format
