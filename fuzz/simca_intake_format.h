#pragma once
// The input layout of the SIMCA reload target, shared with the seed writer. A header of eight
// bytes: samples - 3, variables - 1, scaling, F, scope, the mask of the three projection arrays
// given (offset, factor, loadings), the chosen count and a variance scale. Then the projection
// arrays given, then per class of the data (three: 1 + i mod 3) its U, S, V, offset and factor.
// Per array: its element type (0 single, 1 double, 2 integer), its dimension count, its element
// count (16 bits) and its values (zero where the input ends). X is made, not read.
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

namespace simca_intake_format {

constexpr size_t kHeader = 8;
constexpr int kClasses = 3, kClassArrays = 5, kProjectionArrays = 3;
constexpr uint32_t kMaxElements = 4096;
constexpr int kMaxSamples = 30, kMaxVariables = 8, kMaxFactors = 6;

// n samples by m variables, every column spread and every class apart.
inline Eigen::MatrixXd Data(Eigen::Index n, Eigen::Index m) {
  Eigen::MatrixXd x(n, m);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < m; ++j) x(i, j) = std::sin(0.7 * double(i + 1) * double(j + 1)) + double(i % 3);
  return x;
}
inline Eigen::VectorXd Classes(Eigen::Index n) {
  Eigen::VectorXd c(n);
  for (Eigen::Index i = 0; i < n; ++i) c(i) = double(1 + i % 3);
  return c;
}

// One array's bytes in the layout: single precision, one dimension, column after column.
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

}  // namespace simca_intake_format
