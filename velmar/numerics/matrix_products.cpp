/*
 * Computes products, the inverse, row distances and the element and row arithmetic of a matrix.
 * The product routines read their operands into double copies through the Eigen views, finish the
 * result there and only then resize this matrix and round back to float, with a range check on the
 * way. What a failure leaves behind differs: the cross-products and maT empty this matrix, mTa,
 * Mul and Distance keep the cells already written, and Invert leaves the cells as they were. The
 * sums, quotients and row operations below them work on the store's cells directly, mostly through
 * a double intermediate.
 */
#include <Eigen/Core>
#include <algorithm>
#include <cmath>
#include <vector>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

namespace me = matrix_eigen;
using Eigen::MatrixXd;

namespace {

const char kInvertSource[] = "Matrix::Invert ()";
const char kMulSource[] = "Matrix::Mul (Matrix *, Matrix *)";

// The first diagonal element that overflows, else the first off-diagonal one of the lower
// triangle; the cross-products are symmetric.
const char* crossProductFailure(const MatrixXd& g, const char* diagonal, const char* offDiagonal) {
  // The whole diagonal is scanned before the other cells, so the returned text, which becomes the
  // error source, names the diagonal even when both parts overflow. Null means every cell was
  // within range.
  for (Eigen::Index i = 0; i < g.rows(); ++i)
    if (me::Overflows(g(i, i))) return diagonal;
  for (Eigen::Index j = 0; j < g.cols(); ++j)
    for (Eigen::Index i = j + 1; i < g.rows(); ++i)
      if (me::Overflows(g(i, j))) return offDiagonal;
  return nullptr;
}

// X^T X through the symmetric rank update, which does half the work of the general product.
MatrixXd gram(const MatrixXd& x) {
  // The rank update adds to what is already there, so the target has to start at zero.
  MatrixXd g = MatrixXd::Zero(x.cols(), x.cols());
  g.selfadjointView<Eigen::Lower>().rankUpdate(x.transpose());
  // Only the lower triangle has been filled. Returning the self-adjoint view mirrors it into the
  // upper one; without this the cells above the diagonal would stay zero.
  return g.selfadjointView<Eigen::Lower>();
}

// A cross-product that overflows leaves no half-filled result behind.
bool storeCrossProduct(Matrix& out, const MatrixXd& g, const char* diagonal, const char* offDiagonal) {
  if (const char* failure = crossProductFailure(g, diagonal, offDiagonal)) {
    out.Resize(0, 0);
    DeclareNumericError(failure, kErrOverflow);
    return false;
  }
  return me::Store(out, g);
}

// Writes column after column and stops at the first element past the float range.
bool storeUntilOverflow(Matrix& out, const MatrixXd& r) {
  // The result is resized first, so a false return leaves it in the new shape with only the cells
  // before the overflow written. No error is declared here; that is left to the caller.
  if (!out.Resize(static_cast<ULONG>(r.cols()), static_cast<ULONG>(r.rows()))) return false;
  me::FloatView to = me::View(out);
  for (Eigen::Index j = 0; j < r.cols(); ++j)
    for (Eigen::Index i = 0; i < r.rows(); ++i) {
      if (me::Overflows(r(i, j))) return false;
      to(i, j) = static_cast<float>(r(i, j));
    }
  return true;
}

// Sets the flag on overflow but never clears it, so one flag can collect the outcome of a whole
// loop. For example 1e30 times -1e10 gives -1e40, which is stored as -kMissingFloat.
float clamped(double x, bool& over) {
  if (!me::Overflows(x)) return static_cast<float>(x);
  over = true;
  return x > 0 ? kMissingFloat : -kMissingFloat;
}

// Gauss-Jordan elimination in double with partial pivoting. A pivot that is negligible against
// the original magnitude of its row (float resolution times the order) means the matrix is
// singular at the precision of its cells.
bool gaussJordan(MatrixXd& a, MatrixXd& inv) {
  const Eigen::Index n = a.rows();
  Eigen::VectorXd scale = a.cwiseAbs().rowwise().maxCoeff();
  // For order 3 the factor is about 3.6e-7, so a row whose largest original cell is 1000 needs a
  // pivot above roughly 3.6e-4.
  const double resolution = n * double(kFloatTolerance);
  for (Eigen::Index k = 0; k < n; ++k) {
    Eigen::Index p = k;
    a.col(k).tail(n - k).cwiseAbs().maxCoeff(&p);
    // The search ran over the tail that starts at row k, so the index found is relative to k:
    // position 1 of the tail at k = 2 is row 3.
    p += k;
    // Written as a negated greater-than so that a NaN pivot, for which every comparison is false,
    // is rejected as well.
    if (!(std::fabs(a(p, k)) > resolution * scale(p))) return false;
    if (p != k) {
      a.row(p).swap(a.row(k));
      inv.row(p).swap(inv.row(k));
      // The scale belongs to the original row and has to travel with it, or later pivots would be
      // measured against the wrong row.
      std::swap(scale(p), scale(k));
    }
    // The pivot is copied because dividing row k also changes a(k, k). The factor f below is
    // copied for the same reason.
    const double pivot = a(k, k);
    a.row(k) /= pivot;
    inv.row(k) /= pivot;
    for (Eigen::Index i = 0; i < n; ++i) {
      const double f = a(i, k);
      if (i == k || f == 0) continue;
      a.row(i) -= f * a.row(k);
      inv.row(i) -= f * inv.row(k);
      // Sets the eliminated cell to an exact zero instead of the rounding residue the subtraction
      // may leave.
      a(i, k) = 0;
    }
  }
  return true;
}

}  // namespace

