#include "velmar/numerics/distributions.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "velmar/numerics/column_kernels.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

constexpr double kPi = 3.14159265359;
constexpr double kNoValue = 1e38;
constexpr double kEps = 3e-7;
constexpr int kMaxTerms = 100;
// Enough halvings or doublings to cross the whole double range, so a bracket that exists is found.
constexpr int kMaxSearchSteps = 2200;
constexpr double kSeriesLimit = 1e38;

// e^(a ln x - x - ln Gamma(a)), the factor shared by both incomplete gamma expansions.
double GammaPrefactor(double a, double x) { return Exp_Check(a * std::log(x) - x - Gammln(a)); }

// Upper-tail normal quantile for a tail q in (0, 0.5], rational approximation good to 4.5e-4.
double NormalTailQuantile(double q) {
  const double t = std::sqrt(std::log(1.0 / (q * q)));
  return t - (2.515517 + 0.802853 * t + 0.010328 * t * t) /
                 (1.0 + 1.432788 * t + 0.189269 * t * t + 0.001308 * t * t * t);
}

// Cornish-Fisher expansion of the t quantile around the normal quantile z.
double CornishFisher(double z, double v) {
  const double z2 = z * z, z3 = z2 * z, z5 = z3 * z2, z7 = z5 * z2, z9 = z7 * z2;
  return z + (z3 + z) / (4.0 * v) + (5.0 * z5 + 16.0 * z3 + 3.0 * z) / (96.0 * v * v) +
         (3.0 * z7 + 19.0 * z5 + 17.0 * z3 - 15.0 * z) / (384.0 * v * v * v) +
         (79.0 * z9 + 776.0 * z7 + 1482.0 * z5 - 1920.0 * z3 - 945.0 * z) / (92160.0 * v * v * v * v);
}

// 1 + sum over k = 1 .. (n-2)/2 of e_k y^k, e_k = e_{k-1} (2k + m - 2) / (2k): the finite series of
// the F tail when one degree of freedom is even.
double EvenSeries(double y, unsigned n, unsigned m) {
  double sum = 1.0, term = 1.0;
  for (double k = 1.0; 2.0 * k + 2.0 <= n; k += 1.0) {
    term *= (2.0 * k + m - 2.0) / (2.0 * k) * y;
    sum += term;
    if (term > kSeriesLimit || sum > kSeriesLimit) break;
  }
  return sum;
}

// A(t | v2): the two-sided t probability for odd v2, in terms of theta.
double OddT(double theta, unsigned v2) {
  if (v2 == 1) return 2.0 * theta / kPi;
  const double c = std::cos(theta), c2 = c * c;
  double sum = c, term = c;
  for (double i = 3.0; i + 2.0 <= v2; i += 2.0) {
    term *= c2 * (i - 1.0) / i;
    sum += term;
    if (term > kSeriesLimit || sum > kSeriesLimit) break;
  }
  return 2.0 / kPi * (theta + std::sin(theta) * sum);
}

// Upper F tail when both degrees of freedom are odd: 1 - A(t | v2) + beta(v1, v2).
double BothOddTail(double F, unsigned v1, unsigned v2) {
  const double theta = std::atan(std::sqrt(v1 * F / v2));
  const double a = OddT(theta, v2);
  if (v1 == 1) return 1.0 - a;
  const double s = std::sin(theta), s2 = s * s;
  double sum = 1.0, term = 1.0;
  for (double i = 2.0; i + 3.0 <= v1; i += 2.0) {
    term *= s2 * (v2 + i - 1.0) / (i + 1.0);
    sum += term;
    if (term > kSeriesLimit || sum > kSeriesLimit) break;
  }
  // The gamma ratio by logarithms holds for every v2, v2 = 1 included, and cannot overflow.
  const double g = 2.0 / std::sqrt(kPi) * std::exp(Gammln((v2 + 1.0) / 2.0) - Gammln(v2 / 2.0));
  return 1.0 - a + sum * std::pow(std::cos(theta), v2) * s * g;
}

// Start value of the F quantile for an upper tail alpha, both degrees of freedom at least 2.
double FStart(double d1, double d2, double alpha) {
  const double z = NormalTailQuantile(alpha);
  const double u = 1.0 / (d1 - 1.0), w = 1.0 / (d2 - 1.0);
  const double h = 2.0 / (u + w), lambda = (z * z - 3.0) / 6.0;
  const double shift = (w - u) * (lambda + 0.8333333333333334 - 0.6666666666666666 / h);
  const double f = Exp_Check(2.0 * (z * std::sqrt(h + lambda) / h - shift));
  // Exp_Check answers 0 far out; doubling from 0 would never move.
  return f > 0.0 ? f : 1.0;
}

