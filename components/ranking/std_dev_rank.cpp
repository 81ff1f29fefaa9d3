/*
 * Ranks variables by sample standard deviation, largest first, and answers the leading ones as
 * 1-based column numbers.
 */
#include <Eigen/Dense>
#include <algorithm>
#include <numeric>
#include <vector>

#include "components/ranking/variable_selection.h"

namespace ranking {

Ranking SelectStdDevRank(const Eigen::MatrixXd& X, int count) {
  using Eigen::Index;
  if (X.rows() < 2) return Ranking::Failed("A standard deviation needs at least 2 samples.");
  const Eigen::MatrixXd centred = X.rowwise() - X.colwise().mean();
  // The divisor is rows - 1, so a single row would mean 0/0; hence the check above.
  const Eigen::VectorXd sd = (centred.colwise().squaredNorm() / static_cast<double>(X.rows() - 1)).cwiseSqrt();
  std::vector<int> columns(static_cast<size_t>(X.cols()));
  std::iota(columns.begin(), columns.end(), 1);
  // Equal deviations put the higher column number first, as in SelectSlatz.
  std::sort(columns.begin(), columns.end(), [&sd](int a, int b) {
    const double sa = sd(a - 1), sb = sd(b - 1);
    return sa > sb || (sa == sb && a > b);
  });
  // Counts outside 0 to the number of columns are pulled to the nearer end.
  columns.resize(static_cast<size_t>(std::clamp<Index>(count, 0, X.cols())));
  Ranking result;
  result.positions = std::move(columns);
  return result;
}

}  // namespace ranking
