/*
 * Reduces the column, or a range of it, to sums, extremes, counts, positions and a median, and
 * rescales it by such results. Some sums go to the matrix or to column_kernels, while the other
 * methods loop over Cells, mostly once FixRange has settled the range. Failure is signalled in the
 * return value, by kDoubleFailure, kMissingFloat, 0, -1, null or false depending on the method, so
 * callers must know which one applies. Norm2, Normalize and RangeScale measure first and then
 * divide in place through DivRange.
 */
#include <cmath>
#include <vector>

#include "velmar/numerics/column_kernels.h"
#include "velmar/numerics/vector.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr double kFloatLimit = 1e38;

// A float result past the range, reported with source and kept at the nearest limit.
float limitResult(double x, const char* source) {
  // The range ends at 1e38, where the empty-cell mark lies, and not at the largest float.
  if (x < kFloatLimit && x > -kFloatLimit) return static_cast<float>(x);
  DeclareNumericError(source, kErrOverflow);
  return x > 0 ? kMissingFloat : -kMissingFloat;
}

}  // namespace

// The range is passed on as given, without FixRange, and a vector without a matrix sums to 0.
double Vector::Sum(ULONG first, ULONG last) { return matrix_ ? matrix_->ColSum(column_ + 1, first, last) : 0; }

double Vector::SumOfSquares(ULONG first, ULONG last) {
  return matrix_ ? matrix_->ColSumOfSquares(column_ + 1, first, last) : 0;
}

double Vector::Mean(ULONG first, ULONG last) { return matrix_ ? matrix_->ColMean(column_ + 1, first, last) : 0; }

double Vector::SumAbs(ULONG first, ULONG last) {
  if (!FixRange(first, last)) return kDoubleFailure;
  return column_kernels::SumAbs(Cells().From(first - 1), last - first + 1);
}

double Vector::Prod(ULONG first, ULONG last) {
  if (!FixRange(first, last)) return kDoubleFailure;
  MatrixColumn x = Cells();
  double p = 1.0;
  for (ULONG k = first - 1; k < last; ++k) p *= x[k];
  return p;
}

float Vector::Product(ULONG first, ULONG last) {
  return limitResult(Prod(first, last), "Vector::Product (unsigned long, unsigned long)");
}

float Vector::Mag(ULONG first, ULONG last) {
  double s = SumOfSquares(first, last);
  // The failure mark has to be caught before the root is taken, or it would be treated as a sum.
  if (s == kDoubleFailure) return kMissingFloat;
  return limitResult(std::sqrt(s), "Vector::Mag (unsigned long, unsigned long)");
}

double Vector::Dot(Vector* b, ULONG first, ULONG last) {
  // FixRange must run before the test against b, because it turns a last of 0 into this vector's
  // size. With 3 cells here and 5 in b the whole range works; the other way round 5 exceeds 3 and
  // the call fails.
  if (!b || !FixRange(first, last) || last > b->Size()) return kDoubleFailure;
  MatrixColumn x = Cells(), y = b->Cells();
  double s = 0;
  for (ULONG k = first - 1; k < last; ++k) s += double(x[k]) * y[k];
  return s;
}

float Vector::Distance(Vector* b, ULONG first, ULONG last) {
  // Unlike Dot, equal sizes are required even for a short range.
  if (!b || b->Size() != Size()) return kMissingFloat;
  if (!FixRange(first, last)) {
    DeclareNumericError("Vector::Distance (Vector *, unsigned long, unsigned long): uEndIndex", kErrIndex);
    return kMissingFloat;
  }
  MatrixColumn x = Cells(), y = b->Cells();
  double s = 0;
  for (ULONG k = first - 1; k < last; ++k) {
    double d = double(x[k]) - y[k];
    s += d * d;
  }
  return static_cast<float>(std::sqrt(s));
}

double Vector::Variance(ULONG first, ULONG last) {
  // A single cell is refused because the divisor n - 1 would be 0; VariancePop divides by n and
  // accepts it.
  if (!FixRange(first, last) || last == first) return kDoubleFailure;
  ULONG n = last - first + 1;
  return column_kernels::CentredSquares(Cells().From(first - 1), n) / (n - 1);
}

