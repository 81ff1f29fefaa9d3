#pragma once
// Correlation of two matrices of one shape with B shifted along the variable (column) axis.
#include "ondrel/ondrel_api.h"

class Matrix;
class Vector;

namespace ondrel {

// A new vector of 2L + 1 correlations, element L + l + 1 for lag l = -L, -L + step, ... <= L;
// lags the step skips stay 0. Unequal shapes, or a step below 1, declare 20000 and give null.
ONDREL_API Vector* MatrixCrossCorrelation(Matrix* A, Matrix* B, unsigned L, int step);

}  // namespace ondrel
