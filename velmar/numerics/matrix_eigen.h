#pragma once
// Eigen maps over the cells in use of a matrix store, plain or transposed, so the products and
// model statistics run in Eigen's kernels without copying the table. Only velmar's sources see it.
#include <Eigen/Core>
#include <cmath>

#include "velmar/numerics/matrix.h"

namespace matrix_eigen {

using Strides = Eigen::Stride<Eigen::Dynamic, Eigen::Dynamic>;
using FloatView = Eigen::Map<Eigen::MatrixXf, 0, Strides>;

constexpr double kFloatLimit = 1e38;

// Rows of the view are the matrix's rows, columns its columns.
inline FloatView View(const Matrix& m) {
  Eigen::Index c = m.GetCols(), r = m.GetRows();
  if (c == 0 || r == 0) return FloatView(nullptr, r, c, Strides(1, 1));
  MatrixColumn first = m.Column(0);
  Eigen::Index outer = c > 1 ? m.Column(1).p - first.p : r * first.stride;
  return FloatView(first.p, r, c, Strides(outer, first.stride));
}

inline Eigen::MatrixXd ToDouble(const Matrix& m) { return View(m).cast<double>(); }

inline bool Overflows(double x) { return std::fabs(x) >= kFloatLimit; }

// The result takes r's shape; false when the store cannot.
inline bool Store(Matrix& out, const Eigen::MatrixXd& r) {
  if (!out.Resize(static_cast<ULONG>(r.cols()), static_cast<ULONG>(r.rows()))) return false;
  if (r.size()) View(out) = r.cast<float>();
  return true;
}

}  // namespace matrix_eigen