bool Matrix::mTm(Matrix* a) {
  if (!a) return false;
  // A table of 3 columns and 10 rows gives a 3 by 3 result here and a 10 by 10 one in mmT, which
  // passes the transposed table to the same routine.
  return storeCrossProduct(*this, gram(me::ToDouble(*a)), "Matrix::mTm (Matrix *) 1", "Matrix::mTm (Matrix *) 2");
}

bool Matrix::mmT(Matrix* a) {
  if (!a) return false;
  return storeCrossProduct(*this, gram(me::ToDouble(*a).transpose()), "Matrix::mmT (Matrix *) 1",
                           "Matrix::mmT (Matrix *) 2");
}

bool Matrix::mTa(Matrix* a, Matrix* b) {
  if (!a || !b) return false;
  // The sum runs over the rows of both: unequal counts would read past the shorter table.
  if (a->GetRows() != b->GetRows()) {
    DeclareNumericError("Matrix::mTa (Matrix *, Matrix *)", kErrSizeMismatch);
    return false;
  }
  // The product is complete in a temporary before this matrix is resized. An overflow only shows
  // as a false return, without a declared error.
  return storeUntilOverflow(*this, me::ToDouble(*a).transpose() * me::ToDouble(*b));
}

bool Matrix::maT(Matrix* a, Matrix* b) {
  const char source[] = "Matrix::maT (Matrix *, Matrix *)";
  if (!a || !b) return false;
  if (a->GetCols() != b->GetCols()) {
    DeclareNumericError(source, kErrSizeMismatch);
    return false;
  }
  MatrixXd r = me::ToDouble(*a) * me::ToDouble(*b).transpose();
  // The size test comes first because Eigen's maxCoeff needs at least one element.
  if (r.size() && me::Overflows(r.cwiseAbs().maxCoeff())) {
    Resize(0, 0);
    DeclareNumericError(source, kErrOverflow);
    return false;
  }
  return me::Store(*this, r);
}

bool Matrix::Mul(Matrix* a, Matrix* b) {
  if (!a || !b) return false;
  if (a->GetCols() != b->GetRows()) {
    DeclareNumericError(kMulSource, kErrSizeMismatch);
    return false;
  }
  // Both operands are read before this matrix is resized, so either may be this matrix.
  MatrixXd r = me::ToDouble(*a) * me::ToDouble(*b);
  if (!Resize(static_cast<ULONG>(r.cols()), static_cast<ULONG>(r.rows()))) return false;
  me::FloatView to = me::View(*this);
  for (Eigen::Index j = 0; j < r.cols(); ++j) {
    bool over = false;
    // A column that overflows is still written to its end with clamped cells. The check after it
    // then stops the product, so later columns are not filled.
    for (Eigen::Index i = 0; i < r.rows(); ++i) to(i, j) = clamped(r(i, j), over);
    if (over) {
      DeclareNumericError("Vector::Prod (Matrix *, Vector *)", kErrOverflow);
      return false;
    }
  }
  return true;
}

bool Matrix::Transpose() { return Copy(this, true); }

