/*
 * Fits a line from sums of deviations about the means: x 1..5 with y 3, 5, 7, 9, 11 gives sxx 10
 * and sxy 20, so slope 2 and intercept 7 - 2 * 3 = 1.
 */
#include "ondrel/numerics/regress_line.h"

#include <cmath>

#include "velmar/numerics/vector.h"

namespace ondrel {
namespace {

constexpr double kEpsilon = 1.1920928955078125e-7;

double mean(Vector& v, ULONG n) {
  double s = 0;
  for (ULONG i = 1; i <= n; ++i) s += v.Get(i);
  return s / n;
}

}  // namespace

bool RegressLine(Vector* x, Vector* y, float* slope, float* intercept) {
  if (!slope || !intercept) return false;
  *slope = 1;
  *intercept = 0;
  // The outputs already hold the fallback line for every failure from here on.
  if (!x || !y) return false;
  const ULONG n = x->Size();
  if (n == 0 || y->Size() < n) return false;
  const double mx = mean(*x, n), my = mean(*y, n);
  double sxx = 0, sxy = 0;
  for (ULONG i = 1; i <= n; ++i) {
    const double dx = x->Get(i) - mx;
    sxx += dx * dx;
    sxy += dx * (y->Get(i) - my);
  }
  // The negated form also rejects NaN sums.
  if (!(sxx > kEpsilon && std::fabs(sxy) > kEpsilon)) return false;
  *slope = static_cast<float>(sxy / sxx);
  *intercept = static_cast<float>(my - *slope * mx);
  return true;
}

}  // namespace ondrel
