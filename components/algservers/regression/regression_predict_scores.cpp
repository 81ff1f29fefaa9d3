#include "components/algservers/regression/regression_predict_scores.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The block loop gets a wider-vector version where the processor has one; both give the same
// results, as neither contracts a multiply and an add.
#ifndef SOLVARINE_KERNEL
#define SOLVARINE_KERNEL
#endif

namespace {

constexpr double kMissing = 1e38;
// Rows per block: four scaled column pieces and the block's sums stay in the first-level cache.
constexpr Eigen::Index kRows = 128;

struct Block {
  double* x;               // the block's first row of column 0
  Eigen::Index stride;     // between columns
  Eigen::Index rows, cols;
  const double* offset;    // per column
  const double* inverse;   // per column, 1 / divisor
  const double* v;         // cols x factors, column-major
  Eigen::Index factors;
  double* sums;            // factors x kRows, factor-major, zero on entry
  double* squares;         // kRows, zero on entry
};

// The block's columns scaled in place, their products with v summed four columns at a time (so
// each running sum is read and written once per four products) and their squares summed per
// row; nonzero for a missing value. One function with the scaled pieces in local arrays, so the
// compiler knows they share no memory with the sums.
SOLVARINE_KERNEL int ScaleBlock(const Block& b) {
  alignas(64) double s0[kRows], s1[kRows], s2[kRows], s3[kRows];
  const Eigen::Index n = b.rows, m = b.cols;
  double* __restrict sq = b.squares;
  int bad = 0;
  Eigen::Index j = 0;
  for (; j + 4 <= m; j += 4) {
    double* __restrict c0 = b.x + j * b.stride;
    double* __restrict c1 = c0 + b.stride;
    double* __restrict c2 = c1 + b.stride;
    double* __restrict c3 = c2 + b.stride;
    const double o0 = b.offset[j], o1 = b.offset[j + 1], o2 = b.offset[j + 2], o3 = b.offset[j + 3];
    const double f0 = b.inverse[j], f1 = b.inverse[j + 1], f2 = b.inverse[j + 2], f3 = b.inverse[j + 3];
    for (Eigen::Index i = 0; i < n; ++i) {
      bad |= !(std::abs(c0[i]) < kMissing);
      bad |= !(std::abs(c1[i]) < kMissing);
      bad |= !(std::abs(c2[i]) < kMissing);
      bad |= !(std::abs(c3[i]) < kMissing);
      s0[i] = (c0[i] - o0) * f0;
      s1[i] = (c1[i] - o1) * f1;
      s2[i] = (c2[i] - o2) * f2;
      s3[i] = (c3[i] - o3) * f3;
      c0[i] = s0[i];
      c1[i] = s1[i];
      c2[i] = s2[i];
      c3[i] = s3[i];
    }
    for (Eigen::Index a = 0; a < b.factors; ++a) {
      const double* w = b.v + a * m + j;
      const double w0 = w[0], w1 = w[1], w2 = w[2], w3 = w[3];
      double* __restrict sum = b.sums + a * kRows;
      for (Eigen::Index i = 0; i < n; ++i) sum[i] += (s0[i] * w0 + s1[i] * w1) + (s2[i] * w2 + s3[i] * w3);
    }
    for (Eigen::Index i = 0; i < n; ++i) sq[i] += (s0[i] * s0[i] + s1[i] * s1[i]) + (s2[i] * s2[i] + s3[i] * s3[i]);
  }
  for (; j < m; ++j) {
    double* __restrict c0 = b.x + j * b.stride;
    const double o0 = b.offset[j], f0 = b.inverse[j];
    for (Eigen::Index i = 0; i < n; ++i) {
      bad |= !(std::abs(c0[i]) < kMissing);
      s0[i] = (c0[i] - o0) * f0;
      c0[i] = s0[i];
    }
    for (Eigen::Index a = 0; a < b.factors; ++a) {
      const double w0 = b.v[a * m + j];
      double* __restrict sum = b.sums + a * kRows;
      for (Eigen::Index i = 0; i < n; ++i) sum[i] += s0[i] * w0;
    }
    for (Eigen::Index i = 0; i < n; ++i) sq[i] += s0[i] * s0[i];
  }
  return bad;
}

}  // namespace

bool ScaleAndProject(Eigen::MatrixXd& rows, const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor,
                     const Eigen::MatrixXd& v, Eigen::MatrixXd& scores, Eigen::VectorXd& squares) {
  const Eigen::Index n = rows.rows(), m = rows.cols(), k = v.cols();
  const Eigen::RowVectorXd inverse = factor.cwiseInverse();
  scores.resize(n, k);
  squares.resize(n);
  std::vector<double> sums(size_t(k * kRows)), sq(size_t{kRows});
  for (Eigen::Index r = 0; r < n; r += kRows) {
    const Eigen::Index count = std::min(kRows, n - r);
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(sq.begin(), sq.end(), 0.0);
    const Block b{rows.data() + r, n, count, m, offset.data(), inverse.data(), v.data(), k, sums.data(), sq.data()};
    if (ScaleBlock(b)) return false;
    for (Eigen::Index a = 0; a < k; ++a) std::copy_n(sums.data() + a * kRows, count, scores.col(a).data() + r);
    std::copy_n(sq.data(), count, squares.data() + r);
  }
  return true;
}
