#pragma once
// Stepwise variable selection by class separation: Fisher weights or variance weights, the data
// orthogonalised against every chosen variable.
#include "ondrel/ondrel_api.h"
#include "platform/kernel/types.h"

class Matrix;
class Vector;

namespace ondrel {

// Up to a variable numbers in selection order; X is deflated in place. The step whose deflation
// leaves less than 1e-6 of the starting range ends the selection and keeps its variable. Data
// without range declare 10177. kind: non-zero variance weights, 0 Fisher weights.
ONDREL_API Vector* SelectFeatureWeight(Matrix* X, Vector* classes, unsigned a, int kind);
// The variable of the largest weight (the first on a tie), 0 on failure. Fewer than 2 classes,
// or a class of fewer than 2 samples, declare 20025 with the routine's name as the source.
ONDREL_API ULONG FisherWeightMaxIdx(Matrix* X, Vector* classes);
ONDREL_API ULONG VarianceWeightMaxIdx(Matrix* X, Vector* classes);

}  // namespace ondrel
