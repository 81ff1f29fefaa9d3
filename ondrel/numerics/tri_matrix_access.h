#pragma once
// This library's triangular distance table: the shared one with a fast distance fill and raw
// access to its rows.
#include "ondrel/ondrel_api.h"
#include "velmar/numerics/tri_matrix.h"

namespace ondrel {

class ONDREL_API TriMatrix : public ::TriMatrix {
 public:
  TriMatrix() {}

  // Element (i, j), j < i, is the Euclidean distance between rows i and j of X.
  bool FastDistance(Matrix& X);
  // table[i - 1] addresses the element data of row i (null for row 1); last = rows - 1. The
  // table is the caller's, to be given to KillDataAddress; the rows stay the matrix's.
  bool GetDataAddress(float*** table, ULONG* last);
  static void KillDataAddress(float** table);
};

}  // namespace ondrel
