// The pieces of the alternating loop against brute force written out here: every active set for
// non-negative least squares, every split into constant runs for unimodal regression.
#include "components/algservers/als/als_numerics.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "components/algservers/als/tests/als_test_data.h"

namespace {

// Standard normal entries, drawn column by column from a seeded generator, so the same shape and
// seed repeat the same matrix within a build.
Eigen::MatrixXd Random(Eigen::Index r, Eigen::Index c, unsigned seed) {
  std::mt19937 rng(seed);
  std::normal_distribution<double> g;
  Eigen::MatrixXd m(r, c);
  for (Eigen::Index j = 0; j < c; ++j)
    for (Eigen::Index i = 0; i < r; ++i) m(i, j) = g(rng);
  return m;
}

// min ||A z - b|| over z >= 0 by trying least squares on every subset of the columns and keeping
// the best feasible one.
Eigen::VectorXd BruteNnls(const Eigen::MatrixXd& a, const Eigen::VectorXd& b) {
  const Eigen::Index s = a.cols();
  Eigen::VectorXd best = Eigen::VectorXd::Zero(s);
  // The empty set is the starting candidate: all zeros, at a cost of the squared length of b. The
  // loop can therefore begin at mask 1.
  double bestCost = b.squaredNorm();
  // Each bit frees one column: with s = 3, mask 5 solves on columns 0 and 2 and leaves column 1 at
  // zero. The work doubles with each column, so s must stay small.
  for (unsigned mask = 1; mask < (1u << s); ++mask) {
    std::vector<Eigen::Index> cols;
    for (Eigen::Index k = 0; k < s; ++k)
      if (mask & (1u << k)) cols.push_back(k);
    Eigen::MatrixXd sub(a.rows(), Eigen::Index(cols.size()));
    for (size_t k = 0; k < cols.size(); ++k) sub.col(Eigen::Index(k)) = a.col(cols[k]);
    const Eigen::VectorXd z = sub.colPivHouseholderQr().solve(b);
    // A negative coefficient makes this subset infeasible; clipping it instead would give a point
    // that need not be optimal.
    if ((z.array() < 0).any()) continue;
    const double cost = (sub * z - b).squaredNorm();
    if (cost < bestCost) {
      bestCost = cost;
      best.setZero();
      for (size_t k = 0; k < cols.size(); ++k) best(cols[k]) = z(Eigen::Index(k));
    }
  }
  return best;
}

TEST(AlsNnls, MatchesEveryActiveSetOnTheCrossProducts) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    // Cycles through 1 to 5 columns: seed 4 gives 5 and seed 5 gives 1 again.
    const Eigen::Index s = 1 + seed % 5;
    const Eigen::MatrixXd a = Random(12, s, seed);
    const Eigen::VectorXd b = Random(12, 1, seed + 100).col(0);
    // FastNnls sees only the cross products, while the brute force works on a and b themselves, so
    // the two share no intermediate result.
    const Eigen::VectorXd fast = als::FastNnls(a.transpose() * a, a.transpose() * b);
    const Eigen::VectorXd brute = BruteNnls(a, b);
    EXPECT_LT((fast - brute).norm(), 1e-9) << "seed " << seed;
    EXPECT_GE(fast.minCoeff(), 0.0);
  }
}

TEST(AlsNnls, AllNegativeGradientGivesZeroAndPositiveTruthIsExact) {
  const Eigen::MatrixXd a = Eigen::MatrixXd::Identity(3, 3);
  // At zero, raising any coefficient only increases the cost, so the answer is exactly zero and
  // needs no tolerance.
  EXPECT_EQ(als::FastNnls(a, -Eigen::VectorXd::Ones(3)), Eigen::VectorXd::Zero(3));
  const Eigen::MatrixXd m = Random(20, 4, 3).cwiseAbs();
  const Eigen::Vector4d z(0.5, 1, 2, 3);
  // The right side is built from a positive z, so the unconstrained solution already satisfies the
  // constraint and must be recovered.
  EXPECT_LT((als::FastNnls(m.transpose() * m, m.transpose() * (m * z)) - z).norm(), 1e-10);
}

