/*
 * Estimates how many factors of a model are worth keeping, in three separate ways. MalTest works
 * on eigenvalues and OptFact on one error per factor count; both lean on F probabilities and on
 * CompsReduce for the degree of freedom lost to centring. OptimalFacBootstrap compares the
 * loadings of resampled correlation matrices with those of the full data, drawing from a generator
 * that SeedFactorBootstrap can reset.
 */
#include "velmar/numerics/factor_tests.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "velmar/numerics/distributions.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/svd.h"
#include "velmar/numerics/vector.h"

namespace {

using Count = int64_t;

constexpr float kFloatMax = 1e38f;

// An F statistic as the distributions take it: a float, never above the float ceiling.
float asStatistic(double F) { return static_cast<float>(std::min<double>(F, kFloatMax)); }

std::mt19937& bootstrapGenerator() {
  // The state lives on between calls, so a second bootstrap continues the sequence of the first
  // unless it is seeded again.
  static std::mt19937 generator;
  return generator;
}

double sumOf(Vector& v) {
  double s = 0;
  for (ULONG i = 1; i <= v.Size(); ++i) s += v.Get(i);
  return s;
}

// Every row j of W becomes a row of source drawn at random, never the one drawn just before.
void resample(Matrix& W, Matrix& source) {
  const ULONG n = W.GetRows(), p = W.GetCols();
  // Holds the drawn row plus one, so 0 means none yet and the first draw is always accepted.
  ULONG previous = 0;
  for (ULONG j = 0; j < n; ++j) {
    ULONG r;
    do {
      r = bootstrapGenerator()() % n;
    } while (r + 1 == previous);
    previous = r + 1;
    for (ULONG c = 0; c < p; ++c) W.Column(c)[j] = source.Column(c)[r];
  }
}

std::vector<double> diagonal(Matrix* m) {
  std::vector<double> d;
  for (ULONG i = 1; i <= m->GetCols() && i <= m->GetRows(); ++i) d.push_back(m->Get(i, i));
  return d;
}

// For each bootstrap vector j (its columns past the rank g taken as zero), the squared share of
// it lying in the span of the first j reference vectors, added to acc.
void addShares(Matrix* V, Matrix* Vb, ULONG g, std::vector<double>& acc) {
  // The size of acc serves both as the number of vectors and as their length. Squaring each dot
  // product makes the arbitrary sign of a singular vector irrelevant.
  const ULONG p = static_cast<ULONG>(acc.size());
  for (ULONG j = 0; j < p && j < g; ++j) {
    MatrixColumn b = Vb->Column(j);
    double share = 0;
    for (ULONG k = 0; k <= j; ++k) {
      MatrixColumn a = V->Column(k);
      double dot = 0;
      for (ULONG r = 0; r < p; ++r) dot += static_cast<double>(a[r]) * b[r];
      const float m = static_cast<float>(dot);
      share += static_cast<float>(m * m);
    }
    acc[j] += share;
  }
}

// The count of factors whose eigenvalue, weighted by its stability, stands out from the mean.
int significantFactors(const std::vector<double>& lambda, std::vector<double> acc, unsigned B) {
  const size_t p = acc.size();
  if (p < 2) return 0;
  // The last vector is measured against the full set of reference vectors, so its share says
  // nothing about stability; zeroing it keeps that factor from being counted.
  acc[p - 1] = 0;
  std::vector<double> e(p), v(p);
  for (size_t i = 0; i < p; ++i) {
    // With B = 100 and acc = 90, q is 10 and d is 3, so e is a quarter of the eigenvalue and v
    // three quarters. A fully stable factor would make q 0, hence the floor.
    float q = std::fabs(static_cast<float>(B) - static_cast<float>(acc[i]));
    if (q <= kFloatTolerance) q = kZeroTolerance;
    const double d = std::sqrt(acc[i] / q);
    e[i] = lambda[i] / (d + 1);
    v[i] = d * e[i];
  }
  double mean = 0;
  // The last e is left out, since its zeroed acc would put in the whole eigenvalue.
  for (size_t i = 0; i + 1 < p; ++i) mean += e[i];
  mean /= static_cast<double>(p - 1);
  // v / mean > 2 without dividing: the mean is positive, the trace of a correlation matrix
  // being its order.
  return static_cast<int>(std::count_if(v.begin(), v.end(), [mean](double x) { return x > 2 * mean; }));
}

}  // namespace

unsigned CompsReduce(SCALING s, unsigned rows, unsigned cols) {
  // Centring lowers the possible rank only where the rows set it: 10 centred rows by 50 columns
  // give 1, 50 by 10 give 0.
  const bool centred = s == SCALING_AUTOSCALE || s == SCALING_MEAN_CENTER || s == SCALING_PARETO;
  return centred && rows <= cols ? 1 : 0;
}