Matrix* Matrix::GenTrueTranspose() {
  Matrix* t = new Matrix(true);
  if (NoMemoryFor(t, "Matrix::GenTrueTranspose")) return nullptr;
  if (GetCols() && GetRows()) t->Copy(this, true);
  return t;
}

bool Matrix::Ident(ULONG c, ULONG r) {
  if (!Resize(c, r)) return false;
  Set(0.0f);
  // The table need not be square: with 3 columns and 2 rows only (1, 1) and (2, 2) become 1.
  for (ULONG i = 1; i <= std::min(c, r); ++i) Set(i, i, 1.0f);
  return true;
}

bool Matrix::Invert() {
  if (GetCols() != GetRows()) {
    DeclareNumericError(kInvertSource, kErrSizeMismatch);
    return false;
  }
  // Elimination destroys its input, so it runs on a copy. This matrix is written only after the
  // singularity and overflow checks have passed.
  MatrixXd a = me::ToDouble(*this);
  MatrixXd inv = MatrixXd::Identity(a.rows(), a.cols());
  if (!gaussJordan(a, inv)) {
    DeclareNumericError(kInvertSource, kErrSingular);
    return false;
  }
  if (inv.size() && me::Overflows(inv.cwiseAbs().maxCoeff())) {
    DeclareNumericError(kInvertSource, kErrOverflow);
    return false;
  }
  me::View(*this) = inv.cast<float>();
  return true;
}

bool Matrix::Distance(Matrix* a, Matrix* b) {
  if (!a || !b || a->GetCols() != b->GetCols()) return false;
  MatrixXd x = me::ToDouble(*a), y = me::ToDouble(*b);
  // Column j holds the distances from the rows of a to row j of b, so the result has b's row count
  // as columns and a's as rows. Rows (0, 0) and (3, 4) give 5.
  MatrixXd d(x.rows(), y.rows());
  // Differences of the cells themselves: the expanded form |x|^2 + |y|^2 - 2xy cancels.
  for (Eigen::Index j = 0; j < y.rows(); ++j) d.col(j) = (x.rowwise() - y.row(j)).rowwise().norm();
  if (storeUntilOverflow(*this, d)) return true;
  DeclareNumericError("Matrix::Distance (Matrix *, Matrix *)", kErrOverflow);
  return false;
}

Vector* Matrix::GenEigVals(ULONG n) {
  n = std::min(n, GetCols());
  Vector* v = new Vector(n, 0);
  if (NoMemoryFor(v, "Matrix::GenEigVals (unsigned long)")) return nullptr;
  // No decomposition is run. Each value is a column's sum of squares, which is an eigenvalue of
  // X^T X when the columns are orthogonal. The caller receives a new vector of at most GetCols()
  // values.
  for (ULONG i = 1; i <= n; ++i) v->Set(i, static_cast<float>(ColSumOfSquares(i)));
  return v;
}

double Matrix::TotalSumElemMult(Matrix* b) {
  // The failure value doubles as the answer for a null or differently shaped operand, so callers
  // must compare with kDoubleFailure before using the sum. Two empty tables give 0.
  if (!b || b->GetCols() != GetCols() || b->GetRows() != GetRows()) return kDoubleFailure;
  me::FloatView x = me::View(*this), y = me::View(*b);
  double sum = 0;
  for (Eigen::Index j = 0; j < x.cols(); ++j)
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
      double p = double(x(i, j)) * y(i, j);
      if (std::fabs(p) > me::kFloatLimit) return kDoubleFailure;
      sum += p;
    }
  return std::fabs(sum) >= kDoubleFailure ? kDoubleFailure : sum;
}

bool Matrix::Add(Matrix* b) {
  const char source[] = "Matrix::Add (Matrix *)";
  if (!b || b->GetCols() != GetCols() || b->GetRows() != GetRows()) {
    DeclareNumericError(source, kErrSizeMismatch);
    return false;
  }
  me::FloatView x = me::View(*this), y = me::View(*b);
  for (Eigen::Index j = 0; j < x.cols(); ++j)
    for (Eigen::Index i = 0; i < x.rows(); ++i) {
      double s = double(x(i, j)) + y(i, j);
      // Cells are updated in place, column by column, so those before the overflowing one keep
      // their new sums when this returns false.
      if (me::Overflows(s)) {
        DeclareNumericError(source, kErrOverflow);
        return false;
      }
      x(i, j) = static_cast<float>(s);
    }
  return true;
}

