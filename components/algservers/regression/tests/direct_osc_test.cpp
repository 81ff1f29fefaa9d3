/*
 * Checks the direct orthogonal signal correction in two ways: against the reference steps of
 * regtest::Dosc on wide and tall data, and by the property that what it removes is orthogonal to
 * y. Both tests centre x and y before fitting, and their limits scale with the norms of the data.
 */
#include "components/algservers/regression/direct_osc.h"

#include <gtest/gtest.h>

#include "testing/regression_test_data.h"

namespace {

using regtest::Dosc;
using regtest::Textbook;

TEST(DirectOsc, EqualsTheTextbookStepsAndRemovesOnlyWhatIsOrthogonalToY) {
  const struct {
    const char* name;
    Eigen::Index n, p, c;
    double tol;
  } cases[] = {
      {"wide, two components", 30, 80, 2, 1e-3},
      {"tall, one component", 40, 12, 1, 1e-3},
      {"wide, three components, loose cut", 25, 60, 3, 1e-2},
  };
  for (const auto& c : cases) {
    Eigen::MatrixXd x;
    Eigen::VectorXd y;
    regtest::NirLike(c.n, c.p, x, y, 5);
    x = x.rowwise() - regtest::Means(x);
    y = y.array() - y.mean();
    const DirectOsc got = FitDirectOsc(x, y, c.c, c.tol);
    const Textbook want = Dosc(x, y, c.c, c.tol);
    // Asserted, as the loop below indexes c.c columns.
    ASSERT_EQ(got.weights.cols(), c.c) << c.name;
    const Eigen::MatrixXd corrected = ApplyDirectOsc(got, x);
    EXPECT_LE((corrected - want.corrected).norm(), 1e-8 * x.norm()) << c.name;
    // A flipped sign in both the scores and the loadings cancels in their product, so this
    // comparison needs no sign matching.
    EXPECT_LE((got.scores * got.loadings.transpose() - want.t * want.p.transpose()).norm(), 1e-8 * x.norm())
        << c.name;
    for (Eigen::Index j = 0; j < c.c; ++j) {
      // Signs are a convention: ours makes the largest weight positive.
      const double sign = got.weights.col(j).dot(want.w.col(j)) < 0 ? -1.0 : 1.0;
      EXPECT_LE((got.weights.col(j) - sign * want.w.col(j)).norm(), 1e-8 * want.w.col(j).norm()) << c.name;
      Eigen::Index at = 0;
      // Finds the row of the largest absolute weight, whose signed value is then tested.
      got.weights.col(j).cwiseAbs().maxCoeff(&at);
      EXPECT_GT(got.weights(at, j), 0) << c.name;
    }
    // New rows are corrected by the same weights and loadings.
    EXPECT_LE((ApplyDirectOsc(got, x.topRows(3)) - corrected.topRows(3)).norm(), 1e-10 * x.norm()) << c.name;
  }
}

// Centring leaves the 15 rows a rank of at most 14, and the centred y lies in that same
// 14-dimensional space. With 60 columns x can span it fully, which makes orthogonality reachable
// up to rounding.
TEST(DirectOsc, WithXOfFullRowRankTheScoresAreOrthogonalToY) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(15, 60, x, y, 9);
  x = x.rowwise() - regtest::Means(x);
  y = y.array() - y.mean();
  const DirectOsc osc = FitDirectOsc(x, y, 2, 1e-10);
  EXPECT_LE((osc.scores.transpose() * y).norm(), 1e-8 * osc.scores.norm() * y.norm());
  // What is removed is orthogonal to y, so X'y is kept.
  EXPECT_LE((ApplyDirectOsc(osc, x).transpose() * y - x.transpose() * y).norm(), 1e-8 * (x.transpose() * y).norm());
}

}  // namespace
