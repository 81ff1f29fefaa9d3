// The later revision's members of the triangular distance table: the fast distance fill and raw
// access to the rows.
#include <Eigen/Core>
#include <cstdlib>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/matrix_eigen.h"
#include "velmar/numerics/tri_matrix.h"

bool TriMatrix::FastDistance(Matrix& X) {
  // One transpose, so that every distance runs over two contiguous samples.
  const Eigen::MatrixXf samples = matrix_eigen::View(X).transpose();
  const ULONG n = X.GetRows();
  if (!Resize(n)) return false;
  for (ULONG i = 2; i <= n; ++i) {
    SVector* row = (*this)[i];
    for (ULONG j = 1; j < i; ++j)
      (*row)[static_cast<INT>(j)] = (samples.col(i - 1) - samples.col(j - 1)).norm();
  }
  return true;
}

bool STriMatrix::GetDataAddress(float*** table, ULONG* last) {
  if (!table || !last) return false;
  const ULONG rows = GetRowCount();
  float** out = static_cast<float**>(std::calloc(rows ? rows : 1, sizeof(float*)));
  if (!out) return false;
  *last = rows ? rows - 1 : 0;
  for (ULONG r = 2; r <= rows; ++r) {
    SVector* row = (*this)[r];
    if (row && row->Size()) out[r - 1] = &(*row)[row->GetBaseIndex()];
  }
  *table = out;
  return true;
}

void STriMatrix::KillDataAddress(float** table) { std::free(table); }
