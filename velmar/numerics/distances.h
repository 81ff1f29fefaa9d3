#pragma once
// Distances between the rows of a matrix: the float differences squared and summed in double,
// then the square root. The distance tables themselves are TriMatrix (tri_matrix.h).
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/tri_matrix.h"

// Rows a and b (1-based) of m over all its columns.
VELMAR_API double RowDistance(const Matrix& m, ULONG a, ULONG b);