// True when f does not fall before peak and does not rise after it, within 1e-12. The two index
// conditions also keep i + 1 and i - 1 inside the vector.
bool PeaksAt(const Eigen::VectorXd& f, Eigen::Index peak) {
  for (Eigen::Index i = 0; i < f.size(); ++i) {
    if (i < peak && f(i) > f(i + 1) + 1e-12) return false;
    if (i > peak && f(i) > f(i - 1) + 1e-12) return false;
  }
  return true;
}

// Every split of y into contiguous runs, each run at its mean, keeping the cheapest fit that
// rises to the data's maximum and falls after it.
Eigen::VectorXd BruteUnimodal(const Eigen::VectorXd& y) {
  const Eigen::Index n = y.size();
  Eigen::Index peak = 0;
  // The peak is fixed at the data's maximum, so this is the best fit for that peak and not a
  // search over peaks.
  y.maxCoeff(&peak);
  Eigen::VectorXd best;
  double bestCost = std::numeric_limits<double>::infinity();
  // Bit i ends a run after element i, and the last element ends one regardless. With n = 3, cuts =
  // 1 gives the runs {0} and {1, 2}; n = 9 gives 256 splits.
  for (unsigned cuts = 0; cuts < (1u << (n - 1)); ++cuts) {
    Eigen::VectorXd f(n);
    Eigen::Index from = 0;
    for (Eigen::Index i = 0; i < n; ++i)
      if (i == n - 1 || (cuts & (1u << i))) {
        f.segment(from, i + 1 - from).setConstant(y.segment(from, i + 1 - from).mean());
        from = i + 1;
      }
    const double cost = (f - y).squaredNorm();
    if (PeaksAt(f, peak) && cost < bestCost) bestCost = cost, best = f;
  }
  return best;
}

TEST(AlsUnimodal, MatchesEverySplitIntoRuns) {
  for (unsigned seed = 1; seed <= 30; ++seed) {
    const Eigen::VectorXd y = Random(9, 1, seed).col(0);
    const Eigen::VectorXd fit = als::UnimodalFit(y);
    EXPECT_LT((fit - BruteUnimodal(y)).norm(), 1e-10) << "seed " << seed;
  }
  // Data that already rise and fall once must come back bit for bit, hence the exact comparison.
  const Eigen::VectorXd already = (Eigen::VectorXd(5) << 0, 1, 3, 2, 0).finished();
  EXPECT_EQ(als::UnimodalFit(already), already);
}

TEST(AlsClosure, RowsSumToOneAndUnitProfilesKeepTheProduct) {
  Eigen::MatrixXd amounts = Random(6, 3, 4).cwiseAbs();
  Eigen::MatrixXd profiles = Random(8, 3, 5);
  // Taken before the call because CloseProfiles changes both matrices in place.
  const Eigen::MatrixXd product = amounts * profiles.transpose();
  als::CloseProfiles(profiles, amounts);
  EXPECT_LT((profiles.colwise().norm().array() - 1).abs().maxCoeff(), 1e-12);
  EXPECT_LT((amounts * profiles.transpose() - product).norm(), 1e-12);
  // Closing the amounts rescales rows, which does not preserve the product, so it comes after the
  // product check. The absolute values above keep the row sums positive.
  als::CloseAmounts(amounts);
  EXPECT_LT((amounts.rowwise().sum().array() - 1).abs().maxCoeff(), 1e-12);
}

TEST(AlsPurity, PicksOneSelectiveVariableAndOneSelectiveSamplePerSource) {
  const alstest::Mixture mix = alstest::Selective(3, 100, 40);
  const auto vars = als::PureColumns(mix.x, 3);
  // Transposing makes samples the columns, so the same routine picks samples.
  const auto samples = als::PureColumns(mix.x.transpose(), 3);
  ASSERT_EQ(vars.size(), 3u);
  ASSERT_EQ(samples.size(), 3u);
  // The order of the picks is left open; what counts is that each source is found alone at some
  // pick.
  std::vector<bool> seenVar(3, false), seenSample(3, false);
  for (size_t i = 0; i < 3; ++i)
    for (Eigen::Index k = 0; k < 3; ++k) {
      if (alstest::AloneIn(mix.profiles, vars[i], k)) seenVar[size_t(k)] = true;
      if (alstest::AloneIn(mix.amounts, samples[i], k)) seenSample[size_t(k)] = true;
    }
  EXPECT_EQ(seenVar, std::vector<bool>(3, true));
  EXPECT_EQ(seenSample, std::vector<bool>(3, true));
}

}  // namespace
