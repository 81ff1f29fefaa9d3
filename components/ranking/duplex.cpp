#include <Eigen/Dense>
#include <limits>
#include <vector>

#include "components/ranking/farthest_pair.h"
#include "components/ranking/sample_selection.h"

namespace ranking {
namespace {

using Eigen::Index;

enum Side : char { kFree = 0, kCalibration = 1, kValidation = 2 };

// One of Duplex's two growing sets: its rows in order and every row's squared distance to its
// nearest member.
struct Growing {
  std::vector<int> rows;
  Eigen::VectorXd nearest;

  void add(const Eigen::MatrixXd& T, Index row, std::vector<char>& side, Side which) {
    rows.push_back(static_cast<int>(row + 1));
    side[static_cast<size_t>(row)] = which;
    nearest = nearest.cwiseMin((T.colwise() - T.col(row)).colwise().squaredNorm().transpose());
  }

  // The free row farthest from its nearest member (the first on a tie), -1 when none is free.
  Index farthestFree(const std::vector<char>& side) const {
    Index best = -1;
    for (Index h = 0; h < nearest.size(); ++h)
      if (side[static_cast<size_t>(h)] == kFree && (best < 0 || nearest(h) > nearest(best))) best = h;
    return best;
  }
};

}  // namespace

Ranking SelectDuplex(const Eigen::MatrixXd& X, int calibration, int validation) {
  const Index n = X.rows();
  if (n <= 3) return Ranking::Failed("Duplex requires at least 4 samples be supplied.");
  if (calibration <= 1 || validation <= 1)
    return Ranking::Failed("Duplex requires that at least 2 cal & 2 val samples be ranked.");
  const Eigen::MatrixXd T = CentredSamples(X);
  std::vector<char> side(static_cast<size_t>(n), kFree);
  const Eigen::VectorXd far = Eigen::VectorXd::Constant(n, std::numeric_limits<double>::infinity());
  Growing cal{{}, far}, val{{}, far};
  const SamplePair first = FarthestPair(T, nullptr, PairScan::ByLarger);
  cal.add(T, first.larger, side, kCalibration);
  cal.add(T, first.smaller, side, kCalibration);
  std::vector<char> taken(side);
  const SamplePair second = FarthestPair(T, &taken, PairScan::BySmaller);
  val.add(T, second.larger, side, kValidation);
  val.add(T, second.smaller, side, kValidation);
  // A request beyond the rows ends when no free row is left.
  bool grew = true;
  while (grew && static_cast<int>(cal.rows.size() + val.rows.size()) < calibration + validation) {
    grew = false;
    if (static_cast<int>(cal.rows.size()) < calibration) {
      const Index h = cal.farthestFree(side);
      if (h >= 0) cal.add(T, h, side, kCalibration), grew = true;
    }
    if (static_cast<int>(val.rows.size()) < validation) {
      const Index h = val.farthestFree(side);
      if (h >= 0) val.add(T, h, side, kValidation), grew = true;
    }
  }
  Ranking result;
  result.positions.assign(static_cast<size_t>(2 * n), 0);
  std::copy(cal.rows.begin(), cal.rows.end(), result.positions.begin());
  std::copy(val.rows.begin(), val.rows.end(), result.positions.begin() + n);
  return result;
}

}  // namespace ranking
