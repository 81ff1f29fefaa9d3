// The two-source resolution against data built from known profiles: exact recovery with
// selective bands and pure samples, true profiles inside their bands without them, and the
// geometry of the normalized scores and bounds.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/mcr/mcr_numerics.h"
#include "components/algservers/mcr/mcr_run.h"
#include "components/algservers/mcr/tests/mcr_test_data.h"
#include "interfaces/algservers/mcr.h"

namespace {

using mcrtest::UnitArea;

// FitRun gets the data as already preprocessed, and offset 0 with factor 1 says that nothing was
// done to it. A refusal is recorded as a failure but does not stop the test; the run returned is
// then empty.
mcr::McrRun RunOf(const Eigen::MatrixXd& x) {
  mcr::McrRun run;
  std::string error;
  EXPECT_TRUE(mcr::FitRun(x, Eigen::RowVectorXd::Zero(x.cols()), Eigen::RowVectorXd::Ones(x.cols()), run, error))
      << error;
  return run;
}

// Pass 0 for source or count where the matrix does not use it; for a position matrix, count 0
// means the optimal one.
Eigen::MatrixXd Matrix(const mcr::McrRun& run, unsigned which, unsigned source, unsigned count) {
  Eigen::MatrixXd m;
  std::string error;
  EXPECT_TRUE(mcr::RunMatrix(run, which, source, count, m, error)) << error;
  return m;
}

// The order of the resolved sources is the server's own: true source k is resolved source
// Match(k), the nearer of the two.
int Match(const Eigen::VectorXd& truth, const Eigen::MatrixXd& p) {
  // A tie goes to column 0.
  return (p.col(0) - truth).norm() <= (p.col(1) - truth).norm() ? 0 : 1;
}

// The place of profile p on the line between inner and outer: 0 at the inner, 1 at the outer.
double PlaceBetween(const Eigen::VectorXd& p, const Eigen::VectorXd& inner, const Eigen::VectorXd& outer) {
  // Projects p - inner onto d. With inner (0,0), outer (2,0) and p (1,1) this is 2 / 4 = 0.5, so a
  // distance off the line does not show and has to be tested separately. inner and outer must
  // differ, or the division is 0 / 0.
  const Eigen::VectorXd d = outer - inner;
  return d.dot(p - inner) / d.squaredNorm();
}

// Here the data leave no freedom: inner and outer profiles coincide, so all 21 positions must give
// the true profiles.
TEST(McrNumerics, SelectiveBandsAndPureSamplesRecoverTheProfilesAtEveryPosition) {
  const Eigen::MatrixXd s = mcrtest::SelectiveProfiles();
  const Eigen::MatrixXd c = mcrtest::Amounts(30, 0.0, 1.0);
  const Eigen::MatrixXd x = c * s.transpose();
  const mcr::McrRun run = RunOf(x);
  const Eigen::VectorXd truth[2] = {UnitArea(s.col(0)), UnitArea(s.col(1))};
  for (unsigned source = 1; source <= 2; ++source) {
    const Eigen::MatrixXd b = Matrix(run, MCR_MAT_BOUND_PROFILES, source, 0);
    EXPECT_LT((b.col(0) - b.col(1)).cwiseAbs().maxCoeff(), 1e-4) << source;
  }
  for (unsigned q = 1; q <= kMCRPositions; ++q) {
    const Eigen::MatrixXd p = Matrix(run, MCR_MAT_PROFILES, 0, q);
    for (int k = 0; k < 2; ++k) {
      // The two true sources must pick different columns; otherwise one resolved profile could
      // pass for both.
      EXPECT_NE(Match(truth[k], p), Match(truth[1 - k], p));
      EXPECT_LT((p.col(Match(truth[k], p)) - truth[k]).cwiseAbs().maxCoeff(), 1e-4) << q << " " << k;
    }
    const Eigen::MatrixXd a = Matrix(run, MCR_MAT_AMOUNTS, 0, q);
    // The tolerance is relative to the largest value in x. The residual check below compares sums
    // of squares, so 1e-10 there means a relative size of 1e-5.
    EXPECT_LT((a * p.transpose() - x).cwiseAbs().maxCoeff(), 1e-8 * x.cwiseAbs().maxCoeff()) << q;
    EXPECT_LT(Matrix(run, MCR_MAT_RESIDUALS, 0, q).squaredNorm(), 1e-10 * x.squaredNorm()) << q;
  }
}

// Amounts from 0.2 to 0.8 leave no sample with a single source, so the bands have width and the
// true profiles fall strictly inside them.
TEST(McrNumerics, OverlappingProfilesLieInTheirBandsOnOneSlopedLine) {
  const Eigen::MatrixXd s = mcrtest::OverlappingProfiles();
  const Eigen::MatrixXd x = mcrtest::Amounts(30, 0.2, 0.8) * s.transpose();
  const mcr::McrRun run = RunOf(x);
  const Eigen::MatrixXd inner = Matrix(run, MCR_MAT_PROFILES, 0, 1), outer = Matrix(run, MCR_MAT_PROFILES, 0, 21);
  for (int k = 0; k < 2; ++k) {
    const Eigen::VectorXd truth = UnitArea(s.col(k));
    // Matching once against the outer profiles is enough, as a source keeps its column at every
    // position.
    const int r = Match(truth, outer);
    const double t = PlaceBetween(truth, inner.col(r), outer.col(r));
    EXPECT_GT(t, 0.0) << k;
    EXPECT_LT(t, 1.0) << k;
    // On the line itself, not only between its ends.
    const Eigen::VectorXd onLine = inner.col(r) + t * (outer.col(r) - inner.col(r));
    EXPECT_LT((onLine - truth).cwiseAbs().maxCoeff(), 1e-8) << k;
  }
  // Points outer, inner, inner, outer on one line with the normalized scores, sloped.
  const Eigen::MatrixXd b = Matrix(run, MCR_MAT_BOUNDS, 0, 0), z = Matrix(run, MCR_MAT_NORMALIZED_SCORES, 0, 0);
  // Rows 0 and 3 of the bounds are the two outer points, so dir runs from one end of the line to
  // the other. along measures the distance from row 0 in that direction, across the distance off
  // the line.
  const Eigen::Vector2d dir = (b.row(3) - b.row(0)).transpose().normalized();
  // Both components must be clearly nonzero, which rules out a line parallel to either axis.
  EXPECT_GT(std::abs(dir(0)), 0.1);
  EXPECT_GT(std::abs(dir(1)), 0.1);
  auto along = [&](const Eigen::RowVector2d& p) { return (p - b.row(0)).dot(dir.transpose()); };
  auto across = [&](const Eigen::RowVector2d& p) { return std::abs((p - b.row(0)).dot(Eigen::RowVector2d(-dir(1), dir(0)))); };
  for (int k = 1; k < 4; ++k) {
    EXPECT_LT(across(b.row(k)), 1e-9) << k;
    EXPECT_LT(along(b.row(k - 1)), along(b.row(k))) << k;
  }
  // Rows 1 and 2 are the inner bounds, and the samples' scores must all lie between them. The
  // slack of 1e-12 lets a sample sit on a bound despite rounding.
  for (Eigen::Index i = 0; i < z.rows(); ++i) {
    EXPECT_LT(across(z.row(i)), 1e-9) << i;
    EXPECT_GE(along(z.row(i)), along(b.row(1)) - 1e-12) << i;
    EXPECT_LE(along(z.row(i)), along(b.row(2)) + 1e-12) << i;
  }
  // Position 11 midway between inner and outer, for both sources.
  const Eigen::MatrixXd mid = Matrix(run, MCR_MAT_PROFILES, 0, 11);
  // Position 11 is halfway from 1 to 21, and profiles change linearly with position, so the plain
  // mean of the two ends is expected.
  EXPECT_LT((mid - 0.5 * (inner + outer)).cwiseAbs().maxCoeff(), 1e-12);
  // The outer profiles dip no lower than the tolerance allows, and do touch zero.
  for (int k = 0; k < 2; ++k) EXPECT_NEAR(outer.col(k).minCoeff(), 0.0, 1e-9) << k;
}

TEST(McrNumerics, EigenvalueTableMatchesTheSvd) {
  // The noise gives x more than two singular values, so the percentages are tested against a total
  // that the two sources do not make up alone.
  const Eigen::MatrixXd x =
      mcrtest::Amounts(30, 0.2, 0.8) * mcrtest::OverlappingProfiles().transpose() + 0.01 * Eigen::MatrixXd::Random(30, 100);
  const Eigen::MatrixXd table = Matrix(RunOf(x), MCR_MAT_EIGENVALUES, 0, 0);
  const Eigen::VectorXd sv = Eigen::JacobiSVD<Eigen::MatrixXd>(x).singularValues();
  const double total = sv.squaredNorm();
  ASSERT_EQ(table.rows(), 2);
  ASSERT_EQ(table.cols(), 3);
  for (int k = 0; k < 2; ++k) {
    // Each row holds the squared singular value, its percentage of the total and the running
    // percentage. Squares of 9 and 1 in a total of 12.5 would give 72 and 8, with 80 as the
    // running figure in the second row.
    EXPECT_NEAR(table(k, 0), sv(k) * sv(k), 1e-8 * total) << k;
    EXPECT_NEAR(table(k, 1), 100 * sv(k) * sv(k) / total, 1e-8) << k;
  }
  EXPECT_NEAR(table(1, 2), 100 * (sv(0) * sv(0) + sv(1) * sv(1)) / total, 1e-8);
}

TEST(McrNumerics, NoisyDataKeepOuterBoundsWithinOnePercentBelowZero) {
  const Eigen::MatrixXd s = mcrtest::SelectiveProfiles();
  const Eigen::MatrixXd x = mcrtest::Amounts(30, 0.0, 1.0) * s.transpose() + 0.02 * Eigen::MatrixXd::Random(30, 100);
  const Eigen::MatrixXd outer = Matrix(RunOf(x), MCR_MAT_PROFILES, 0, 21);
  for (int k = 0; k < 2; ++k) {
    // The floor is 1.5 percent of the profile's highest value, one percent with half as much again
    // for slack. The next check requires a real dip below zero, so a bound that stopped exactly at
    // zero would fail.
    EXPECT_GE(outer.col(k).minCoeff(), -0.01 * outer.col(k).maxCoeff() * 1.5) << k;
    EXPECT_LT(outer.col(k).minCoeff(), 0.0) << k;
  }
}

TEST(McrNumerics, RefusedInputAndRequests) {
  std::string error;
  mcr::McrRun run;
  EXPECT_FALSE(mcr::CheckSources(3, error));
  EXPECT_EQ(error, "MCR resolves two sources; 3 were asked");
  const Eigen::VectorXd p = mcrtest::UnitArea(mcrtest::Band(50, 20, 5, false));
  // Every row is a multiple of p, so the data hold one independent source instead of two.
  const Eigen::MatrixXd rankOne = Eigen::VectorXd::LinSpaced(10, 1, 2) * p.transpose();
  EXPECT_FALSE(mcr::FitRun(rankOne, Eigen::RowVectorXd::Zero(50), Eigen::RowVectorXd::Ones(50), run, error));
  EXPECT_NE(error.find("two independent"), std::string::npos) << error;
  Eigen::MatrixXd missing = mcrtest::Amounts(10, 0, 1) * mcrtest::SelectiveProfiles().transpose();
  // A single missing value is enough for refusal.
  missing(3, 4) = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(mcr::FitRun(missing, Eigen::RowVectorXd::Zero(100), Eigen::RowVectorXd::Ones(100), run, error));
  // The same run went through both refusals and must still be empty, which also makes the matrix
  // request below fail.
  EXPECT_TRUE(run.Empty());
  Eigen::MatrixXd m;
  EXPECT_FALSE(mcr::RunMatrix(run, MCR_MAT_SCORES, 0, 0, m, error));

  run = RunOf(mcrtest::Amounts(10, 0, 1) * mcrtest::SelectiveProfiles().transpose());
  struct Case { unsigned which, source, count; const char* text; };
  // Each case breaks one argument and expects the text to quote it: a position past 21, a source
  // above and one below the range, and an unknown matrix number.
  const Case cases[] = {{MCR_MAT_PROFILES, 0, 22, "position 22"},
                        {MCR_MAT_BOUND_PROFILES, 3, 0, "source 3"},
                        {MCR_MAT_BOUND_AMOUNTS, 0, 0, "source 0"},
                        {11, 0, 0, "no matrix 11"}};
  for (const Case& c : cases) {
    EXPECT_FALSE(mcr::RunMatrix(run, c.which, c.source, c.count, m, error)) << c.text;
    EXPECT_NE(error.find(c.text), std::string::npos) << error;
  }
}

}  // namespace
