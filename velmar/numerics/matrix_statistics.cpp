/*
 * Computes column, row and whole-matrix statistics, from sums and variances to covariance,
 * extremes and missing-value checks. Vector results are sized by ResultVector before they are
 * filled, and those routed through storedResult hold kMissingFloat for a value past 1e38 and turn
 * the return value false. Scalar results signal failure by returning kDoubleFailure or
 * kMissingFloat. Column and row figures use GetCols and GetRows, while RangeNoMT, Contains and
 * ReplaceNAN go to the store itself.
 */
#include <Eigen/Core>
#include <cmath>
#include <vector>

#include "velmar/containers/bit_array2.h"
#include "velmar/numerics/column_kernels.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace ck = column_kernels;

namespace {

constexpr double kFloatLimit = 1e38;

// A value stored into a result vector: past the float range it is kept at 1e38 and flagged.
float storedResult(double x, bool& over) {
  // Both ends give the same marker, so the sign of -2e38 is lost. over is raised but not cleared
  // here, which lets one flag cover a whole loop.
  if (x > kFloatLimit || x < -kFloatLimit) {
    over = true;
    return kMissingFloat;
  }
  return static_cast<float>(x);
}

// The store's own cells, whatever the counts in use.
template <class F>
void eachStoreCell(NVectorFloat* s, F f) {
  const float* v = reinterpret_cast<const float*>(s->m_pData);
  for (ULONG i = 0; v && i < s->NumElements(); ++i) f(v[i]);
}

}  // namespace

bool Matrix::ResultVector(Vector* v, ULONG n) const { return v && v->Resize(n); }

bool Matrix::CheckColumnRows(ULONG c, ULONG first, ULONG& last, const char* colSource, const char* rowSource) {
  if (c == 0 || c > GetCols()) {
    DeclareNumericError(colSource, kErrIndex);
    return false;
  }
  // last is a reference, so the adjusted end reaches the caller. It is not compared with first
  // here; callers handle last < first themselves.
  FixRowEndIndex(last);
  if (first == 0 || first > GetRows()) {
    DeclareNumericError(rowSource, kErrIndex);
    return false;
  }
  return true;
}

double Matrix::ColSum(ULONG c, ULONG first, ULONG last) {
  if (!CheckColumnRows(c, first, last, "Matrix::ColSum (unsigned long, unsigned long, unsigned long): uColIdx",
                       "Matrix::ColSum (unsigned long, unsigned long, unsigned long): row index"))
    return kDoubleFailure;
  if (last < first) return 0;
  double s = ck::Sum(Column(c - 1).From(first - 1), last - first + 1);
  // A sum can overflow at either end, hence fabs; a NaN fails the comparison too and is reported
  // as overflow.
  if (std::fabs(s) < kDoubleFailure) return s;
  DeclareNumericError("Matrix::ColSum", kErrOverflow);
  return kDoubleFailure;
}

double Matrix::ColSumOfSquares(ULONG c, ULONG first, ULONG last) {
  if (!CheckColumnRows(c, first, last,
                       "Matrix::ColSumOfSquares (unsigned long, unsigned long, unsigned long): uColIdx",
                       "Matrix::ColSumOfSquares (unsigned long, unsigned long, unsigned long): row index"))
    return kDoubleFailure;
  if (last < first) return 0;
  double s = ck::SumOfSquares(Column(c - 1).From(first - 1), last - first + 1);
  if (s < kDoubleFailure) return s;
  DeclareNumericError("Matrix::ColSumOfSquares", kErrOverflow);
  return kDoubleFailure;
}

double Matrix::ColMean(ULONG c, ULONG first, ULONG last) {
  const char rowSource[] = "Matrix::ColMean (unsigned long, unsigned long, unsigned long): row index";
  if (!CheckColumnRows(c, first, last, "Matrix::ColMean (unsigned long, unsigned long, unsigned long): ColIdx",
                       rowSource))
    return kMissingFloat;
  // An empty range has no mean and would divide by zero, so it is an error here, whereas ColSum
  // returns 0 for it.
  if (last < first) {
    DeclareNumericError(rowSource, kErrIndex);
    return kMissingFloat;
  }
  return ck::Sum(Column(c - 1).From(first - 1), last - first + 1) / (last - first + 1);
}

