#pragma once
// The least-squares line through (x, y); sums are accumulated in double.
#include "ondrel/ondrel_api.h"

class Vector;

namespace ondrel {

// The length of x governs and y must be as long. A constant x, or x and y uncorrelated, fits no
// line: slope 1, intercept 0, false.
ONDREL_API bool RegressLine(Vector* x, Vector* y, float* slope, float* intercept);

}  // namespace ondrel
