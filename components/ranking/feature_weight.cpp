#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <vector>

#include "components/ranking/variable_selection.h"

namespace ranking {
namespace {

constexpr double kZero = 1e-24;
// What is left of the data's range, as a share of the starting range, below which nothing is
// left to separate.
constexpr double kLeftShare = 1e-6;
const char* const kNoRange = "Division by zero: the data have no range.";

double range(const Eigen::MatrixXd& X) { return X.size() ? X.maxCoeff() - X.minCoeff() : 0.0; }

}  // namespace

// The pick that leaves the data without range is kept: it is the column that explained what was
// left, and dropping it would leave rank-one data with no selection at all.
Ranking SelectFeatureWeight(Eigen::MatrixXd X, const Eigen::VectorXd& classes, int count, int kind) {
  const double start = std::fabs(range(X));
  if (start <= kZero) return Ranking::Failed(kNoRange);
  const int picks = std::clamp(count, 0, static_cast<int>(X.cols()));
  Ranking result;
  std::vector<char> chosen(static_cast<size_t>(X.cols()), 0);
  for (int i = 0; i < picks; ++i) {
    std::string failure;
    const int best = kind ? VarianceWeightMaxIdx(X, classes, failure) : FisherWeightMaxIdx(X, classes, failure);
    if (best == 0) return Ranking::Failed(failure);
    // A column already taken has no weight left; when it still leads, nothing separates the classes.
    if (chosen[static_cast<size_t>(best - 1)]) break;
    chosen[static_cast<size_t>(best - 1)] = 1;
    result.positions.push_back(best);
    const Eigen::VectorXd v = X.col(best - 1);
    const double length = v.squaredNorm();
    if (std::fabs(length) <= kZero) return Ranking::Failed(kNoRange);
    X.col(best - 1).setZero();
    X.noalias() -= v * ((v.transpose() * X) / length);
    if (range(X) / start < kLeftShare) break;
  }
  return result;
}

}  // namespace ranking