bool Matrix::ColMean(Vector* means) {
  if (!ResultVector(means, GetCols())) return false;
  // With no rows each ColMean call fails, so the vector is filled with kMissingFloat while the
  // function still returns true.
  for (ULONG i = 0; i < GetCols(); ++i) means->Set(i + 1, static_cast<float>(ColMean(i + 1)));
  return true;
}

bool Matrix::ColSums(Vector* sums) {
  if (!ResultVector(sums, GetCols())) return false;
  bool over = false;
  for (ULONG i = 0; i < GetCols(); ++i) sums->Set(i + 1, storedResult(ck::Sum(Column(i), GetRows()), over));
  return !over;
}

bool Matrix::ColSumSquares(Vector* sums) {
  if (!ResultVector(sums, GetCols())) return false;
  bool over = false;
  for (ULONG i = 0; i < GetCols(); ++i)
    sums->Set(i + 1, storedResult(ck::SumOfSquares(Column(i), GetRows()), over));
  if (over) DeclareNumericError("Matrix::ColSumSquare  (Vector *)", kErrOverflow);
  return !over;
}

bool Matrix::ColVariance(Vector* variances) {
  if (!ResultVector(variances, GetCols())) return false;
  ULONG n = GetRows();
  bool over = false;
  for (ULONG i = 0; i < GetCols(); ++i) {
    // 2, 4, 6 have centred squares 4 + 0 + 4 = 8, and 8 / 2 gives 4. Below two rows the division
    // is skipped, as n - 1 would be 0 or wrap.
    double v = n > 1 ? ck::CentredSquares(Column(i), n) / (n - 1) : kDoubleFailure;
    variances->Set(i + 1, storedResult(v, over));
  }
  if (over) DeclareNumericError("Matrix::ColVariance  (Vector *)", kErrOverflow);
  return !over;
}

bool Matrix::ColStdDev(Vector* sd) {
  ULONG n = GetRows();
  // Checked before ResultVector, so a refused call leaves sd at its old size.
  if (n < 2) {
    DeclareNumericError("Matrix::ColStdDev (Vector *)", kErrSizeMismatch);
    return false;
  }
  if (!ResultVector(sd, GetCols())) return false;
  for (ULONG i = 0; i < GetCols(); ++i)
    sd->Set(i + 1, static_cast<float>(std::sqrt(ck::CentredSquares(Column(i), n) / (n - 1))));
  return true;
}

// The second root is taken of the standard deviation: a variance of 4 gives 2, then about 1.41.
bool Matrix::ColStdDevRoot(Vector* roots) {
  const char source[] = "Matrix::ColStdDevRoot (Vector *)";
  ULONG n = GetRows();
  if (n < 2) {
    DeclareNumericError(source, kErrSizeMismatch);
    return false;
  }
  if (!ResultVector(roots, GetCols())) return false;
  bool over = false;
  for (ULONG i = 0; i < GetCols(); ++i)
    roots->Set(i + 1, storedResult(std::sqrt(std::sqrt(ck::CentredSquares(Column(i), n) / (n - 1))), over));
  if (over) DeclareNumericError(source, kErrOverflow);
  return !over;
}

bool Matrix::ColMins(Vector* mins) {
  if (!ResultVector(mins, GetCols())) return false;
  for (ULONG i = 0; i < GetCols(); ++i) mins->Set(i + 1, Vector(this, i + 1).Min());
  return true;
}

bool Matrix::ColMaxs(Vector* maxs) {
  if (!ResultVector(maxs, GetCols())) return false;
  for (ULONG i = 0; i < GetCols(); ++i) maxs->Set(i + 1, Vector(this, i + 1).Max());
  return true;
}

