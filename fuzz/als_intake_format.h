#pragma once
// The input layout of the ALS intake target, shared with the seed writer. A header of eight
// bytes: samples - 2, variables - 1, the run's maximum sources, the chosen count, the mask of the
// reload arrays given (bit k for array k: offset, factor, pure indices, padded profiles, padded
// amounts), the settings (bit 0 "from Columns", bits 1-4 non-negativity of amounts and of
// profiles, unimodality of amounts and of profiles, bits 5-6 the closure), a missing-value flag
// (bit 0: one cell of X missing; bit 1: the rest of the input is a model file for the prediction
// server, and nothing else is read) and the mask of the prediction-model parts given (bit 0
// profiles, 1 offset, 2 factor; bit 3 non-negative amounts, bit 4 closed amounts; with bit 7
// clear nothing is predicted). Then per array given: its element type (0 single, 1 double, 2
// integer), its dimension count, its element count (16 bits), and its values (zero where the
// input ends); the reload arrays first, then the model parts. X is made, not read.
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

namespace als_intake_format {

constexpr size_t kHeader = 8;
constexpr int kReloadArrays = 5, kModelParts = 3;
constexpr uint32_t kMaxElements = 4096;
constexpr int kMaxSamples = 25, kMaxVariables = 16;

// The data X of n samples by m variables: positive, smooth, every column spread.
inline Eigen::MatrixXd Data(Eigen::Index n, Eigen::Index m) {
  Eigen::MatrixXd x(n, m);
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index j = 0; j < m; ++j) x(i, j) = 2 + std::sin(0.7 * double(i + 1) * double(j + 1)) + 0.1 * double(i);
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

}  // namespace als_intake_format
