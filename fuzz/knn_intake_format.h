#pragma once
// The input layout of the KNN intake target, shared with the seed writer. A header of eight
// bytes: samples - 2, variables - 1, scaling, maximum neighbours, classes, chosen k, the mask of
// the five arrays given, and the mode (0: a run's reload; 1: a stored model and a prediction;
// 2: the rest is a result archive; 3: the rest is a model file, predicted by the server with
// the adjustment type in byte 2 (mod 5), 1 + byte 3 mod 6 adjustment rows and class means by
// bit 0 of byte 4).
// Then per array given: its element type (0 single, 1 double, 2 integer), its dimension count,
// its element count (16 bits) and its values (zero where the input ends). Reload arrays: class
// values, class table, votes, offset, factor. Model arrays: class values, class table, training
// set, offset, factor. X is made, not read.
#include <cmath>
#include <cstdint>
#include <vector>

#include <Eigen/Dense>

namespace knn_intake_format {

constexpr size_t kHeader = 8;
constexpr int kArrays = 5;
constexpr uint32_t kMaxElements = 4096;
constexpr int kMaxSamples = 32, kMaxVariables = 8;

// n samples by m variables, every column spread; classes 1 + i mod 3.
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

}  // namespace knn_intake_format