bool Matrix::ColRanges(Vector* ranges) {
  if (!ResultVector(ranges, GetCols())) return false;
  for (ULONG i = 0; i < GetCols(); ++i) {
    Vector column(this, i + 1);
    float min = 0, max = 0;
    column.Range(min, max);
    ranges->Set(i + 1, static_cast<float>(std::fabs(double(max) - min)));
  }
  return true;
}

bool Matrix::ColCov() { return ColCov(this); }

bool Matrix::ColCov(Matrix* m) {
  if (!m) return false;
  ULONG n = m->GetRows(), p = m->GetCols();
  // The input is copied to double first, which lets ColCov() pass this matrix as its own source:
  // the Resize below cannot disturb x.
  Eigen::MatrixXd x(n, p);
  for (ULONG j = 0; j < p; ++j) {
    MatrixColumn c = m->Column(j);
    for (ULONG i = 0; i < n; ++i) x(i, j) = c[i];
  }
  if (n) x.rowwise() -= x.colwise().mean();
  Eigen::MatrixXd cross = x.transpose() * x;
  const char* failure = nullptr;
  // The limit applies to the cross-products before they are divided by n - 1. cross is symmetric,
  // so the diagonal and one triangle are enough.
  for (ULONG j = 0; j < p && !failure; ++j) {
    if (cross(j, j) >= kFloatLimit) failure = "Matrix::mTm (Matrix *) 1";
    for (ULONG k = 0; k < j && !failure; ++k)
      if (std::fabs(cross(k, j)) >= kFloatLimit) failure = "Matrix::mTm (Matrix *) 2";
  }
  if (failure) {
    // An overflow leaves this matrix empty, even when it was also the source.
    Resize(0, 0);
    DeclareNumericError(failure, kErrOverflow);
    return false;
  }
  if (!Resize(p, p)) return false;
  if (double(n) - 1 <= kFloatTolerance) {
    DeclareNumericError("Vector :: Div (float, float)", kErrZeroDivisor);
    return false;
  }
  // Columns 1, 2, 3 and 2, 4, 6 centre to -1, 0, 1 and -2, 0, 2; their product 4 over n - 1 = 2
  // gives a covariance of 2.
  for (ULONG j = 0; j < p; ++j)
    for (ULONG k = 0; k < p; ++k) Column(j)[k] = static_cast<float>(cross(k, j) / (n - 1));
  return true;
}

float Matrix::Mean() {
  if (GetCols() == 0) return 0;
  double s = 0;
  // Averaging the column means equals the overall mean because the columns share one row count.
  for (ULONG i = 1; i <= GetCols(); ++i) s += ColMean(i);
  return static_cast<float>(s / GetCols());
}

bool Matrix::RangeNoMT(float* min, float* max) {
  bool any = false;
  float lo = kMissingFloat, hi = kMissingFloat;
  eachStoreCell(store_, [&](float x) {
    if (x == kMissingFloat) return;
    // any admits the first real value unconditionally, since lo and hi start as kMissingFloat and
    // stay so when nothing is found.
    if (!any || x < lo) lo = x;
    if (!any || x > hi) hi = x;
    any = true;
  });
  if (min) *min = lo;
  if (max) *max = hi;
  return any;
}

float Matrix::MaxNoMT() {
  float min, max;
  RangeNoMT(&min, &max);
  return max;
}

float Matrix::MinNoMT() {
  float min, max;
  RangeNoMT(&min, &max);
  return min;
}

ULONG Matrix::MaxColIndex() {
  float best = Get(1, 1);
  ULONG index = 1;
  for (ULONG i = 1; i <= GetCols(); ++i) {
    float m = Vector(this, i).Max();
    // Strictly greater, so the lowest column index wins a tie.
    if (m > best) {
      best = m;
      index = i;
    }
  }
  return index;
}

