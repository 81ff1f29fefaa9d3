/*
 * Ranks variables by how little they differ between similar samples, lowest score first.
 * SelectSlatz scales each variable to the range 0 to 1, then neighbours finds the nearest and
 * farthest partner of every sample. The pairs that pass the two thresholds go through figures,
 * which gives per-variable differences, and score combines them. A variable that also varies
 * little between far samples is penalised.
 */
#include <Eigen/Dense>
#include <algorithm>
#include <numeric>
#include <set>
#include <utility>
#include <vector>

#include "components/ranking/variable_selection.h"

namespace ranking {
namespace {

using Eigen::Index;

// Each sample's nearest and farthest neighbour by the mean absolute difference of the scaled
// values; the comparisons include equality, so a later pair wins a tie.
struct Neighbours {
  // Indexed by sample; nearOne and farOne hold the 0-based partner that gave the distance.
  std::vector<double> nearest, farthest;
  std::vector<Index> nearOne, farOne;
};

Neighbours neighbours(const Eigen::MatrixXd& S) {
  const Index n = S.cols();
  const double p = static_cast<double>(S.rows());
  // Distances of scaled values lie between 0 and 1, so the starting 2 and -2 give way to the first
  // real comparison. That needs at least two samples, which SelectSlatz checks.
  Neighbours t{std::vector<double>(n, 2.0), std::vector<double>(n, -2.0), std::vector<Index>(n, 0),
               std::vector<Index>(n, 0)};
  for (Index k = 0; k + 1 < n; ++k) {
    // Only the columns after k are compared, so each pair is measured once and updates both of its
    // samples; h(0) belongs to sample k + 1.
    const Eigen::RowVectorXd h = (S.rightCols(n - k - 1).colwise() - S.col(k)).cwiseAbs().colwise().sum() / p;
    for (Index q = k + 1; q < n; ++q) {
      const double d = h(q - k - 1);
      if (d <= t.nearest[k]) t.nearest[k] = d, t.nearOne[k] = q;
      if (d <= t.nearest[q]) t.nearest[q] = d, t.nearOne[q] = k;
      if (d >= t.farthest[k]) t.farthest[k] = d, t.farOne[k] = q;
      if (d >= t.farthest[q]) t.farthest[q] = d, t.farOne[q] = k;
    }
  }
  return t;
}

using Pairs = std::set<std::pair<Index, Index>>;

Pairs nearPairs(const Neighbours& t, double threshold) {
  Pairs out;
  // Two samples that are each other's nearest yield the same ordered pair, which the set keeps
  // once, so it does not count twice in the mean. minmax returns references, one of them to a
  // temporary, so its result must be copied within this expression.
  for (size_t i = 0; i < t.nearest.size(); ++i)
    if (t.nearest[i] <= threshold) out.insert(std::minmax<Index>(static_cast<Index>(i), t.nearOne[i]));
  return out;
}

Pairs farPairs(const Neighbours& t, double threshold) {
  Pairs out;
  for (size_t i = 0; i < t.farthest.size(); ++i)
    if (t.farthest[i] >= threshold) out.insert(std::minmax<Index>(static_cast<Index>(i), t.farOne[i]));
  return out;
}

// Per variable: the mean and the largest of its differences over the pairs (0 for no pairs).
void figures(const Eigen::MatrixXd& S, const Pairs& pairs, Eigen::VectorXd& mean, Eigen::VectorXd& largest) {
  mean = Eigen::VectorXd::Zero(S.rows());
  largest = Eigen::VectorXd::Zero(S.rows());
  for (const auto& [a, b] : pairs) {
    const Eigen::VectorXd d = (S.col(a) - S.col(b)).cwiseAbs();
    mean += d;
    largest = largest.cwiseMax(d);
  }
  // Without pairs both vectors stay zero instead of becoming 0/0.
  if (!pairs.empty()) mean /= static_cast<double>(pairs.size());
}

double score(double nearMax, double nearMean, double farMean) {
  if (farMean <= 0.4) return nearMax + nearMean;
  // The share of nearMean falls from 1 at 0.4 to 0 at 0.7, so the three branches join without a
  // jump. A farMean of 0.55 adds half of nearMean.
  if (farMean <= 0.7) return (1 - (farMean - 0.4) / 0.3) * nearMean + nearMax;
  return nearMax;
}

}  // namespace

Ranking SelectSlatz(const Eigen::MatrixXd& X, double nearThreshold, double farThreshold, int count) {
  if (X.rows() < 2) return Ranking::Failed("Slatz needs at least 2 samples.");
  const Eigen::RowVectorXd low = X.colwise().minCoeff();
  const Eigen::RowVectorXd span = X.colwise().maxCoeff() - low;
  // A zero span would be a divisor in the scaling below.
  if ((span.array() <= 0).any()) return Ranking::Failed("A variable has the same value in every sample.");
  // Samples as columns, every variable scaled to its minimum and range.
  const Eigen::MatrixXd S = ((X.rowwise() - low).array().rowwise() / span.array()).matrix().transpose();
  const Neighbours t = neighbours(S);
  Eigen::VectorXd nearMean, nearMax, farMean, farMax;
  figures(S, nearPairs(t, nearThreshold), nearMean, nearMax);
  figures(S, farPairs(t, farThreshold), farMean, farMax);
  std::vector<double> scores(static_cast<size_t>(S.rows()));
  for (Index r = 0; r < S.rows(); ++r) scores[static_cast<size_t>(r)] = score(nearMax(r), nearMean(r), farMean(r));
  std::vector<int> columns(scores.size());
  std::iota(columns.begin(), columns.end(), 1);
  std::sort(columns.begin(), columns.end(), [&scores](int a, int b) {
    const double sa = scores[static_cast<size_t>(a - 1)], sb = scores[static_cast<size_t>(b - 1)];
    // Equal scores put the higher number first; as numbers are distinct, the order does not depend
    // on how the sort treats ties.
    return sa < sb || (sa == sb && a > b);
  });
  // A negative count gives an empty list, one above the number of variables gives them all.
  columns.resize(static_cast<size_t>(std::clamp<Index>(count, 0, S.rows())));
  Ranking result;
  result.positions = std::move(columns);
  return result;
}

}  // namespace ranking
