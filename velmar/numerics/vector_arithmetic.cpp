/*
 * Does arithmetic on the column in place, computing in double and storing floats. ElementWise
 * serves the sums, differences and products of two vectors; the forms with two operands load the
 * first into this vector through CopyOperand and then call the form with one. A vector sum or
 * difference stops at the first result out of range, while products are clamped and carry on, and
 * both then declare an error and return false. The matrix products gather their sums apart from
 * the cells before resizing.
 */
#include <cmath>
#include <vector>

#include "velmar/numerics/vector.h"

namespace {

constexpr double kFloatLimit = 1e38;

enum Op { OpAdd, OpSub, OpMul };

// NaN fails both comparisons, so it counts as in range and passes through.
bool overflows(double x) { return x >= kFloatLimit || x <= -kFloatLimit; }

// Products past either end of the float range are kept at the nearest limit.
float clampProduct(double x, bool& clamped) {
  if (!overflows(x)) return static_cast<float>(x);
  // The flag is set here but never cleared, so one flag can gather the outcome of a whole loop.
  clamped = true;
  return x > 0 ? kMissingFloat : -kMissingFloat;
}

// The tolerance widens the inclusive kinds and narrows the strict ones. With t = 5 and tol = 0.5,
// 5.3 matches CmpLessEqual, CmpEqual and CmpGreaterEqual, but neither CmpLess nor CmpGreater. An
// unknown kind matches nothing.
bool matches(float x, float t, ULONG kind, float tol) {
  switch (kind) {
    case CmpLess: return x < t - tol;
    case CmpLessEqual: return x <= t + tol;
    case CmpEqual: return t - tol <= x && x <= t + tol;
    case CmpGreaterEqual: return x >= t - tol;
    case CmpGreater: return x > t + tol;
    default: return false;
  }
}

}  // namespace

// The matrix's column methods count columns from 1, hence column_ + 1.
bool Vector::Add(float v, ULONG first, ULONG last) { return matrix_ && matrix_->ColAdd(v, column_ + 1, first, last); }

bool Vector::ElementWise(Vector* b, int op, const char* source) {
  if (!b) return false;
  // Only the common length is worked on, and the rest of a longer vector stays as it is: {1, 2}
  // plus {10, 20, 30} gives {11, 22}.
  ULONG n = std::min(Size(), b->Size());
  MatrixColumn x = Cells(), y = b->Cells();
  bool clamped = false;
  for (ULONG k = 0; k < n; ++k) {
    // Both cells are read before the write, so b may be this vector itself.
    double a = x[k], c = y[k];
    if (op == OpMul) {
      x[k] = clampProduct(a * c, clamped);
      continue;
    }
    double r = op == OpAdd ? a + c : a - c;
    // Stopping here leaves the cells before k changed and cell k onwards untouched.
    if (overflows(r)) {
      DeclareNumericError(source, kErrOverflow);
      return false;
    }
    x[k] = static_cast<float>(r);
  }
  if (clamped) DeclareNumericError(source, kErrOverflow);
  return !clamped;
}

// Cuts this vector to the shorter operand, so lengths 5 and 3 leave 3 cells. When a is this vector
// its values are already in place and at most the length changes.
bool Vector::CopyOperand(Vector* a, Vector* b) {
  if (!a || !b) return false;
  ULONG n = std::min(a->Size(), b->Size());
  if (a == this) return Size() == n || Resize(n);
  if (!Resize(n)) return false;
  MatrixColumn to = Cells(), from = a->Cells();
  for (ULONG k = 0; k < n; ++k) to[k] = from[k];
  return true;
}

// The two-operand forms copy the first operand into this vector; a second operand that is this
// very vector is read from a copy taken before.
#define TWO_OPERANDS(call)                   \
  if (b == this && a != this) {              \
    Vector held(b);                          \
    return CopyOperand(a, &held) && call(&held); \
  }                                          \
  return CopyOperand(a, b) && call(b)

bool Vector::Add(Vector* b) { return ElementWise(b, OpAdd, "Vector::Add (Vector *)"); }
bool Vector::Add(Vector* a, Vector* b) { TWO_OPERANDS(Add); }

bool Vector::Sub(float v) {
  MatrixColumn x = Cells();
  for (ULONG k = 0; k < Size(); ++k) x[k] = static_cast<float>(double(x[k]) - v);
  return true;
}

bool Vector::Sub(Vector* b) { return ElementWise(b, OpSub, "Vector::Sub (Vector *)"); }
bool Vector::Sub(Vector* a, Vector* b) { TWO_OPERANDS(Sub); }

bool Vector::Mul(float v) {
  MatrixColumn x = Cells();
  bool clamped = false;
  for (ULONG k = 0; k < Size(); ++k) x[k] = clampProduct(double(x[k]) * v, clamped);
  if (clamped) DeclareNumericError("Vector::Mul (float)", kErrOverflow);
  return !clamped;
}

// Copy accepts this vector as its own source, so a may be this vector.
bool Vector::Mul(float v, Vector* a) { return Copy(a) && Mul(v); }

bool Vector::Mul(Vector* b) { return ElementWise(b, OpMul, "Vector::Mul (Vector *)"); }
bool Vector::Mul(Vector* a, Vector* b) { TWO_OPERANDS(Mul); }

