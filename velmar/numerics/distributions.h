#pragma once
// Probabilities and critical values for model cut-offs (Q and F-ratio limits, class distances)
// and the factor-count tests. Arguments are floats where callers hold floats; the arithmetic is
// double throughout. No error is declared: a probability or quantile that cannot be formed comes
// back as -1, a critical value or normal quantile as 1e38.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

class Matrix;

// Nearest integer, halves away from zero; clamped to the LONG range, NaN gives 0.
VELMAR_API LONG Round(double x);
// True for NaNs, infinities and magnitudes of at least 2^1023 (the ten highest exponent bits set).
VELMAR_API bool IsNAN(double x);
// e^x for -200 <= x <= 200, else 0.
VELMAR_API double Exp_Check(double x);
// b^p, but 0 once b^1, b^2, ... b^floor(p) has fallen to a magnitude of 1e-20 or less.
VELMAR_API double Pow_Check(double b, double p);

// ln Gamma(x), six-term Lanczos approximation.
VELMAR_API double Gammln(double x);
// Regularised lower incomplete gamma P(a, x) by its series; -1 when x < 0 or no convergence.
VELMAR_API double Gser(float a, float x);
// Regularised upper incomplete gamma Q(a, x) by its continued fraction; -1 without convergence.
VELMAR_API double Gcf(float a, float x);
// P(a, x) by whichever of the two converges faster; -1 for x < 0, a <= 0 or a failed expansion.
VELMAR_API double Gammp(float a, float x);
// The x in [0, 100] with Gammp(a, x/2) = p (the chi-square quantile); -1 when none is found.
VELMAR_API float Gammi(float a, float p);

// Continued fraction of the incomplete beta function.
VELMAR_API double Betacf(float a, float b, float x);
// Regularised incomplete beta I_x(a, b); -1 for x outside [0, 1].
VELMAR_API double Betai(float a, float b, float x);
// Upper-tail probability of F with (v1, v2) degrees of freedom.
VELMAR_API double Fdist(float v1, float v2, float F);
// kind 1: P(chi2_v <= x); kind 2: the chi-square quantile for probability x; else -1.
VELMAR_API float Chi(float x, float v, float kind);
// Upper-tail probability of F by the exact series for integer degrees of freedom; -1 for F < 0
// or a zero degree of freedom.
VELMAR_API double FProb(float F, unsigned v1, unsigned v2);

// Critical value of Student's t for the two-sided confidence x (the (1 + x)/2 quantile);
// 1e38 for v = 0 or x outside (-1, 1).
VELMAR_API double Ttabl(unsigned v, float x);
// Critical value F with Fdist(v1, v2, F) = 1 - p; 1e38 for p outside (0, 1), a zero degree of
// freedom, or no convergence.
VELMAR_API double FTabl(unsigned v1, unsigned v2, float p);
// Normal quantile mu + sigma * sqrt(2) * erfinv(2p - 1); 1e38 where undefined.
VELMAR_API float NormInv(float p, float mu, float sigma);

// Modelling power of each variable of a class model with data X and residuals E (a factors, b
// further degrees of freedom used): out becomes 3 columns x (columns of X) rows holding
// 1 - sqrt(residual variance / data variance), the residual variance and the data variance. X is
// left untouched. False when E does not have X's columns or the store cannot be had.
VELMAR_API bool ModPower(Matrix& X, Matrix& E, unsigned char a, unsigned b, Matrix& out);
