/*
 * Ranks the columns of a matrix by giving each a key and listing the column numbers from the
 * lowest key up. The neighbour-pair ranking scales a copy of the data, measures the distance of
 * every sample pair, and finds the nearest and farthest partner of each sample. Each variable is
 * then scored by how much it differs within the near pairs and the far pairs. The standard
 * deviation ranking needs only the column variances. Both end in the same sort, so they share its
 * tie rule and the cut to the count wanted.
 */
#include "ondrel/selection/variable_ranking.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <vector>

#include "ondrel/selection/selection_errors.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace ondrel {
namespace {

// The first c numbers of the variables ordered by key (ascending), the higher number first
// among equal keys.
Vector* firstByKey(const std::vector<double>& key, unsigned c) {
  std::vector<ULONG> order(key.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](ULONG x, ULONG y) { return key[x] < key[y] || (key[x] == key[y] && x > y); });
  const ULONG n = std::min<ULONG>(c, static_cast<ULONG>(key.size()));
  auto result = std::make_unique<Vector>(n, 0);
  // The order holds 0-based indexes; callers get 1-based numbers.
  for (ULONG i = 1; i <= n; ++i) result->Set(i, static_cast<float>(order[i - 1] + 1));
  return result.release();
}

// Per sample, the distance to its nearest and farthest partner and that partner's 0-based index.
struct Neighbours {
  std::vector<double> nearest, farthest;
  std::vector<ULONG> nearestOf, farthestOf;
};

// Pairs (k, q), k < q, in the order (1,2), (1,3), ..., (n-1,n); a later pair wins a tie.
Neighbours neighbours(const std::vector<double>& distance, ULONG n) {
  // Distances are means of absolute range-scaled differences, so 2 and -2 lie outside them and the
  // first pair of each sample replaces both.
  Neighbours t{std::vector<double>(n, 2.0), std::vector<double>(n, -2.0), std::vector<ULONG>(n, 0),
               std::vector<ULONG>(n, 0)};
  size_t pair = 0;
  for (ULONG k = 0; k < n; ++k)
    for (ULONG q = k + 1; q < n; ++q, ++pair) {
      const double h = distance[pair];
      if (h <= t.nearest[k]) t.nearest[k] = h, t.nearestOf[k] = q;
      if (h <= t.nearest[q]) t.nearest[q] = h, t.nearestOf[q] = k;
      if (h >= t.farthest[k]) t.farthest[k] = h, t.farthestOf[k] = q;
      if (h >= t.farthest[q]) t.farthest[q] = h, t.farthestOf[q] = k;
    }
  return t;
}

// Position of a pair in the order that the distance loops fill; the two must stay in step. With n
// = 4, k = 1, q = 3 it is 4 - 1 + 1 = 4, after (0,1), (0,2), (0,3) and (1,2). A partner can have
// the lower index, hence the swap.
size_t pairIndex(ULONG k, ULONG q, ULONG n) {
  if (k > q) std::swap(k, q);
  return size_t(k) * n - size_t(k) * (k + 1) / 2 + (q - k - 1);
}

// The distinct pairs of the samples whose neighbour distance passes the test, in sample order.
template <typename Passes>
std::vector<size_t> pairsWhere(const std::vector<double>& d, const std::vector<ULONG>& of, ULONG n, Passes passes) {
  std::vector<size_t> pairs;
  for (ULONG i = 0; i < n; ++i)
    if (passes(d[i])) {
      const size_t p = pairIndex(i, of[i], n);
      // Two samples that are each other's nearest give the same pair twice; it must count once in
      // the means.
      if (std::find(pairs.begin(), pairs.end(), p) == pairs.end()) pairs.push_back(p);
    }
  return pairs;
}

// The weight of the near mean falls from 1 at a far mean of 0.4 to 0 at 0.7, so the score has no
// jump. With nearMax 0.3, nearMean 0.2 and farMean 0.55 it is 0.5 * 0.2 + 0.3 = 0.4.
double score(double nearMax, double nearMean, double farMean) {
  if (farMean <= 0.4) return nearMax + nearMean;
  if (farMean <= 0.7) return (1 - (farMean - 0.4) / 0.3) * nearMean + nearMax;
  return nearMax;
}

}  // namespace

Vector* SelectSlatz(Matrix* X, float a, float b, unsigned c) {
  if (!X) return nullptr;
  const ULONG n = X->GetRows(), p = X->GetCols();
  if (n < 2) {
    DeclareSelectionRefusal("SelectSlatz", "The neighbour-pair selection requires at least 2 samples.");
    return nullptr;
  }
  // Scaling works on a copy, so the caller's matrix keeps its values.
  Matrix scaled(X);
  Vector offsets, factors;
  if (!scaled.ColRngScale(&offsets, &factors)) return nullptr;
  // Differences per pair and variable, pair-major.
  const size_t pairs = size_t(n) * (n - 1) / 2;
  std::vector<float> diff(pairs * p);
  std::vector<double> distance(pairs, 0);
  size_t pair = 0;
  for (ULONG k = 1; k <= n; ++k)
    for (ULONG q = k + 1; q <= n; ++q, ++pair) {
      double sum = 0;
      // Stores the difference for the scoring below and adds it to the pair's sum in one step.
      for (ULONG r = 1; r <= p; ++r) sum += diff[pair * p + r - 1] = std::fabs(scaled.Get(r, k) - scaled.Get(r, q));
      distance[pair] = sum / p;
    }
  const Neighbours t = neighbours(distance, n);
  const auto nearPairs = pairsWhere(t.nearest, t.nearestOf, n, [a](double h) { return h <= a; });
  const auto farPairs = pairsWhere(t.farthest, t.farthestOf, n, [b](double h) { return h >= b; });
  std::vector<double> scores(p);
  for (ULONG r = 0; r < p; ++r) {
    double nearSum = 0, nearMax = 0, farSum = 0;
    for (size_t q : nearPairs) nearSum += diff[q * p + r], nearMax = std::max<double>(nearMax, diff[q * p + r]);
    for (size_t q : farPairs) farSum += diff[q * p + r];
    // When no pair passes a limit its mean is 0. With no near pairs every score is 0, and the tie
    // rule lists the variables from the highest number down.
    const double nearMean = nearPairs.empty() ? 0 : nearSum / nearPairs.size();
    const double farMean = farPairs.empty() ? 0 : farSum / farPairs.size();
    scores[r] = score(nearMax, nearMean, farMean);
  }
  return firstByKey(scores, c);
}

Vector* SelectStdDevRank(Matrix* X, unsigned a) {
  if (!X) return nullptr;
  Vector variances;
  if (!X->ColVariance(&variances)) return nullptr;
  std::vector<double> negated(X->GetCols());
  for (ULONG j = 1; j <= X->GetCols(); ++j) {
    if (variances.Get(j) >= 1e38f) return nullptr;
    // Negated so that the ascending sort puts the largest deviation first: variances 4 and 9 give
    // keys -2 and -3. Reversing a sorted list instead would also turn the tie rule round.
    negated[j - 1] = -std::sqrt(double(variances.Get(j)));
  }
  return firstByKey(negated, a);
}

}  // namespace ondrel
