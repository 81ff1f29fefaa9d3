/*
 * Derives one offset and one factor per matrix column from column statistics, then rewrites each
 * element as (value - offset) / factor. ScaleMatrixByColumns decides whether to compute the
 * vectors or take the caller's, and ApplyScalingVectors does the arithmetic in place. Computed
 * vectors stay with the caller, who can pass them in again to scale another matrix with the same
 * number of columns in the same way.
 */
#include "ondrel/numerics/column_scaling.h"

#include <cmath>

#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace ondrel {
namespace {

constexpr float kApplyTolerance = 1e-23f;

bool fill(Vector* v, ULONG n, float value) {
  if (!v->Resize(n)) return false;
  for (ULONG i = 1; i <= n; ++i) v->Set(i, value);
  return true;
}

bool fillOffsets(SCALING kind, Matrix* X, Vector* offsets) {
  const ULONG p = X->GetCols();
  switch (kind) {
    case SCALING_AUTOSCALE:
    case SCALING_MEAN_CENTER:
    case SCALING_PARETO:
      return X->ColMean(offsets);
    case SCALING_RANGE:
      return X->ColMins(offsets);
    default:
      return fill(offsets, p, 0);
  }
}

// Kinds that do not divide get factors of 1, so one formula serves them all.
bool fillFactors(SCALING kind, Matrix* X, Vector* factors) {
  switch (kind) {
    case SCALING_AUTOSCALE:
    case SCALING_VARIANCE:
      return X->ColStdDev(factors);
    case SCALING_PARETO:
      if (!X->ColStdDev(factors)) return false;
      // A column with a standard deviation of 4 is divided by 2.
      for (ULONG i = 1; i <= factors->Size(); ++i) factors->Set(i, std::sqrt(factors->Get(i)));
      return true;
    case SCALING_RANGE:
      return X->ColRanges(factors);
    default:
      return fill(factors, X->GetCols(), 1);
  }
}

ULONG zeroFactors(Vector& factors) {
  ULONG count = 0;
  for (ULONG i = 1; i <= factors.Size(); ++i)
    if (std::fabs(factors.Get(i)) <= kZeroTolerance) ++count;
  return count;
}

}  // namespace

bool ApplyScalingVectors(Matrix* X, Vector* offsets, Vector* factors) {
  if (!X || !offsets || !factors) return false;
  const ULONG p = X->GetCols(), n = X->GetRows();
  if (offsets->Size() < p || factors->Size() < p) return false;
  for (ULONG c = 1; c <= p; ++c) {
    const float offset = offsets->Get(c), factor = factors->Get(c);
    // Tested before the column is touched, so a column is either wholly scaled or left as it was.
    if (std::fabs(factor) <= kApplyTolerance) return false;
    for (ULONG r = 1; r <= n; ++r) X->Set(c, r, (X->Get(c, r) - offset) / factor);
  }
  return true;
}

bool ScaleMatrixByColumns(SCALING kind, Matrix* X, Vector* offsets, Vector* factors) {
  if (!X || !offsets || !factors) return false;
  const ULONG p = X->GetCols();
  // Both lengths must match; if only one does, both vectors are computed and overwritten.
  const bool given = offsets->Size() == p && factors->Size() == p;
  if (!given) {
    // Only computing needs a known kind, so given vectors skip this test.
    if (kind > SCALING_PARETO) return false;
    if (!fillOffsets(kind, X, offsets) || !fillFactors(kind, X, factors)) return false;
    // The vectors already hold zeros and ones here, so the caller gets a usable pair although X
    // needs no work.
    if (kind == SCALING_NONE) return true;
    const bool divides = kind != SCALING_MEAN_CENTER;
    // All factors are examined before the first division, since ApplyScalingVectors would meet a
    // zero only after scaling the columns ahead of it.
    if (ULONG zeros = divides ? zeroFactors(*factors) : 0) {
      err_Declare("MathLib: ScaleMatrixByColumns", ERR_ERROR, kErrZeroVariance, 2, ERR_PARAM_UNSIGNED,
                  static_cast<unsigned>(X->GetRows()), ERR_PARAM_UNSIGNED, static_cast<unsigned>(zeros));
      return false;
    }
  } else if (kind == SCALING_NONE) {
    return true;
  }
  return ApplyScalingVectors(X, offsets, factors);
}

bool ColScaleData(SCALING kind, Matrix* X, Vector* offsets, Vector* factors) {
  return ScaleMatrixByColumns(kind, X, offsets, factors);
}

}  // namespace ondrel
