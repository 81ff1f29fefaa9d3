#pragma once
// Representative subsets of the rows of a table for calibration design: Kennard-Stone (spread in
// distance) and leverage with orthogonalisation. Both answer a new vector of 1-based row indices
// in the order chosen, at most one per row.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

class Matrix;
class Vector;

// One row: the row nearest the column means. More: the ends of the most distant pair, lower
// index first, then each time the row farthest from its nearest chosen row.
VELMAR_API Vector* SelectKS(Matrix* X, unsigned n);
// Each time the row of largest leverage in the mean-centred data, whose direction is then removed
// from every row. The choice ends early when the remaining rows are zero (past the rank).
VELMAR_API Vector* SelectLEV(Matrix* X, unsigned n);
