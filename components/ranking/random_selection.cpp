#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "components/ranking/sample_selection.h"

namespace ranking {

// A partial Fisher-Yates shuffle: every draw is uniform over the rows not yet drawn, so the ends
// are as likely as the middle and the drawing never has to retry.
Ranking SelectRandom(const Eigen::MatrixXd& X, int count, std::uint64_t seed) {
  const int n = static_cast<int>(X.rows());
  const int picks = std::clamp(count, 0, n);
  std::vector<int> rows(static_cast<size_t>(n));
  std::iota(rows.begin(), rows.end(), 1);
  std::mt19937_64 generator(seed);
  for (int i = 0; i < picks; ++i) {
    std::uniform_int_distribution<int> draw(i, n - 1);
    std::swap(rows[static_cast<size_t>(i)], rows[static_cast<size_t>(draw(generator))]);
  }
  rows.resize(static_cast<size_t>(picks));
  Ranking result;
  result.positions = std::move(rows);
  return result;
}

}  // namespace ranking
