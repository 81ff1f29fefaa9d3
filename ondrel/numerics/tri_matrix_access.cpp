/*
 * Fills the strict lower triangle with distances between matrix rows and exposes the row storage
 * as a plain pointer table.
 */
#include "ondrel/numerics/tri_matrix_access.h"

#include <Eigen/Core>
#include <cstdlib>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"

namespace ondrel {

bool TriMatrix::FastDistance(Matrix& X) {
  // One transpose, so that every distance runs over two contiguous samples.
  const Eigen::MatrixXf samples = matrix_eigen::View(X).transpose();
  const ULONG n = X.GetRows();
  if (!Resize(n)) return false;
  // Starts at 2 because row 1 has no j below it; with fewer than two rows nothing is computed.
  for (ULONG i = 2; i <= n; ++i) {
    SVector* row = (*this)[i];
    for (ULONG j = 1; j < i; ++j)
      (*row)[static_cast<INT>(j)] = (samples.col(i - 1) - samples.col(j - 1)).norm();
  }
  return true;
}

bool TriMatrix::GetDataAddress(float*** table, ULONG* last) {
  if (!table || !last) return false;
  const ULONG rows = GetRowCount();
  *last = rows ? rows - 1 : 0;
  // Zeroed memory leaves null for row 1 and for rows without elements, and asking for at least one
  // entry keeps an empty matrix from requesting zero bytes.
  float** out = static_cast<float**>(std::calloc(rows ? rows : 1, sizeof(float*)));
  if (!out) return false;
  for (ULONG r = 2; r <= rows; ++r) {
    SVector* row = (*this)[r];
    // Points at the row's first element, so table[i - 1][j - 1] is element (i, j).
    if (row && row->Size()) out[r - 1] = &(*row)[row->GetBaseIndex()];
  }
  *table = out;
  return true;
}

// Must be free, to match the calloc; the rows' elements are not released.
void TriMatrix::KillDataAddress(float** table) { std::free(table); }

}  // namespace ondrel
