#include "components/ranking/farthest_pair.h"

#include <Eigen/Dense>
#include <algorithm>
#include <tuple>

namespace ranking {
namespace {

using Eigen::Index;

// Gram products give every squared distance at matrix-product speed but carry an absolute error
// of about (p + 2) eps times the largest squared length; pairs within a margin well above that
// of the largest are measured again directly, and the scan order settles exact ties.
constexpr double kGramMargin = 1e-9;
constexpr Index kBlock = 256;

struct Candidate {
  double approx;
  Index smaller, larger;
};

bool skipped(const std::vector<char>* skip, Index i) { return skip && (*skip)[static_cast<size_t>(i)]; }

void prune(std::vector<Candidate>& candidates, double floor) {
  candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                  [floor](const Candidate& c) { return c.approx < floor; }),
                   candidates.end());
}

// Every pair whose Gram distance lies within the margin of the largest.
std::vector<Candidate> nearTheLargest(const Eigen::MatrixXd& T, const std::vector<char>* skip, double margin) {
  const Index m = T.cols();
  const Eigen::VectorXd norms = T.colwise().squaredNorm().transpose();
  std::vector<Candidate> candidates;
  double largest = -1;
  size_t pruneAt = 1024;
  for (Index b0 = 1; b0 < m; b0 += kBlock) {
    const Index rows = std::min(kBlock, m - b0);
    // Row r of the block against every earlier sample: the lower triangle, one block at a time.
    const Eigen::MatrixXd G = T.middleCols(b0, rows).transpose() * T.leftCols(b0 + rows);
    for (Index r = 0; r < rows; ++r) {
      const Index i = b0 + r;
      if (skipped(skip, i)) continue;
      for (Index j = 0; j < i; ++j) {
        if (skipped(skip, j)) continue;
        const double d = norms(i) + norms(j) - 2 * G(r, j);
        if (d < largest - margin) continue;
        largest = std::max(largest, d);
        candidates.push_back({d, j, i});
      }
    }
    if (candidates.size() > pruneAt) {
      prune(candidates, largest - margin);
      pruneAt = std::max<size_t>(1024, 2 * candidates.size());
    }
  }
  prune(candidates, largest - margin);
  return candidates;
}

}  // namespace

Eigen::MatrixXd CentredSamples(const Eigen::MatrixXd& X) {
  return (X.rowwise() - X.colwise().mean()).transpose();
}

SamplePair FarthestPair(const Eigen::MatrixXd& T, const std::vector<char>* skip, PairScan scan) {
  double scale = 0;
  Index eligible = 0;
  for (Index i = 0; i < T.cols(); ++i)
    if (!skipped(skip, i)) {
      scale = std::max(scale, T.col(i).squaredNorm());
      ++eligible;
    }
  if (eligible < 2) return {};
  if (scale == 0) {
    // Every sample is the same point: the first two in either scan order.
    SamplePair first;
    for (Index i = 0; i < T.cols() && first.larger < 0; ++i)
      if (!skipped(skip, i)) (first.smaller < 0 ? first.smaller : first.larger) = i;
    return first;
  }
  std::vector<Candidate> candidates = nearTheLargest(T, skip, kGramMargin * 4 * scale);
  const auto key = [scan](const Candidate& c) {
    return scan == PairScan::BySmaller ? std::make_tuple(c.smaller, c.larger) : std::make_tuple(c.larger, c.smaller);
  };
  std::sort(candidates.begin(), candidates.end(),
            [&key](const Candidate& a, const Candidate& b) { return key(a) < key(b); });
  SamplePair best;
  double bestDistance = -1;
  for (const Candidate& c : candidates) {
    const double d = (T.col(c.smaller) - T.col(c.larger)).squaredNorm();
    if (d > bestDistance) {
      bestDistance = d;
      best = {c.smaller, c.larger};
    }
  }
  return best;
}

}  // namespace ranking