// The F with Fdist(d1, d2, F) = alpha, by bracketing from a start value and bisecting.
double FQuantile(double d1, double d2, double alpha) {
  auto tail = [&](double f) {
    return Fdist(static_cast<float>(d1), static_cast<float>(d2), static_cast<float>(f));
  };
  double F = FStart(d1, d2, alpha);
  const double p0 = tail(F);
  if (p0 == alpha) return F;
  double lo = F, hi = F;
  bool bracketed = false;
  for (int i = 0; i < kMaxSearchSteps && !bracketed; ++i) {
    if (p0 < alpha) {
      hi = lo;
      lo /= 2.0;
      bracketed = tail(lo) >= alpha;
    } else {
      lo = hi;
      hi *= 2.0;
      bracketed = tail(hi) <= alpha;
    }
  }
  if (!bracketed) return kNoValue;
  for (int i = 0; i < kMaxSearchSteps; ++i) {
    F = (lo + hi) / 2.0;
    const double d = tail(F) - alpha;
    if (std::fabs(d) <= 1e-4) return F;
    (d > 0.0 ? lo : hi) = F;
  }
  return kNoValue;
}

}  // namespace

LONG Round(double x) {
  if (std::isnan(x)) return 0;
  const double f = std::floor(x);
  const double frac = x - f;
  const double r = (x >= 0.0 ? frac >= 0.5 : frac > 0.5) ? f + 1.0 : f;
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<LONG>(r);
}

bool IsNAN(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return ((bits >> 53) & 0x3FF) == 0x3FF;
}

double Exp_Check(double x) { return (x >= -200.0 && x <= 200.0) ? std::exp(x) : 0.0; }

double Pow_Check(double b, double p) {
  // The running product b, b^2, ... shrinks monotonically only when |b| < 1, so its last power
  // decides whether it ever fell to 1e-20.
  if (p >= 1.0 && std::fabs(std::pow(b, std::floor(p))) <= 1e-20) return 0.0;
  return std::pow(b, p);
}

double Gammln(double x) {
  static const double c[6] = {76.18009173,  -86.50532033,  24.01409822,
                              -1.231739516, 0.00120858003, -5.36382e-06};
  double y = x - 1.0;
  double t = y + 5.5;
  t -= (y + 0.5) * std::log(t);
  double s = 1.0;
  for (double cj : c) {
    y += 1.0;
    s += cj / y;
  }
  return std::log(2.50662827465 * s) - t;
}

double Gser(float a, float x) {
  if (x < 0.0f) return -1.0;
  if (x == 0.0f) return 0.0;
  double ap = a, del = 1.0 / a, sum = del;
  for (int n = 0; n < kMaxTerms; ++n) {
    ap += 1.0;
    del *= x / ap;
    sum += del;
    if (std::fabs(del) < std::fabs(sum) * kEps) return sum * GammaPrefactor(a, x);
  }
  return -1.0;
}

double Gcf(float a, float x) {
  double gold = 0.0, a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0, fac = 1.0;
  for (int n = 1; n <= kMaxTerms; ++n) {
    const double an = n, ana = an - a;
    a0 = (a1 + a0 * ana) * fac;
    b0 = (b1 + b0 * ana) * fac;
    const double anf = an * fac;
    a1 = x * a0 + anf * a1;
    b1 = x * b0 + anf * b1;
    if (a1 != 0.0) {
      fac = 1.0 / a1;
      const double g = b1 * fac;
      if (std::fabs((g - gold) / g) < kEps) return g * GammaPrefactor(a, x);
      gold = g;
    }
  }
  return -1.0;
}

double Gammp(float a, float x) {
  if (x < 0.0f || a <= 0.0f) return -1.0;
  if (x < a + 1.0) return Gser(a, x);
  const double q = Gcf(a, x);
  return q < 0.0 ? -1.0 : 1.0 - q;
}

float Gammi(float a, float p) {
  if (!(p >= 0.0f && p <= 1.0f)) return -1.0f;
  double lo = 0.0, hi = 100.0, flo = -p;
  for (int i = 0; i < 29; ++i) {
    const double x = (lo + hi) / 2.0;
    const double g = Gammp(a, static_cast<float>(x / 2.0));
    if (g < 0.0) return -1.0f;
    const double f = g - p;
    if (f * flo > 0.0) {
      lo = x;
      flo = f;
    } else {
      hi = x;
    }
    if (hi - lo <= 1e-4 && std::fabs(f) <= 1e-4) return static_cast<float>(x);
  }
  return -1.0f;
}

double Betacf(float a, float b, float x) {
  const double qab = static_cast<double>(a) + b, qap = a + 1.0, qam = a - 1.0;
  double bz = 1.0 - qab * x / qap, am = 1.0, bm = 1.0, az = 1.0;
  for (int m = 1; m <= kMaxTerms; ++m) {
    const double em = m, tem = 2.0 * m;
    double d = em * (b - em) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am, bp = bz + d * bm;
    d = -(a + em) * (qab + em) * x / ((a + tem) * (qap + tem));
    const double app = ap + d * az, bpp = bp + d * bz;
    const double aold = az;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < kEps * std::fabs(az)) break;
  }
  return az;
}

