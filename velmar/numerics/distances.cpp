/*
 * Fills a triangular table with the distances between matrix rows or with one half of a square
 * matrix, and searches it for its smallest entry. Table row i holds columns 1 to i - 1, so filling
 * and searching start at row 2.
 */
#include "velmar/numerics/distances.h"

#include <cmath>

#include "shared/n_vector_float.h"

double RowDistance(const Matrix& m, ULONG a, ULONG b) {
  double sum = 0;
  for (ULONG c = 0; c < m.GetCols(); ++c) {
    MatrixColumn col = m.Column(c);
    // The arguments are 1-based, the column cells 0-based.
    float d = col[a - 1] - col[b - 1];
    sum += static_cast<double>(d) * d;
  }
  return std::sqrt(sum);
}

bool TriMatrix::Distance(Matrix& m) {
  ULONG n = m.GetRows();
  if (!Resize(n)) return false;
  for (ULONG i = 2; i <= n; ++i) {
    SVector& row = *(*this)[i];
    for (ULONG j = 1; j < i; ++j) row[static_cast<INT>(j)] = static_cast<float>(RowDistance(m, i, j));
  }
  return true;
}

bool TriMatrix::MakeTriFromSquare(Matrix& m) {
  ULONG n = m.GetRows();
  if (!Resize(n)) return false;
  for (ULONG i = 2; i <= n; ++i) {
    SVector& row = *(*this)[i];
    for (ULONG j = 1; j < i; ++j) row[static_cast<INT>(j)] = m.Get(i, j);
  }
  return true;
}

// Negative entries are skipped. If no entry qualifies, i and j keep the caller's values and
// kMissingFloat is returned.
float TriMatrix::MinDistance(ULONG& i, ULONG& j) {
  float best = kMissingFloat;
  for (ULONG r = 2; r <= GetRowCount(); ++r) {
    SVector* row = (*this)[r];
    if (!row || !row->isValid()) continue;
    for (ULONG c = 1; c <= row->Size(); ++c) {
      float v = (*row)[static_cast<INT>(c)];
      // <= so that the last of equal smallest values is the one reported.
      if (v >= 0 && v <= best) {
        best = v;
        i = r;
        j = c;
      }
    }
  }
  return best;
}