bool Matrix::Sub(Matrix* a, Matrix* b) {
  if (!a || !b) return false;
  // Works on the common top-left part: 4 columns by 10 rows minus 3 columns by 12 rows gives 3
  // columns by 10 rows.
  ULONG c = std::min(a->GetCols(), b->GetCols()), r = std::min(a->GetRows(), b->GetRows());
  if (c == 0 || r == 0) return false;
  // Evaluated into its own matrix before the resize, since a or b may be this matrix, as in the
  // one-argument Sub.
  Eigen::MatrixXf d = me::View(*a).topLeftCorner(r, c) - me::View(*b).topLeftCorner(r, c);
  if (!Resize(c, r)) return false;
  me::View(*this) = d;
  return true;
}

bool Matrix::Sub(Matrix* b) { return Sub(this, b); }

bool Matrix::Sub(float v) {
  if (GetCols() && GetRows()) me::View(*this).array() -= v;
  return true;
}

bool Matrix::SubCol(ULONG c, Vector* v) {
  if (c == 0 || c > GetCols() || !v) return false;
  return Vector(this, c).Sub(v);
}

bool Matrix::Div(float d, float tol) {
  for (ULONG i = 1; i <= GetCols(); ++i)
    if (!Vector(this, i).Div(d, tol)) return false;
  return true;
}

bool Matrix::RowDiv(ULONG r, float d) {
  if (r == 0 || r > GetRows()) return false;
  // The divisor is tested before any cell changes, so a refused division such as by 1e-8 leaves
  // the row intact.
  if (std::fabs(d) <= kFloatTolerance) {
    DeclareNumericError("Matrix::RowDiv (unsigned long, float)", kErrZeroDivisor);
    return false;
  }
  for (ULONG i = 0; i < GetCols(); ++i) Column(i)[r - 1] = static_cast<float>(double(Column(i)[r - 1]) / d);
  return true;
}

bool Matrix::RowMul(ULONG r, float v) {
  if (r == 0 || r > GetRows()) return false;
  bool over = false;
  // The row is processed to its end even after an overflow, and the error is then declared once.
  for (ULONG i = 0; i < GetCols(); ++i) Column(i)[r - 1] = clamped(double(Column(i)[r - 1]) * v, over);
  // Both signs are clamped and reported, as every multiplication of the numerics does.
  if (over) DeclareNumericError("Matrix::RowMul (unsigned long, float)", kErrOverflow);
  return !over;
}

bool Matrix::RowMul(Vector* w, Vector* out) {
  if (!w || !out || w->Size() != GetCols()) return false;
  ULONG rows = GetRows();
  std::vector<double> sums(rows, 0.0);
  MatrixColumn weights = w->Cells();
  // Each output cell is the weighted sum of one row: cells 4 and 5 with weights 2 and 3 give 23.
  // The outer loop runs over columns to follow the store's layout. Partial sums are held at the
  // limit without an error, so later terms continue from the clamped value.
  for (ULONG j = 0; j < GetCols(); ++j) {
    MatrixColumn c = Column(j);
    const double wj = weights[j];
    for (ULONG i = 0; i < rows; ++i)
      sums[i] = std::clamp(sums[i] + wj * c[i], -me::kFloatLimit, me::kFloatLimit);
  }
  // The sums are complete before out is resized, so out may be w.
  if (!out->Resize(rows)) return false;
  MatrixColumn to = out->Cells();
  for (ULONG i = 0; i < rows; ++i) to[i] = static_cast<float>(sums[i]);
  return true;
}

bool Matrix::RowMulNoT(Vector* w, Vector* out) { return RowMul(w, out); }

bool Matrix::RowLog10(ULONG r) {
  if (r == 0 || r > GetRows()) return false;
  for (ULONG i = 0; i < GetCols(); ++i) {
    float& x = Column(i)[r - 1];
    // The sign is dropped and tiny magnitudes are raised to a floor, which keeps the logarithm
    // finite: -100 becomes 2 and 0 becomes about -6.92.
    double magnitude = std::fabs(double(x)) <= kFloatTolerance ? 1.1920928955078125e-7 : std::fabs(double(x));
    x = static_cast<float>(std::log10(magnitude));
  }
  return true;
}
