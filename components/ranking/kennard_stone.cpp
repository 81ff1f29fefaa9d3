/*
 * Picks rows that cover the data evenly: it starts at one end of the most distant pair, then
 * repeatedly takes the row farthest from its nearest chosen row. Positions are 1-based and in
 * order of choice, and a count outside the table is clamped. A single pick is the row nearest the
 * mean instead.
 */
#include <Eigen/Dense>
#include <algorithm>
#include <limits>
#include <vector>

#include "components/ranking/farthest_pair.h"
#include "components/ranking/sample_selection.h"

namespace ranking {
namespace {

using Eigen::Index;

// The first row nearest the column means.
int nearestToMean(const Eigen::MatrixXd& X) {
  const Eigen::VectorXd d = (X.rowwise() - X.colwise().mean()).rowwise().squaredNorm();
  Index best = 0;
  for (Index i = 1; i < d.size(); ++i)
    if (d(i) < d(best)) best = i;
  return static_cast<int>(best + 1);
}

}  // namespace

Ranking SelectKS(const Eigen::MatrixXd& X, int count) {
  const Index m = X.rows();
  const Index picks = std::clamp<Index>(count, 0, m);
  Ranking result;
  if (picks == 0) return result;
  if (picks == 1) {
    result.positions.push_back(nearestToMean(X));
    return result;
  }
  const Eigen::MatrixXd T = CentredSamples(X);
  // At least two rows exist here. Only the smaller member is needed, as the first pass of the loop
  // finds its farthest partner. Rows at 0, 1, 4 and 10 with three picks give positions 1, 4, 3.
  Index pick = FarthestPair(T, nullptr, PairScan::BySmaller).smaller;
  std::vector<char> selected(static_cast<size_t>(m), 0);
  // Squared distance of every row to its nearest chosen row, kept up to date pick by pick.
  Eigen::VectorXd nearest = Eigen::VectorXd::Constant(m, std::numeric_limits<double>::infinity());
  for (Index c = 1;; ++c) {
    result.positions.push_back(static_cast<int>(pick + 1));
    selected[static_cast<size_t>(pick)] = 1;
    // Leaving before the search matters when every row is wanted: no unselected row would remain
    // and next would stay -1.
    if (c == picks) break;
    nearest = nearest.cwiseMin((T.colwise() - T.col(pick)).colwise().squaredNorm().transpose());
    Index next = -1;
    for (Index i = 0; i < m; ++i)
      if (!selected[static_cast<size_t>(i)] && (next < 0 || nearest(i) > nearest(next))) next = i;
    pick = next;
  }
  return result;
}

}  // namespace ranking
