/*
 * Shifts and scales columns in place and undoes it again, using the column kernels: Affine
 * subtracts an offset and divides by a factor, InverseAffine multiplies and adds back. In the
 * forward scalings a parameter vector whose size equals the column count is taken as input; one of
 * another size is resized and filled with the computed values. The inverses need those same
 * vectors, so the caller has to keep them between the two calls.
 */
#include <cmath>

#include "velmar/numerics/column_kernels.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace ck = column_kernels;

namespace {

const char kColAddSource[] = "Matrix::ColAdd (float, unsigned long, unsigned long, unsigned long)";
const char kRngScaleSource[] = "Matrix::ColRngScale (Vector * pOffset, Vector * pFactor)";

// A deviation within the zero tolerance divides (or multiplies) as the tolerance itself.
double deviation(float sd) { return std::fabs(sd) <= kZeroTolerance ? kZeroTolerance : sd; }

}  // namespace

bool Matrix::ColAdd(float v, ULONG c, ULONG first, ULONG last) {
  if (!CheckColumnRows(c, first, last, kColAddSource, kColAddSource)) return false;
  // The check receives last by reference, so the range is evaluated only after it. Rows 3 to 7
  // give 5 cells starting at 0-based row 2. The comparison keeps the unsigned count from wrapping
  // when last is below first.
  if (last >= first) ck::InverseAffine(Column(c - 1).From(first - 1), last - first + 1, v, 1.0);
  return true;
}

bool Matrix::ColAdd(Vector* v, ULONG first, ULONG last) {
  // A vector shorter than the columns would leave the values for the last ones undefined.
  if (!v || v->Size() < GetCols()) {
    DeclareNumericError(kColAddSource, kErrIndex);
    return false;
  }
  for (ULONG i = 1; i <= v->Size(); ++i)
    if (!ColAdd(v->Get(i), i, first, last)) return false;
  return true;
}

bool Matrix::ColMeanCenter(Vector* means, Matrix* src) {
  if (src && src != this && !Copy(src)) return false;
  ULONG cols = GetCols(), rows = GetRows();
  // A vector that already has the right size is never recomputed, so stale values in it would be
  // used as the means.
  bool given = means && means->Size() == cols;
  if (!given && means && !means->Resize(cols)) return false;
  for (ULONG i = 0; i < cols; ++i) {
    // The mean is rounded to float first so that adding back the stored means undoes it.
    float mean = given ? means->Get(i + 1) : static_cast<float>(rows ? ck::Sum(Column(i), rows) / rows : 0.0);
    if (means && !given) means->Set(i + 1, mean);
    ck::Affine(Column(i), rows, mean, 1.0);
  }
  return true;
}

bool Matrix::InvColMeanCenter(Vector* means) { return ColAdd(means, 1, 0); }

bool Matrix::ColRngScale(Vector* offset, Vector* factor) {
  ULONG cols = GetCols(), rows = GetRows();
  if (cols == 0 || rows == 0) return false;
  Vector ownOffset(cols, 0), ownFactor(cols, 0);
  // Both flags are taken before the null pointers are replaced by the local vectors, so a missing
  // vector still counts as one to compute.
  bool computeOffset = !offset || offset->Size() != cols;
  bool computeFactor = !factor || factor->Size() != cols;
  if (!offset) offset = &ownOffset;
  if (!factor) factor = &ownFactor;
  if ((computeOffset && !offset->Resize(cols)) || (computeFactor && !factor->Resize(cols))) return false;
  for (ULONG i = 0; i < cols && (computeOffset || computeFactor); ++i) {
    float min = 0, max = 0;
    ck::MinMax(Column(i), rows, min, max);
    // The offset has to be set before the factor, which is measured from it. Cells 2, 4, 6 give
    // offset 2 and factor 4; with a given offset of 0 the factor becomes 6.
    if (computeOffset) offset->Set(i + 1, min);
    if (computeFactor) factor->Set(i + 1, static_cast<float>(double(max) - offset->Get(i + 1)));
  }
  for (ULONG i = 0; i < cols; ++i) {
    float f = factor->Get(i + 1);
    // A constant column ends the scaling here, with the columns before it already scaled.
    if (std::fabs(f) <= kFloatTolerance) {
      DeclareNumericError(kRngScaleSource, kErrConstantRange);
      return false;
    }
    ck::Affine(Column(i), rows, offset->Get(i + 1), f);
  }
  return true;
}

bool Matrix::ColRngScale(Matrix* src, Vector* offset, Vector* factor) {
  if (src && src != this && !Copy(src)) return false;
  return ColRngScale(offset, factor);
}

bool Matrix::InvColRngScale(Vector* offset, Vector* factor) {
  ULONG cols = GetCols();
  if (!offset || !factor || offset->Size() != cols || factor->Size() != cols) return false;
  for (ULONG i = 0; i < cols; ++i) {
    float f = factor->Get(i + 1);
    if (std::fabs(f) <= kFloatTolerance) {
      DeclareNumericError(kRngScaleSource, kErrConstantRange);
      return false;
    }
    // Reverses the forward example: 0.5 with factor 4 and offset 2 returns to 4.
    ck::InverseAffine(Column(i), GetRows(), offset->Get(i + 1), f);
  }
  return true;
}

bool Matrix::ColVarNorm(Vector* sd) {
  ULONG cols = GetCols();
  Vector own(cols, 0);
  if (!sd || sd->Size() != cols) {
    if (!sd) sd = &own;
    if (!ColStdDev(sd)) return false;
  }
  // The offset is 0, so the column is divided but not centered: 2 and 6 with deviation 2 become 1
  // and 3.
  for (ULONG i = 0; i < cols; ++i) ck::Affine(Column(i), GetRows(), 0.0, deviation(sd->Get(i + 1)));
  return true;
}

bool Matrix::InvColVarNorm(Vector* sd) {
  if (!sd || sd->Size() != GetCols()) return false;
  // Uses the same floor as the forward step, so a deviation of 0 multiplies by the tolerance it
  // was divided by.
  for (ULONG i = 0; i < GetCols(); ++i) ck::InverseAffine(Column(i), GetRows(), 0.0, deviation(sd->Get(i + 1)));
  return true;
}

bool Matrix::ColNorm2() {
  bool ok = true;
  // The call stands left of the && so that later columns are still normalized after one has
  // failed.
  for (ULONG i = 1; i <= GetCols(); ++i) ok = Vector(this, i).Norm2() && ok;
  return ok;
}

bool Matrix::TotalRangeScale() {
  float min, max;
  if (!RangeNoMT(&min, &max)) return false;
  // One range serves all columns, which keeps their relative sizes: with minimum 2 and maximum 10
  // a cell of 4 becomes 0.25. A range within the tolerance returns false before any cell is
  // changed.
  double range = double(max) - min;
  if (std::fabs(range) <= kFloatTolerance) return false;
  float* v = reinterpret_cast<float*>(store_->m_pData);
  // Empty cells stay empty: scaled, they would leave the float range.
  for (ULONG i = 0; i < store_->NumElements(); ++i)
    if (v[i] != kMissingFloat) v[i] = static_cast<float>((v[i] - double(min)) / range);
  return true;
}
