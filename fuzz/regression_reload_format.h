#pragma once
// The input layout of the PCR and PLS reload target, shared with the seed writer. A header of
// eight bytes: samples - 2, variables - 1, scaling, chosen count, the mask of the arrays given
// (bit k for array k: U, S, V, UY, Errors, validated predictions), the server (bit 0: PLS),
// a missing-value flag (bit 0: one cell of X missing) and a spare byte. Then per array given:
// its element type (0 single, 1 double, 2 integer), its dimension count, its element count
// (16 bits), and its values (zero where the input ends). X and Y are made, not read.
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

namespace regression_reload_format {

constexpr size_t kHeader = 8;
constexpr int kArrays = 6;
constexpr uint32_t kMaxElements = 4096;
constexpr int kMaxSamples = 33, kMaxVariables = 16;

inline Eigen::MatrixXd Data(Eigen::Index n, Eigen::Index m) {
  Eigen::MatrixXd x(n, m);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < m; ++j) x(i, j) = std::sin(0.7 * double(i + 1) * double(j + 1)) + 0.1 * double(i);
  return x;
}
inline Eigen::MatrixXd Ys(const Eigen::MatrixXd& x) {
  Eigen::MatrixXd y(x.rows(), 1);
  for (Eigen::Index i = 0; i < x.rows(); ++i) y(i, 0) = x.row(i).sum() + std::cos(double(i));
  return y;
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

}  // namespace regression_reload_format
