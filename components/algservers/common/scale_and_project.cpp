#include "components/algservers/common/scale_and_project.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The block loop gets a wider-vector version where the processor has one; both give the same
// results, as neither contracts a multiply and an add.
#ifndef SOLVARINE_KERNEL
#define SOLVARINE_KERNEL
#endif

namespace {

// Rows per block: four scaled column pieces and the block's sums stay in the first-level cache.
constexpr Eigen::Index kRows = 128;

struct Block {
  double* x;             // the block's first row of column 0
  Eigen::Index stride;   // between columns
  Eigen::Index rows, cols;
  const double* offset;  // per column
  const double* factor;  // per column: the divisor, or its reciprocal
  double missingFrom;    // the magnitude from which a value is missing
  const double* v;       // cols x factors, column-major
  Eigen::Index factors;
  double* sums;          // factors x kRows, factor-major, zero on entry
  double* squares;       // kRows, zero on entry
  int* missing;          // kRows, zero on entry; nonzero for a row with a missing value
};

// Columns j..j+3 of the block scaled in place and into s0..s3, their missing values marked.
template <bool kDivide>
inline double Scale(double x, double o, double f) {
  return kDivide ? (x - o) / f : (x - o) * f;
}

template <bool kDivide>
inline void ScaleFour(const Block& b, Eigen::Index j, double* __restrict s0, double* __restrict s1,
                      double* __restrict s2, double* __restrict s3) {
  double* __restrict c0 = b.x + j * b.stride;
  double* __restrict c1 = c0 + b.stride;
  double* __restrict c2 = c1 + b.stride;
  double* __restrict c3 = c2 + b.stride;
  int* __restrict missing = b.missing;
  const double o0 = b.offset[j], o1 = b.offset[j + 1], o2 = b.offset[j + 2], o3 = b.offset[j + 3];
  const double f0 = b.factor[j], f1 = b.factor[j + 1], f2 = b.factor[j + 2], f3 = b.factor[j + 3];
  const double limit = b.missingFrom;
  for (Eigen::Index i = 0; i < b.rows; ++i) {
    missing[i] |= int(!(std::abs(c0[i]) < limit)) | int(!(std::abs(c1[i]) < limit)) |
                  int(!(std::abs(c2[i]) < limit)) | int(!(std::abs(c3[i]) < limit));
    s0[i] = Scale<kDivide>(c0[i], o0, f0);
    s1[i] = Scale<kDivide>(c1[i], o1, f1);
    s2[i] = Scale<kDivide>(c2[i], o2, f2);
    s3[i] = Scale<kDivide>(c3[i], o3, f3);
    c0[i] = s0[i];
    c1[i] = s1[i];
    c2[i] = s2[i];
    c3[i] = s3[i];
  }
}

// The block's columns scaled in place, their products with v summed four columns at a time (so
// each running sum is read and written once per four products) and their squares summed per
// row. The scaled pieces live in local arrays, so the compiler knows they share no memory with
// the sums.
template <bool kDivide>
inline __attribute__((always_inline)) void ScaleBlock(const Block& b) {
  alignas(64) double s0[kRows], s1[kRows], s2[kRows], s3[kRows];
  const Eigen::Index n = b.rows, m = b.cols;
  double* __restrict sq = b.squares;
  Eigen::Index j = 0;
  for (; j + 4 <= m; j += 4) {
    ScaleFour<kDivide>(b, j, s0, s1, s2, s3);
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
    const double o0 = b.offset[j], f0 = b.factor[j];
    for (Eigen::Index i = 0; i < n; ++i) {
      b.missing[i] |= int(!(std::abs(c0[i]) < b.missingFrom));
      s0[i] = Scale<kDivide>(c0[i], o0, f0);
      c0[i] = s0[i];
    }
    for (Eigen::Index a = 0; a < b.factors; ++a) {
      const double w0 = b.v[a * m + j];
      double* __restrict sum = b.sums + a * kRows;
      for (Eigen::Index i = 0; i < n; ++i) sum[i] += s0[i] * w0;
    }
    for (Eigen::Index i = 0; i < n; ++i) sq[i] += s0[i] * s0[i];
  }
}

// The clones are made of plain functions: not every compiler clones a template.
SOLVARINE_KERNEL void ScaleBlockDividing(const Block& b) { ScaleBlock<true>(b); }
SOLVARINE_KERNEL void ScaleBlockMultiplying(const Block& b) { ScaleBlock<false>(b); }

}  // namespace

bool ScaleAndProject(Eigen::MatrixXd& rows, const Eigen::RowVectorXd& offset, const Eigen::RowVectorXd& factor,
                     const Eigen::MatrixXd& v, const ScaleRule& rule, Eigen::MatrixXd& scores,
                     Eigen::VectorXd& squares, Eigen::Index& bad) {
  const Eigen::Index n = rows.rows(), m = rows.cols(), k = v.cols();
  const Eigen::RowVectorXd by = rule.divide ? factor : factor.cwiseInverse();
  scores.resize(n, k);
  squares.resize(n);
  std::vector<double> sums(size_t(k * kRows)), sq(size_t{kRows});
  std::vector<int> missing(size_t{kRows});
  for (Eigen::Index r = 0; r < n; r += kRows) {
    const Eigen::Index count = std::min(kRows, n - r);
    std::fill(sums.begin(), sums.end(), 0.0);
    std::fill(sq.begin(), sq.end(), 0.0);
    const Block b{rows.data() + r, n, count, m, offset.data(), by.data(), rule.missingFrom, v.data(), k,
                  sums.data(), sq.data(), missing.data()};
    if (rule.divide)
      ScaleBlockDividing(b);
    else
      ScaleBlockMultiplying(b);
    const auto first = std::find_if(missing.begin(), missing.begin() + count, [](int f) { return f != 0; });
    if (first != missing.begin() + count) {
      bad = r + Eigen::Index(first - missing.begin());
      return false;
    }
    for (Eigen::Index a = 0; a < k; ++a) std::copy_n(sums.data() + a * kRows, count, scores.col(a).data() + r);
    std::copy_n(sq.data(), count, squares.data() + r);
  }
  return true;
}
