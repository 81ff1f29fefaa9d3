#pragma once
// The column loops of the statistics and scalings, in double over float cells. Eigen runs them
// in packets where the column is contiguous; a transposed store is walked by its stride.
#include <Eigen/Core>
#include <algorithm>

#include "velmar/numerics/matrix_column.h"

namespace column_kernels {

template <class F>
auto With(const MatrixColumn& c, ULONG n, F f) {
  if (c.stride == 1) return f(Eigen::Map<Eigen::VectorXf>(c.p, n));
  return f(Eigen::Map<Eigen::VectorXf, 0, Eigen::InnerStride<>>(c.p, n, Eigen::InnerStride<>(c.stride)));
}

inline double Sum(const MatrixColumn& c, ULONG n) {
  return n ? With(c, n, [](auto v) { return v.template cast<double>().sum(); }) : 0.0;
}

inline double SumOfSquares(const MatrixColumn& c, ULONG n) {
  return n ? With(c, n, [](auto v) { return v.template cast<double>().squaredNorm(); }) : 0.0;
}

inline double SumAbs(const MatrixColumn& c, ULONG n) {
  return n ? With(c, n, [](auto v) { return v.template cast<double>().cwiseAbs().sum(); }) : 0.0;
}

// Sum of squared deviations from the column's own mean: the second pass of the variance, so a
// constant column gives exactly 0.
inline double CentredSquares(const MatrixColumn& c, ULONG n) {
  if (n == 0) return 0.0;
  double mean = Sum(c, n) / n;
  return With(c, n, [mean](auto v) { return (v.template cast<double>().array() - mean).square().sum(); });
}

inline void MinMax(const MatrixColumn& c, ULONG n, float& min, float& max) {
  With(c, n, [&](auto v) {
    min = v.minCoeff();
    max = v.maxCoeff();
    return 0;
  });
}

// x = (x - offset) / divisor, in double.
inline void Affine(const MatrixColumn& c, ULONG n, double offset, double divisor) {
  if (n == 0) return;
  With(c, n, [=](auto v) {
    v = ((v.template cast<double>().array() - offset) / divisor).template cast<float>().matrix();
    return 0;
  });
}

// x = offset + factor * x, in double.
inline void InverseAffine(const MatrixColumn& c, ULONG n, double offset, double factor) {
  if (n == 0) return;
  With(c, n, [=](auto v) {
    v = (v.template cast<double>().array() * factor + offset).template cast<float>().matrix();
    return 0;
  });
}

}  // namespace column_kernels
