#pragma once
// Squared Mahalanobis distances (x - m) C^-1 (x - m)^T, one per sample (row). The data matrices
// end as they were given; a covariance that cannot be inverted fails (false, null) after the
// inversion's own declaration.
#include "ondrel/ondrel_api.h"

class Matrix;
class Vector;

namespace ondrel {

// To the data's own mean under its own covariance (over n - 1); d gets one value per row.
ONDREL_API bool Mdist1(Matrix* X, Vector* d);
// Every test row to the reference mean under the reference covariance.
ONDREL_API bool Mdist2(Matrix* R, Matrix* T, Vector* d);
// Under the given covariance, which holds its inverse afterwards. A mean of another length than
// X's column count receives X's own means. A new one-column matrix, or null.
ONDREL_API Matrix* Mdist3(Vector* m, Matrix* X, Matrix* C);

}  // namespace ondrel
