/*
 * Checks the PLS1 fit and what is derived from it: regression vectors, NIPALS scores and loadings.
 * The 60 x 401 set is compared with the reference NipalsPls1, and the 8 x 3 set with closed forms
 * and with the cases where the fit ends early. Both sets come centred from their helpers, as no
 * test centres them again.
 */
#include "components/algservers/regression/pls1_bidiag.h"

#include <gtest/gtest.h>

#include "testing/regression_test_data.h"

namespace {

using regtest::NipalsPls1;

struct Centred {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
};

Centred NirCentred() {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(60, 401, x, y);
  return {x.rowwise() - regtest::Means(x), y.array() - y.mean()};
}

// 8 x 3, mean-centred in the test.
Centred SmallCentred() {
  Eigen::MatrixXd x(8, 3);
  // Filled row by row: the first sample is 1.0, 2.0, 0.5.
  x << 1.0, 2.0, 0.5, 2.0, 1.5, 1.0, 3.0, 3.5, 0.2, 4.0, 2.5, 1.8, 5.0, 4.0, 0.9, 6.0, 6.5, 2.2, 7.0, 5.0, 1.1,
      8.0, 7.5, 3.0;
  Eigen::VectorXd y(8);
  y << 1.2, 2.1, 2.9, 4.3, 4.8, 6.4, 6.9, 8.3;
  return {x.rowwise() - regtest::Means(x), y.array() - y.mean()};
}

TEST(Pls1Bidiag, RegressionVectorsEqualNipalsForOneToTenFactors) {
  const Centred d = NirCentred();
  // One fit with ten factors serves all counts; column k of b is the vector for k + 1 factors.
  const Pls1Factors f = FitPls1(d.x, d.y, 10);
  ASSERT_EQ(f.v.cols(), 10);
  const Eigen::MatrixXd b = Pls1RegressionVectors(f, 10);
  const regtest::Nipals ref = NipalsPls1(d.x, d.y, 10);
  for (Eigen::Index k = 0; k < 10; ++k)
    EXPECT_LE((b.col(k) - ref.b.col(k)).norm(), 1e-5 * ref.b.col(k).norm()) << "factors " << k + 1;
}

TEST(Pls1Bidiag, WeightsScoresAndLoadingsAreTheNipalsOnes) {
  const Centred d = NirCentred();
  const Pls1Factors f = FitPls1(d.x, d.y, 6);
  const regtest::Nipals ref = NipalsPls1(d.x, d.y, 6);
  const Eigen::MatrixXd t = Pls1NipalsScores(f), p = Pls1NipalsLoadings(f, d.x);
  for (Eigen::Index a = 0; a < 6; ++a) {
    // A factor's direction is fixed up to its sign. Weight, score and loading flip together, so
    // the sign found from the weights serves all three comparisons.
    const double sign = f.v.col(a).dot(ref.w.col(a)) < 0 ? -1.0 : 1.0;
    EXPECT_LE((sign * f.v.col(a) - ref.w.col(a)).norm(), 1e-6) << a;
    EXPECT_LE((sign * t.col(a) - ref.t.col(a)).norm(), 1e-6 * ref.t.col(a).norm()) << a;
    EXPECT_LE((sign * p.col(a) - ref.p.col(a)).norm(), 1e-6 * ref.p.col(a).norm()) << a;
  }
  // X V = U S with U orthonormal.
  EXPECT_LE((d.x * f.v - f.u * f.s).norm(), 1e-9 * d.x.norm());
  // Six factors, hence the 6 x 6 identity.
  EXPECT_LE((f.u.transpose() * f.u - Eigen::MatrixXd::Identity(6, 6)).norm(), 1e-10);
}

TEST(Pls1Bidiag, ClosedFormsOnASmallCentredSet) {
  const Centred d = SmallCentred();
  const Pls1Factors f = FitPls1(d.x, d.y, 3);
  ASSERT_EQ(f.v.cols(), 3);
  const Eigen::MatrixXd b = Pls1RegressionVectors(f, 3);
  // Every factor: least squares.
  const Eigen::VectorXd ls = d.x.colPivHouseholderQr().solve(d.y);
  // With three factors for three columns nothing of the column space is left out, so the result
  // has to meet the QR solution.
  EXPECT_LE((b.col(2) - ls).norm(), 1e-10 * ls.norm());
  // One factor: w (w' X'X w)^-1 w' X'y with w along X'y.
  const Eigen::VectorXd xy = d.x.transpose() * d.y, w = xy.normalized();
  // Projected on w, the problem is a regression on the single score X w: the slope is w'X'y over
  // its squared length.
  const Eigen::VectorXd b1 = w * (w.dot(xy) / (d.x * w).squaredNorm());
  EXPECT_LE((b.col(0) - b1).norm(), 1e-12 * b1.norm());
}

TEST(Pls1Bidiag, StopsWhereTheSpaceIsExhaustedAndRepeatsTheLastVector) {
  const Centred d = SmallCentred();
  const Pls1Factors f = FitPls1(d.x, d.y, 5);  // more than the 3 columns allow
  ASSERT_EQ(f.v.cols(), 3);
  const Eigen::MatrixXd b = Pls1RegressionVectors(f, 5);
  // Column 4 stands for five factors and column 2 for three. The match is exact because the vector
  // is repeated, not computed again.
  EXPECT_EQ(b.col(4), b.col(2));
  // y along one direction of X: one factor reaches it exactly.
  const Eigen::VectorXd y = d.x.col(0);
  // A single column equal to y leaves no residual after one factor, so the fit returns 1 although
  // 3 were asked for.
  const Eigen::MatrixXd single = d.x.col(0);
  EXPECT_EQ(FitPls1(single, y, 3).v.cols(), 1);
  // A zero y gives no factor and zero vectors.
  const Pls1Factors none = FitPls1(d.x, Eigen::VectorXd::Zero(8), 2);
  // With a zero y, X'y is zero too and gives no first direction. The regression vectors still keep
  // their full 3 x 2 shape.
  EXPECT_EQ(none.v.cols(), 0);
  EXPECT_EQ(Pls1RegressionVectors(none, 2), Eigen::MatrixXd::Zero(3, 2));
}

}  // namespace