unsigned MalTest(unsigned rows, unsigned cols, SCALING s, double total, Vector& ev, bool combine) {
  // A total of -1 asks for the sum of ev.
  if (total == -1) total = sumOf(ev);
  total = std::fabs(total);
  if (total <= kZeroTolerance) total = kZeroTolerance;
  const Count big = std::max(rows, cols), small = std::min(rows, cols);
  const Count R = small - CompsReduce(s, rows, cols);
  // Stopping at R - 1 keeps o at 1 or more, so the divisions by it hold. With R of 1 or less the
  // loop does not run and the result is 1.
  const Count f = std::min<Count>(R - 1, ev.Size());
  float best = kFloatMax;
  // ind is the count with the smallest IND, the lower one on a tie; sig is the last count to pass
  // the F test, or f when none passes.
  Count ind = 1, sig = f;
  for (Count i = 1; i <= f; ++i) {
    const double value = ev.Get(static_cast<ULONG>(i));
    total -= value;
    // total is now what remains after i factors. At 0 or below, neither the square root nor the
    // ratio can be used.
    if (total <= 0) continue;
    const Count o = R - i;
    const float IND = static_cast<float>(std::sqrt(total / static_cast<double>(big * o)) / static_cast<double>(o * o));
    if (IND < best) {
      best = IND;
      ind = i;
    }
    double sum = 0;
    // Weights of the remaining eigenvalues: for big 4, small 3 and i = 1 they are 3 x 2 + 2 x 1 =
    // 8, set against 4 x 3 = 12 for the tested one.
    for (Count j = i + 1; j <= small; ++j) sum += static_cast<double>((big - j + 1) * (small - j + 1));
    const float S = static_cast<float>(sum);
    const double F = (value / total) * S / static_cast<double>((big - i + 1) * (small - i + 1)) *
                     static_cast<double>(small - i);
    if (Fdist(1.0f, static_cast<float>(o), asStatistic(F)) < 0.05) sig = i;
  }
  Count result = ind;
  if (combine && ind == 1) result = sig <= small - 2 ? sig : 1;
  // Integer division rounds down: ind 4 and sig 7 give 5.
  if (combine && ind != 1) result = sig <= 15 ? (ind + sig) / 2 : ind;
  return result < 1 ? 1u : static_cast<unsigned>(result);
}

unsigned OptFact(unsigned rows, unsigned cols, SCALING s, Vector& err, float alpha) {
  const ULONG m = err.Size() ? err.IndexOfMin() : 0;
  if (m == 0) return 0;
  const Count small = std::min(rows, cols), d = CompsReduce(s, rows, cols);
  const double least = err.Get(m);
  ULONG i = 1;
  // Looks for the lowest count whose error is not clearly worse than the least one, and ends at m
  // if none qualifies. With small 10, d 0 and i = 2, h is 8, and errors of 1.2 against 1.0 give F
  // = 0.2 x 10 / 8 = 0.25.
  for (; i < m; ++i) {
    Count h = small - static_cast<Count>(i) - d;
    if (h < 1) h = 1;
    const double difference = std::fabs(err.Get(i) - least);
    // Against a zero smallest error any larger one differs significantly.
    const double F = std::fabs(least) <= kZeroTolerance
                         ? kFloatMax
                         : difference / least * static_cast<double>(small) / static_cast<double>(h);
    // A large tail probability means a small F, so a higher alpha lowers the bar and stops sooner.
    if (Fdist(static_cast<float>(i), static_cast<float>(h), asStatistic(F)) > 1.0 - alpha) break;
  }
  return i;
}

void SeedFactorBootstrap(uint32_t seed) { bootstrapGenerator().seed(seed); }

int OptimalFacBootstrap(Matrix* X, unsigned B) {
  if (!X || X->GetRows() == 0 || X->GetCols() == 0) return -1;
  Matrix W;
  if (!W.Copy(X, X->GetRows() < X->GetCols())) return -1;
  const ULONG p = W.GetCols();
  if (W.GetRows() < 2) return -1;
  // source has to keep the unresampled rows, because each round overwrites W.
  Matrix source(&W);
  std::unique_ptr<Matrix> R(GenCorrelationMatrix(&W));
  if (!R) return -1;
  SVD reference(R.get(), p);
  if (!reference.Run(false)) return -1;
  const std::vector<double> lambda = diagonal(reference.GetS());
  std::vector<double> acc(p, 0.0);
  for (unsigned b = 0; b < B; ++b) {
    resample(W, source);
    std::unique_ptr<Matrix> Rb(GenCorrelationMatrix(&W));
    if (!Rb) return -1;
    SVD sample(Rb.get(), 0);
    if (!sample.Run(false)) return -1;
    // Passing the rank keeps addShares away from vectors without a real singular value, as
    // repeated rows can lower the rank of a resample.
    addShares(reference.GetLoadings(), sample.GetLoadings(), sample.GetRank(1e-7f), acc);
  }
  return significantFactors(lambda, acc, B);
}