double Vector::VariancePop(ULONG first, ULONG last) {
  if (!FixRange(first, last)) return kDoubleFailure;
  ULONG n = last - first + 1;
  return column_kernels::CentredSquares(Cells().From(first - 1), n) / n;
}

// The value is compared exactly: ignoring 0 in {0, 2, 4} gives 3. If no cell remains, the result
// is kMissingFloat rather than a division by zero.
float Vector::MeanIgnoreValue(float v) {
  MatrixColumn x = Cells();
  double s = 0;
  ULONG n = 0;
  for (ULONG k = 0; k < Size(); ++k)
    if (x[k] != v) {
      s += x[k];
      ++n;
    }
  return n ? static_cast<float>(s / n) : kMissingFloat;
}

// On failure min and max are left unset, so the result must be tested before they are read, as Min
// and Max do.
bool Vector::Range(float& min, float& max, ULONG first, ULONG last) {
  if (!FixRange(first, last)) {
    DeclareNumericError("Vector::Range (float &, float &, unsigned long, unsigned long)", kErrIndex);
    return false;
  }
  column_kernels::MinMax(Cells().From(first - 1), last - first + 1, min, max);
  return true;
}

float Vector::Min(ULONG first, ULONG last) {
  float min, max;
  return Range(min, max, first, last) ? min : kMissingFloat;
}

float Vector::Max(ULONG first, ULONG last) {
  float min, max;
  return Range(min, max, first, last) ? max : kMissingFloat;
}

float Vector::MinNoMT(ULONG first, ULONG last) {
  if (!FixRange(first, last)) return kMissingFloat;
  MatrixColumn x = Cells();
  // The empty mark doubles as "nothing found yet", so a range of empty cells returns it unchanged,
  // while {1e38, 5, 3} gives 3.
  float best = kMissingFloat;
  for (ULONG k = first - 1; k < last; ++k)
    if (x[k] != kMissingFloat && (best == kMissingFloat || x[k] < best)) best = x[k];
  return best;
}

float Vector::MaxNoMT(ULONG first, ULONG last) {
  if (!FixRange(first, last)) return kMissingFloat;
  MatrixColumn x = Cells();
  // Starting from the empty mark needs the equality test in the loop, because ordinary values are
  // smaller and would never replace it.
  float best = kMissingFloat;
  for (ULONG k = first - 1; k < last; ++k)
    if (x[k] != kMissingFloat && (best == kMissingFloat || x[k] > best)) best = x[k];
  return best;
}

ULONG Vector::IndexOfMin(ULONG first, ULONG last) {
  if (!FixRange(first, last)) return 0;
  MatrixColumn x = Cells();
  // best counts from 0, so the loop's start at first is already the second cell of the range. The
  // strict comparison keeps the earliest of equal cells: {4, 1, 1} gives 2, counted from the start
  // of the vector.
  ULONG best = first - 1;
  for (ULONG k = first; k < last; ++k)
    if (x[k] < x[best]) best = k;
  return best + 1;
}

ULONG Vector::IndexOfMax(ULONG first, ULONG last) {
  if (!FixRange(first, last)) return 0;
  MatrixColumn x = Cells();
  ULONG best = first - 1;
  for (ULONG k = first; k < last; ++k)
    if (x[k] > x[best]) best = k;
  return best + 1;
}

LONG Vector::CountMatching(float v, ULONG first, ULONG last) {
  // -1 keeps a bad range apart from a count of 0.
  if (!FixRange(first, last)) return -1;
  MatrixColumn x = Cells();
  LONG n = 0;
  for (ULONG k = first - 1; k < last; ++k)
    if (std::fabs(double(x[k]) - v) <= kZeroTolerance) ++n;
  return n;
}

ULONG Vector::FindFirst(float v, ULONG first, ULONG last, float tol) {
  if (!FixRange(first, last)) return 0;
  MatrixColumn x = Cells();
  for (ULONG k = first - 1; k < last; ++k)
    if (std::fabs(double(x[k]) - v) <= tol) return k + 1;
  return 0;
}

