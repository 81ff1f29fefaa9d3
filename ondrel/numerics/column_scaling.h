#pragma once
// Column scaling: offsets are subtracted, then factors divide. Offsets and factors are in-out:
// vectors as long as the matrix has columns are used as given, whatever the kind.
#include "ondrel/ondrel_api.h"
#include "velmar/numerics/model_statistics.h"

class Matrix;
class Vector;

namespace ondrel {

// A factor within 1e-23 of 0 stops with false; the columns before it stay scaled.
ONDREL_API bool ApplyScalingVectors(Matrix* X, Vector* offsets, Vector* factors);
// Kinds 0 none, 1 autoscale, 2 mean-centre, 3 range, 4 variance, 5 mean-centre and divide by the
// square root of the standard deviation. A computed factor at 0 declares 10176 with the row count
// and the number of such factors, and leaves X unscaled.
ONDREL_API bool ScaleMatrixByColumns(SCALING kind, Matrix* X, Vector* offsets, Vector* factors);
// This library's column scaling goes through ScaleMatrixByColumns.
ONDREL_API bool ColScaleData(SCALING kind, Matrix* X, Vector* offsets, Vector* factors);

}  // namespace ondrel