bool Matrix::RowSums(Vector* sums) {
  ULONG rows = GetRows();
  if (!ResultVector(sums, rows)) return false;
  // One running sum per row lets the cells be read column by column. The sums are floats, so one
  // that passes the float range turns infinite and is flagged by storedResult.
  std::vector<float> s(rows, 0.0f);
  bool over = false;
  for (ULONG j = 0; j < GetCols(); ++j) {
    MatrixColumn c = Column(j);
    for (ULONG r = 0; r < rows; ++r) s[r] += c[r];
  }
  for (ULONG r = 0; r < rows; ++r) sums->Set(r + 1, storedResult(s[r], over));
  if (over) DeclareNumericError("Matrix::RowSums (Vector *)", kErrOverflow);
  return !over;
}

double Matrix::RowSumSquare(ULONG r) {
  if (r == 0 || r > GetRows()) return kDoubleFailure;
  double s = 0;
  for (ULONG j = 0; j < GetCols(); ++j) {
    // Widened before squaring: 1e30 squared is 1e60, far past the float range.
    double x = Column(j)[r - 1];
    s += x * x;
  }
  return s;
}

bool Matrix::RowSumSquares(Vector* sums) {
  if (!ResultVector(sums, GetRows())) return false;
  bool over = false;
  for (ULONG r = 1; r <= GetRows(); ++r) sums->Set(r, storedResult(RowSumSquare(r), over));
  if (over) DeclareNumericError("Matrix::RowSumSquares  ( Vector *)", kErrOverflow);
  return !over;
}

double Matrix::SumOfSquaresD() {
  double total = 0;
  for (ULONG i = 1; i <= GetCols(); ++i) {
    double s = ColSumOfSquares(i);
    // ColSumOfSquares has already declared the error, so the failure is passed on as it is.
    if (s == kDoubleFailure) return kDoubleFailure;
    total += s;
    if (total >= kDoubleFailure) {
      DeclareNumericError("Matrix::SumOfSquaresD", kErrOverflow);
      return kDoubleFailure;
    }
  }
  return total;
}

float Matrix::SumOfSquares() {
  double s = SumOfSquaresD();
  // 2e38 would fit a float but is refused, as the limit is 1e38.
  if (s < kFloatLimit) return static_cast<float>(s);
  DeclareNumericError("Matrix::SumOfSquares ()", kErrOverflow);
  return kMissingFloat;
}

bool Matrix::ColAllNonEmptyValues(ULONG col) {
  if (col == 0 || col > GetCols()) return false;
  MatrixColumn c = Column(col - 1);
  for (ULONG r = 0; r < GetRows(); ++r)
    if (c[r] == kMissingFloat) return false;
  return true;
}

bool Matrix::RowAllNonEmptyValues(ULONG r) {
  if (r == 0 || r > GetRows()) return false;
  for (ULONG j = 0; j < GetCols(); ++j)
    if (Column(j)[r - 1] == kMissingFloat) return false;
  return true;
}

// Each column is tested on its own, so columns holding different constants still pass, as does a
// matrix without columns.
bool Matrix::IsInvariant(float tol) {
  for (ULONG i = 1; i <= GetCols(); ++i)
    if (!Vector(this, i).IsInvariant(tol)) return false;
  return true;
}

bool Matrix::Contains(float v, float tol) { return store_->Contains(v, tol); }

bool Matrix::ReplaceNAN(float v) { return store_->ReplaceNANs(v); }

double Matrix_SumOfMarkedSquares(Matrix* m, BitArray2* marks) {
  if (!m || !marks) return 0;
  double sum = 0;
  ULONG c = kBitArrayAll, r = kBitArrayAll;
  // Marks are 0-based and Get is 1-based. Marks outside the matrix are skipped, so the two sizes
  // may differ.
  while (marks->Next(c, r) && c != kBitArrayAll)
    if (c < m->GetCols() && r < m->GetRows()) sum += double(m->Get(c + 1, r + 1)) * m->Get(c + 1, r + 1);
  return sum;
}