// The positions count from the start of the vector. No match gives null rather than an empty
// vector, and the caller owns the result.
Vector* Vector::GenIndicesMatching(float v, ULONG first, ULONG last) {
  if (!FixRange(first, last)) return nullptr;
  std::vector<float> found;
  MatrixColumn x = Cells();
  for (ULONG k = first - 1; k < last; ++k)
    if (std::fabs(double(x[k]) - v) <= kZeroTolerance) found.push_back(static_cast<float>(k + 1));
  if (found.empty()) return nullptr;
  Vector* out = new Vector(static_cast<ULONG>(found.size()), 0);
  if (NoMemoryFor(out, "Vector::GenFind")) return nullptr;
  out->Copy(found.data());
  return out;
}

bool Vector::Contains(float v, float tol) {
  // This call takes the column from 0, unlike the matrix's column methods, which get column_ + 1.
  return matrix_ && matrix_->ShareData()->SubsetContains(v, tol, column_, kNoFixedIndex);
}

bool Vector::AllNonEmptyValues() {
  MatrixColumn x = Cells();
  for (ULONG k = 0; k < Size(); ++k)
    if (x[k] == kMissingFloat) return false;
  return true;
}

bool Vector::IsInvariant(float tol) {
  if (tol < kZeroTolerance) tol = kZeroTolerance;
  MatrixColumn x = Cells();
  // Cells are compared with the first one and not with their neighbour, so slow drift is caught:
  // with a tolerance of 1, {0, 1, 2} is not invariant.
  for (ULONG k = 1; k < Size(); ++k)
    if (std::fabs(double(x[k]) - x[0]) > tol) return false;
  return true;
}

float Vector::Median(bool checkSorted) {
  ULONG n = Size();
  if (n == 0) return kMissingFloat;
  MatrixColumn x = Cells();
  if (n == 1) return x[0];
  int direction = 0;
  // With checkSorted false the loop is skipped and a copy is sorted. Otherwise the first unequal
  // pair sets the direction and a later step against it ends the check: {1, 1, 3, 2} fails at the
  // last step. Descending data passes too, since its middle is the same.
  bool sorted = checkSorted;
  for (ULONG k = 1; sorted && k < n; ++k) {
    int step = x[k] > x[k - 1] ? 1 : x[k] < x[k - 1] ? -1 : 0;
    if (step && !direction) direction = step;
    sorted = !step || step == direction;
  }
  std::vector<float> copy;
  if (!sorted) {
    copy.resize(n);
    CopyContents(copy.data());
    if (!MergeSort(copy.data(), n, SortAscending)) return 0;
  }
  auto at = [&](ULONG k) { return sorted ? x[k] : copy[k]; };
  // Five cells use index 2; four use 1 and 2, so {9, 7, 4, 2} gives 5.5.
  ULONG mid = (n - 1) / 2;
  if (n % 2) return at(mid);
  return static_cast<float>((double(at(mid)) + at(mid + 1)) / 2);
}

// Scales the range to length 1: {3, 4} becomes {0.6, 0.8}. A range of zeros has length 0, which
// DivRange refuses.
bool Vector::Norm2(ULONG first, ULONG last) {
  float m = Mag(first, last);
  if (m == kMissingFloat) return false;
  return DivRange(m, kZeroTolerance, first, last);
}

// Scales the range so that it sums to 1: {1, 3} becomes {0.25, 0.75}.
bool Vector::Normalize(ULONG first, ULONG last) {
  double s = Sum(first, last);
  if (s >= 1e38) {
    DeclareNumericError("Vector::Normalize (unsigned long, unsigned long)", kErrOverflow);
    return false;
  }
  return DivRange(static_cast<float>(s), kFloatTolerance, first, last);
}

bool Vector::RangeScale() {
  float min, max;
  if (!Range(min, max)) return false;
  // Moves the minimum to 0 before the division brings the maximum to 1: {2, 4, 6} becomes {0, 0.5,
  // 1}. A constant column has span 0, so DivRange refuses it after this shift.
  Sub(min);
  return DivRange(static_cast<float>(double(max) - min), kZeroTolerance, 1, 0);
}
