#pragma once
// What every factor model asks of the numerics around its decomposition: column preprocessing
// by kind and its inverse, prediction errors and correlations, residual and reconstructed tables
// from scores and loadings, scores of new data, the relative standard deviation, the variance
// tables, the correlation matrix and the class tables. Tables hold samples in rows and variables
// in columns; scores T and loadings P hold one factor per column. Errors are declared.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

class Matrix;
class Vector;

// Preprocessing kind. None and Pareto are left to the callers by these functions.
enum SCALING : uint32_t {
  SCALING_NONE = 0,
  SCALING_AUTOSCALE = 1,
  SCALING_MEAN_CENTER = 2,
  SCALING_RANGE = 3,
  SCALING_VARIANCE = 4,
  SCALING_PARETO = 5,
};

// Divisor of the prediction error: the residual degrees of freedom or the element count.
enum VALTYPE : uint32_t { VALTYPE_DEGREES_OF_FREEDOM = 0, VALTYPE_COUNT = 1 };

constexpr ULONG kErrAllColumnsConstant = 10186;

// Scales X in place; offset and factor receive the column values, or supply them when they
// already have one value per column. A zero-variance column declares 10176 (rows, count).
VELMAR_API bool ColScaleData(SCALING s, Matrix* X, Vector* offset, Vector* factor);
VELMAR_API bool ColUnscaleData(SCALING s, Matrix* X, Vector* offset, Vector* factor);

// Standard error of prediction and the prediction sum of squares of k factors. False, with both
// left as they were, when the vectors differ in size or are empty.
VELMAR_API bool SEP(Vector& y, Vector& yhat, VALTYPE kind, float* err, float* press, unsigned k, SCALING s);
// Pearson's r; 0 for one element or an empty pair. False when the sizes differ.
VELMAR_API bool GetCorrCoeff(Vector& a, Vector& b, float* r);

// E = X - T P^T over the first k factors; false when the shapes do not fit.
VELMAR_API bool GetResiduals(Matrix* E, Matrix* X, Matrix* P, Matrix* T, unsigned k);
// Xr = T P^T over the first k factors.
VELMAR_API bool GetXReconstructed(Matrix* Xr, Matrix* P, Matrix* T, unsigned k);
// D = B - A; false when the shapes differ.
VELMAR_API bool GetXReconstructed(Matrix* D, Matrix* A, Matrix* B);
// A new matrix X V over the first k columns of V (0 or all of them: V whole); null on failure.
VELMAR_API Matrix* GetTestScores(Matrix* X, Matrix* V, unsigned k);

// sqrt((total - explained) / (n (m - k))); 0 when nothing is left unexplained, 1e38 when the
// degrees of freedom or the remainder are not positive.
VELMAR_API float ComputeModelRSD(unsigned n, unsigned m, unsigned k, float total, float explained);
// V holds the variances in column 1 and gains the percent (2) and cumulative percent (3) columns;
// total -1 means the sum of column 1.
VELMAR_API bool CalcVarPerCum(Matrix* V, double total);
VELMAR_API Matrix* GenCorrelationMatrix(Matrix* X);

// The distinct class values ascending (column 1) with their counts (column 2).
VELMAR_API Matrix* GetSlvClassInfo(Vector* cv);
// For each value, the 1-based row of its class in the class table of classes, or 0.
VELMAR_API Vector* XlateClassNameToClassInx(Vector* classes, Vector* values, int flag);