#undef TWO_OPERANDS

// Multiplies x as a row by the matrix, giving one result per column: {1, 2} times the rows {3, 4}
// and {5, 6} gives {13, 16}.
bool Vector::Mul(Vector* x, Matrix* m) {
  const char source[] = "Vector::Mul (Vector *, Matrix *)";
  if (!x || !m || x->Size() != m->GetRows()) {
    DeclareNumericError(source, kErrSizeMismatch);
    return false;
  }
  ULONG cols = m->GetCols(), rows = m->GetRows();
  // The sums are complete before Resize touches this vector, so x may be this vector.
  std::vector<double> sums(cols, 0.0);
  MatrixColumn xs = x->Cells();
  for (ULONG j = 0; j < cols; ++j) {
    MatrixColumn c = m->Column(j);
    for (ULONG i = 0; i < rows; ++i) sums[j] += double(c[i]) * xs[i];
  }
  if (!Resize(cols)) return false;
  bool clamped = false;
  for (ULONG j = 0; j < cols; ++j) Cells()[j] = clampProduct(sums[j], clamped);
  if (clamped) DeclareNumericError(source, kErrOverflow);
  return !clamped;
}

// Multiplies the matrix by x as a column, giving one result per row: the rows {3, 4} and {5, 6}
// times {1, 2} give {11, 17}. The outer loop runs over columns, so each column is fetched once.
bool Vector::Prod(Matrix* m, Vector* x) {
  const char source[] = "Vector::Prod (Matrix *, Vector *)";
  if (!x || !m || x->Size() != m->GetCols()) {
    DeclareNumericError(source, kErrSizeMismatch);
    return false;
  }
  ULONG cols = m->GetCols(), rows = m->GetRows();
  std::vector<double> sums(rows, 0.0);
  MatrixColumn xs = x->Cells();
  for (ULONG j = 0; j < cols; ++j) {
    MatrixColumn c = m->Column(j);
    double w = xs[j];
    for (ULONG i = 0; i < rows; ++i) sums[i] += double(c[i]) * w;
  }
  if (!Resize(rows)) return false;
  bool clamped = false;
  for (ULONG i = 0; i < rows; ++i) Cells()[i] = clampProduct(sums[i], clamped);
  if (clamped) DeclareNumericError(source, kErrOverflow);
  return !clamped;
}

bool Vector::DivRange(float d, float tol, ULONG first, ULONG last) {
  // The divisor is tested before the first write, so a refusal leaves the cells as they were.
  if (std::fabs(d) <= tol) {
    DeclareNumericError("Vector :: Div (float, float)", kErrZeroDivisor);
    return false;
  }
  FixEndIndex(last);
  MatrixColumn x = Cells();
  // Unlike FixRange, a first of 0 means 1 here, and a first past the end divides nothing yet
  // returns true.
  for (ULONG k = first ? first - 1 : 0; k < last; ++k) x[k] = static_cast<float>(double(x[k]) / d);
  return true;
}

bool Vector::Div(float d, float tol) { return DivRange(d, tol, 1, 0); }

bool Vector::Div(Vector* b, float tol) {
  if (!b || b->Size() != Size()) return false;
  MatrixColumn x = Cells(), y = b->Cells();
  for (ULONG k = 0; k < Size(); ++k) {
    // A divisor within tol of zero ends the loop with the earlier cells already divided.
    if (std::fabs(y[k]) <= tol) {
      DeclareNumericError("Vector::Div (Vector *)", kErrZeroDivisor);
      return false;
    }
    x[k] = static_cast<float>(double(x[k]) / y[k]);
  }
  return true;
}

bool Vector::Div(Vector* a, Vector* b, float tol) {
  if (b == this && a != this) {
    Vector held(b);
    return CopyOperand(a, &held) && Div(&held, tol);
  }
  // CopyOperand cuts to the shorter length and Div wants equal lengths, so a may be longer than b
  // but not shorter: 5 by 3 divides three cells, 3 by 5 returns false.
  return CopyOperand(a, b) && Div(b, tol);
}

// Rounds toward zero: 2.7 becomes 2 and -2.7 becomes -2.
void Vector::Trunc() {
  MatrixColumn x = Cells();
  for (ULONG k = 0; k < Size(); ++k)
    if (x[k] != kMissingFloat) x[k] = std::trunc(x[k]);
}

// NaN needs its own test, because it fails the comparisons in matches and Replace cannot find it.
// The result tells whether a cell was changed.
bool Vector::ReplaceNAN(float v) {
  MatrixColumn x = Cells();
  bool any = false;
  for (ULONG k = 0; k < Size(); ++k)
    if (std::isnan(x[k])) {
      x[k] = v;
      any = true;
    }
  return any;
}

// Returns the number of cells changed, so 0 stands for a bad range as well as for no match.
ULONG Vector::Replace(float t, float v, ULONG kind, float tol, ULONG first, ULONG last) {
  if (!FixRange(first, last)) return 0;
  MatrixColumn x = Cells();
  ULONG count = 0;
  for (ULONG k = first - 1; k < last; ++k)
    if (matches(x[k], t, kind, tol)) {
      x[k] = v;
      ++count;
    }
  return count;
}
