/*
 * Checks the three distance functions against expected, which inverts the covariance with Eigen
 * and evaluates the quadratic form row by row. One case has a result that can be worked out by
 * hand, and the last one feeds each function a covariance that has no inverse.
 */
#include "ondrel/numerics/mahalanobis.h"

#include <Eigen/Dense>
#include <memory>

#include "velmar/numerics/tests/numeric_test_support.h"

namespace ondrel {
namespace {

using Mahalanobis = numtest::NumericTest;

// Swaps the index order: Matrix takes (column, row) from 1, Eigen takes (row, column) from 0.
Eigen::MatrixXd toEigen(const Matrix& m) {
  Eigen::MatrixXd e(m.GetRows(), m.GetCols());
  for (ULONG c = 1; c <= m.GetCols(); ++c)
    for (ULONG r = 1; r <= m.GetRows(); ++r) e(r - 1, c - 1) = m.Get(c, r);
  return e;
}

// (x - m) C^-1 (x - m)^T per row, computed plainly in double.
Eigen::VectorXd expected(const Eigen::MatrixXd& x, const Eigen::RowVectorXd& mean, const Eigen::MatrixXd& cov) {
  const Eigen::MatrixXd inverse = cov.inverse();
  Eigen::VectorXd d(x.rows());
  for (Eigen::Index i = 0; i < x.rows(); ++i) {
    const Eigen::RowVectorXd v = x.row(i) - mean;
    d(i) = v * inverse * v.transpose();
  }
  return d;
}

// Divides by n - 1, as the tested code does; the means here are not rounded to float, which the
// tolerances absorb.
Eigen::MatrixXd covariance(const Eigen::MatrixXd& x) {
  const Eigen::MatrixXd c = x.rowwise() - x.colwise().mean();
  return c.transpose() * c / double(x.rows() - 1);
}

void sample(Matrix& m) { numtest::fill(m, {{1, 4, 2, 8, 5, 7}, {3, 1, 4, 1, 5, 9}, {2, 7, 1, 8, 2, 8}}); }

TEST_F(Mahalanobis, Mdist1OfASquareIsOneAndAHalfEverywhereAndKeepsTheData) {
  Matrix x;
  // The corners of a square around (2, 3): every deviation is 1 or -1, so each variance is 4/3 and
  // the covariance 0. The inverse has 3/4 on its diagonal, and each corner gets 3/4 + 3/4 = 1.5.
  numtest::fill(x, {{1, 3, 1, 3}, {2, 2, 4, 4}});
  Vector d;
  ASSERT_TRUE(Mdist1(&x, &d));
  ASSERT_EQ(d.Size(), 4u);
  for (ULONG i = 1; i <= 4; ++i) EXPECT_NEAR(d.Get(i), 1.5, 1e-5) << i;
  EXPECT_EQ(numtest::column(x, 1), (std::vector<float>{1, 3, 1, 3}));
  EXPECT_EQ(numtest::column(x, 2), (std::vector<float>{2, 2, 4, 4}));
}

TEST_F(Mahalanobis, Mdist2AndMdist3MatchThePlainForm) {
  Matrix r, t;
  sample(r);
  numtest::fill(t, {{0, 3, 9}, {2, 2, 2}, {5, 1, 0}});
  const Eigen::MatrixXd re = toEigen(r), te = toEigen(t);
  Vector d;
  ASSERT_TRUE(Mdist2(&r, &t, &d));
  const Eigen::VectorXd want2 = expected(te, re.colwise().mean(), covariance(re));
  // The tolerance grows with the expected value, since float rounding grows with large distances.
  for (ULONG i = 1; i <= 3; ++i) EXPECT_NEAR(d.Get(i), want2(i - 1), 1e-3 * (1 + want2(i - 1))) << i;
  EXPECT_EQ(toEigen(t), te);

  // A given covariance and a mean of the wrong length: X's own means are used and handed back.
  Matrix c(3, 3);
  const Eigen::Matrix3d ce = (Eigen::Matrix3d() << 4, 1, 0.5, 1, 3, 0.2, 0.5, 0.2, 2).finished();
  for (ULONG i = 1; i <= 3; ++i)
    for (ULONG j = 1; j <= 3; ++j) c.Set(i, j, static_cast<float>(ce(j - 1, i - 1)));
  // Left without the three elements that would make it count as a given mean.
  Vector mean;
  std::unique_ptr<Matrix> out(Mdist3(&mean, &r, &c));
  ASSERT_TRUE(out);
  ASSERT_EQ(out->GetCols(), 1u);
  ASSERT_EQ(out->GetRows(), 6u);
  const Eigen::VectorXd want3 = expected(re, re.colwise().mean(), ce);
  for (ULONG i = 1; i <= 6; ++i) EXPECT_NEAR(out->Get(1, i), want3(i - 1), 1e-4 * (1 + want3(i - 1))) << i;
  EXPECT_NEAR(mean.Get(1), re.col(0).mean(), 1e-6);
  // C was inverted in place, so it is compared with the inverse of the matrix it was filled from.
  EXPECT_TRUE(toEigen(c).isApprox(ce.inverse(), 1e-5));
}

TEST_F(Mahalanobis, ASingularCovarianceFails) {
  Matrix x;
  // The second column is twice the first, so the determinant is 5/3 * 20/3 - (10/3)^2 = 0.
  numtest::fill(x, {{1, 2, 3, 4}, {2, 4, 6, 8}});
  Vector d;
  EXPECT_FALSE(Mdist1(&x, &d));
  EXPECT_EQ(testkit::TakeError(), kErrSingular);
  Matrix t;
  numtest::fill(t, {{0, 1}, {1, 0}});
  // Only the reference matters for the inversion, so the test rows cannot rescue it.
  EXPECT_FALSE(Mdist2(&x, &t, &d));
  EXPECT_EQ(testkit::TakeError(), kErrSingular);
  Matrix c(2, 2);
  // Equal elements throughout make the two rows identical, so this one has no inverse either.
  c.Set(1.0f);
  Vector mean;
  EXPECT_EQ(Mdist3(&mean, &x, &c), nullptr);
  EXPECT_EQ(testkit::TakeError(), kErrSingular);
}

}  // namespace
}  // namespace ondrel
