#pragma once
// How many factors a model keeps: Malinowski's indicator function with the reduced-eigenvalue
// F test, an F test of prediction errors against the smallest, and the stability of the
// correlation eigenvectors under bootstrap resampling of the rows. Degree-of-freedom arithmetic
// is signed, so small or one-dimensional data never wraps around.
#include <cstdint>

#include "velmar/numerics/model_statistics.h"

class Matrix;
class Vector;

// 1 when mean-centring (kinds 1, 2 and 5) costs a rank because the samples are the smaller
// dimension, else 0.
VELMAR_API unsigned CompsReduce(SCALING s, unsigned rows, unsigned cols);
// The optimal factor count (at least 1) from descending eigenvalues; total -1 means their sum.
VELMAR_API unsigned MalTest(unsigned rows, unsigned cols, SCALING s, double total, Vector& ev, bool combine);
// The smallest factor count whose error is not significantly above the smallest error at level
// alpha; never above the index of that smallest error (0 for no errors).
VELMAR_API unsigned OptFact(unsigned rows, unsigned cols, SCALING s, Vector& err, float alpha);
// The number of significant factors from B resamples; -1 on failure, and for data with a
// single sample, which offers no second row to draw.
VELMAR_API int OptimalFacBootstrap(Matrix* X, unsigned B);
// Restarts the generator the resampling draws from, so a count can be reproduced.
VELMAR_API void SeedFactorBootstrap(uint32_t seed);
