#include <Eigen/Dense>
#include <algorithm>

#include "components/ranking/sample_selection.h"

namespace ranking {
namespace {

// A centred row whose squared length is below this share of the whole table's lies in the span
// of the rows already taken (what is left is rounding), so the data's rank has been reached.
constexpr double kRankShare = 1e-20;

}  // namespace

Ranking SelectLEV(const Eigen::MatrixXd& X, int count) {
  using Eigen::Index;
  const Index m = X.rows();
  const Index picks = std::clamp<Index>(count, 0, m);
  Ranking result;
  if (picks == 0) return result;
  Eigen::MatrixXd Y = X.rowwise() - X.colwise().mean();
  const double zero = kRankShare * Y.squaredNorm();
  for (Index c = 0; c < picks; ++c) {
    const Eigen::VectorXd leverage = Y.rowwise().squaredNorm();
    Index d = 0;
    for (Index i = 1; i < m; ++i)
      if (leverage(i) > leverage(d)) d = i;
    const double s = leverage(d);
    if (s <= zero) break;
    result.positions.push_back(static_cast<int>(d + 1));
    const Eigen::RowVectorXd x = Y.row(d);
    Y.row(d).setZero();
    Y.noalias() -= (Y * x.transpose() / s) * x;
  }
  return result;
}

}  // namespace ranking