double Betai(float a, float b, float x) {
  if (x < 0.0f || x > 1.0f) return -1.0;
  const double bt = (x == 0.0f || x == 1.0f)
                        ? 0.0
                        : Exp_Check(Gammln(static_cast<double>(a) + b) - Gammln(a) - Gammln(b) +
                                    a * std::log(x) + b * std::log(1.0 - x));
  if (x < (a + 1.0) / (static_cast<double>(a) + b + 2.0)) return bt * Betacf(a, b, x) / a;
  return 1.0 - bt * Betacf(b, a, static_cast<float>(1.0 - x)) / b;
}

double Fdist(float v1, float v2, float F) {
  if (v2 / 2.0 < 0.0) return 1.0;
  return Betai(v2 / 2.0f, v1 / 2.0f, static_cast<float>(v2 / (v2 + static_cast<double>(v1) * F)));
}

float Chi(float x, float v, float kind) {
  if (kind == 1.0f) return static_cast<float>(Gammp(v / 2.0f, x / 2.0f));
  if (kind == 2.0f) return Gammi(v / 2.0f, x);
  return -1.0f;
}

double FProb(float F, unsigned v1, unsigned v2) {
  if (F < 0.0f || v1 == 0 || v2 == 0) return -1.0;
  if (v1 % 2 == 1 && v2 % 2 == 1) return BothOddTail(F, v1, v2);
  const double x = v2 / (static_cast<double>(v1) * F + v2);
  if (v1 % 2 == 1) return 1.0 - Pow_Check(1.0 - x, v1 / 2.0) * EvenSeries(x, v2, v1);
  return Pow_Check(x, v2 / 2.0) * EvenSeries(1.0 - x, v1, v2);
}

double Ttabl(unsigned v, float x) {
  if (v == 0 || !(x > -1.0f && x < 1.0f)) return kNoValue;
  double q = (1.0 - x) / 2.0;
  double sign = 1.0;
  if (q > 0.5) {
    q = 1.0 - q;
    sign = -1.0;
  }
  // The expansion is poor for one and two degrees of freedom, where the quantile has a closed form.
  if (v == 1) return sign * std::tan(kPi * (0.5 - q));
  if (v == 2) return sign * (1.0 - 2.0 * q) / std::sqrt(2.0 * q * (1.0 - q));
  return sign * CornishFisher(NormalTailQuantile(q), v);
}

double FTabl(unsigned v1, unsigned v2, float p) {
  // A probability outside (0, 1) or a zero degree of freedom has no quantile; the search would
  // otherwise run without end.
  if (v1 == 0 || v2 == 0 || !(p > 0.0f && p < 1.0f)) return kNoValue;
  if (v1 == 1) {
    const double t = Ttabl(v2, p);
    return t * t;
  }
  if (v2 == 1) {
    const double t = Ttabl(v1, 1.0f - p);
    return 1.0 / (t * t);
  }
  const bool swap = v2 < v1;
  const double F = swap ? FQuantile(v2, v1, p) : FQuantile(v1, v2, 1.0 - p);
  if (F == kNoValue) return kNoValue;
  return swap ? 1.0 / F : F;
}

float NormInv(float p, float mu, float sigma) {
  if (!(p >= 0.0f && p <= 1.0f)) return static_cast<float>(kNoValue);
  const double y = 2.0 * p - 1.0;
  const double l = std::log(1.0 - y * y);
  const double c = l / 0.147;
  const double b = l / 2.0 + 4.330746750799588;
  if (c > b * b) return static_cast<float>(kNoValue);
  const double e = std::sqrt(b * b - c);
  if (b > e) return static_cast<float>(kNoValue);
  const double r = std::sqrt(e - b);
  if (r >= kNoValue) return static_cast<float>(kNoValue);
  const double erfinv = y < 0.0 ? -r : r;
  return static_cast<float>(sigma * std::sqrt(2.0) * erfinv + mu);
}

bool ModPower(Matrix& X, Matrix& E, unsigned char a, unsigned b, Matrix& out) {
  const ULONG n = X.GetCols();
  if (E.GetCols() != n || !out.Resize(3, n)) return false;
  // Signed, so that more factors than rows cannot wrap to a huge divisor.
  const int64_t rows = X.GetRows();
  const double residualDf = static_cast<double>(std::max<int64_t>(rows - a - int64_t(b), 1));
  const double dataDf = static_cast<double>(std::max<int64_t>(rows - 1, 1));
  for (ULONG i = 0; i < n; ++i) {
    const double residual = column_kernels::SumOfSquares(E.Column(i), E.GetRows()) / residualDf;
    // The centred sum of squares straight from the cells: centring X in place and adding the
    // float means back would not restore every cell exactly.
    const double data = column_kernels::CentredSquares(X.Column(i), X.GetRows()) / dataDf;
    const float res = static_cast<float>(std::min(residual, kNoValue));
    const float dat = static_cast<float>(std::min(data, kNoValue));
    out.Set(2, i + 1, res);
    out.Set(3, i + 1, dat);
    out.Set(1, i + 1, res != 0 && dat != 0 ? static_cast<float>(1.0 - std::sqrt(double(res) / dat)) : 1.0f);
  }
  return true;
}
