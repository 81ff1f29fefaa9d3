/*
 * Turns exclusion bitmaps into lists of 1-based positions, one list per axis, which then pick the
 * cells copied into a new matrix.
 */
#include "qem/workspace/block_cut.h"

#include "qem/library/library_state.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/errors/no_memory.h"
#include "velmar/numerics/matrix.h"

CentralData* qemCentralTable() { return qemLibraryState().centralData; }

bool qemPositionIncluded(DataBitmap* bitmap, ULONG k) {
  if (!bitmap || k == 0) return true;
  ULONG at = k + bitmap->GetBaseIndex() - 1;
  return !bitmap->IsBit(at) || !bitmap->TestBit(at);
}

std::vector<ULONG> qemIncludedPositions(DataBitmap* bitmap, ULONG first, ULONG last) {
  std::vector<ULONG> kept;
  if (last >= first) kept.reserve(last - first + 1);
  // Positions start at 1, so k is 0 only when first is 0 or ++k wraps past the largest ULONG; the
  // second test ends the loop there.
  for (ULONG k = first; k <= last && k != 0; ++k)
    if (qemPositionIncluded(bitmap, k)) kept.push_back(k);
  return kept;
}

// Positions are not checked against the source's size, so callers must keep them in its range.
Matrix* qemCutMatrix(Matrix* source, const std::vector<ULONG>& cols, const std::vector<ULONG>& rows) {
  if (!source || cols.empty() || rows.empty()) return nullptr;
  ULONG nc = static_cast<ULONG>(cols.size()), nr = static_cast<ULONG>(rows.size());
  Matrix* out = new Matrix(nc, nr, false);
  if (NoMemoryFor(out, "qemCutMatrix")) return nullptr;
  if (out->GetCols() != nc || out->GetRows() != nr) {
    delete out;
    return nullptr;
  }
  for (ULONG j = 0; j < nc; ++j) {
    MatrixColumn from = source->Column(cols[j] - 1);
    MatrixColumn to = out->Column(j);
    for (ULONG i = 0; i < nr; ++i) to[i] = from[rows[i] - 1];
  }
  return out;
}
