// The leave-one-out path: the secular-equation downdate against Eigen's dense eigensolver of the
// downdated matrix, and whole leave-one-out folds against refits written out in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include <Eigen/Dense>

#include "components/algservers/pcr/pcr_folds.h"
#include "components/algservers/common/bdc_svd.h"
#include "components/algservers/pcr/rank_one_downdate.h"

namespace {

// Each case builds diag(d) - rho z z' densely and checks the pairs from LeadingDowndated in three
// ways: the vectors are orthonormal, the values match the dense solver's, and each vector
// satisfies the eigenvalue equation. The last two tolerances scale with d(0), the largest entry of
// d.
TEST(RankOneDowndateTest, LeadingPairsAreThoseOfTheDenseSolver) {
  struct Case {
    Eigen::Index r, count;
    double rho;
    int zeros;  // positions of z set to 0, which keep their eigenpair
    const char* what;
  } cases[] = {{40, 6, 1.0, 0, "generic"},
               {300, 10, 1.0 + 1.0 / 299, 0, "wide, leave-one-out weight"},
               {50, 8, 0.7, 5, "z vanishing in places"},
               {12, 12, 2.0, 2, "every pair"},
               {30, 5, 1e-9, 0, "a tiny downdate"}};
  for (const Case& c : cases) {
    // Eigen's Random draws from rand(), so seeding by size makes each case repeatable by itself.
    srand(unsigned(c.r));
    // Random lies in [-1, 1], so the squares of 0.5 to 2.5 give positive entries from 0.25 to
    // 6.25.
    Eigen::VectorXd d = (Eigen::ArrayXd::Random(c.r) + 1.5).square().matrix();
    std::sort(d.data(), d.data() + d.size(), std::greater<double>());
    Eigen::VectorXd z = Eigen::VectorXd::Random(c.r);
    // The zeros fall at 0, 3, 6 and so on, so r must exceed 3 * (zeros - 1); five zeros reach
    // position 12 of 50.
    for (int k = 0; k < c.zeros; ++k) z(3 * k) = 0;
    const Eigen::MatrixXd m = Eigen::MatrixXd(d.asDiagonal()) - c.rho * z * z.transpose();
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> dense(m);
    Downdated got;
    ASSERT_TRUE(LeadingDowndated(d, z, c.rho, c.count, got)) << c.what;
    ASSERT_EQ(got.values.size(), c.count) << c.what;
    EXPECT_LE((got.vectors.transpose() * got.vectors - Eigen::MatrixXd::Identity(c.count, c.count)).norm(), 1e-12)
        << c.what;
    for (Eigen::Index a = 0; a < c.count; ++a) {
      // The dense solver sorts ascending while the downdate returns the largest first: with r =
      // 40, pair 0 is compared with entry 39.
      const double want = dense.eigenvalues()(c.r - 1 - a);
      EXPECT_NEAR(got.values(a), want, 1e-12 * d(0)) << c.what << " pair " << a;
      // The residual is tested instead of the vector itself, because an eigenvector's sign is
      // arbitrary.
      EXPECT_LE((m * got.vectors.col(a) - want * got.vectors.col(a)).norm(), 1e-11 * d(0)) << c.what << " pair " << a;
    }
  }
}

TEST(RankOneDowndateTest, CloseEigenvaluesWhereZDoesNotVanishAreLeftToTheCaller) {
  Eigen::VectorXd d(4);
  d << 4, 2, 2, 1;
  Downdated got;
  // The value 2 occurs twice with z equal to 1 at both places, so the call has to report false.
  EXPECT_FALSE(LeadingDowndated(d, Eigen::VectorXd::Ones(4), 1.0, 2, got));
}

// Three overlapping bands with noise, so that most factors lie in a nearly flat noise floor.
Eigen::MatrixXd Bands(Eigen::Index n, Eigen::Index p, Eigen::VectorXd& y) {
  srand(7);
  const Eigen::MatrixXd h = (Eigen::MatrixXd::Random(n, 3).array() + 1) / 2;
  // The bands are centred at 0.35, 0.5 and 0.65 of the column range; y is the height of the middle
  // one.
  Eigen::MatrixXd shape(3, p);
  for (Eigen::Index j = 0; j < p; ++j)
    for (int b = 0; b < 3; ++b) shape(b, j) = std::exp(-0.5 * std::pow((double(j) / double(p - 1) - 0.35 - 0.15 * b) / 0.1, 2));
  y = h.col(1);
  return h * shape + 0.01 * Eigen::MatrixXd::Random(n, p) + Eigen::MatrixXd::Constant(n, p, 0.2);
}

TEST(RankOneDowndateTest, LeaveOneOutFoldsAreRefitsWithoutTheSample) {
  struct Case {
    Eigen::Index n, p;
    bool centre;
    const char* what;
  } cases[] = {{90, 140, true, "sample kernel"}, {150, 60, true, "cross-product"}, {70, 100, false, "uncentred"}};
  const int count = 10;
  for (const Case& c : cases) {
    Eigen::VectorXd y;
    const Eigen::MatrixXd x = Bands(c.n, c.p, y);
    std::vector<Fold> folds;
    // Fold i holds out sample i alone, so row i of the results belongs to the refit without that
    // sample.
    for (Eigen::Index i = 0; i < c.n; ++i) folds.push_back({i});
    // The decomposition handed over is of x as it stands, uncentred even when the case centres,
    // with 12 factors for the 10 compared.
    Eigen::BDCSVD<Eigen::MatrixXd> whole(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const PcrFoldResults got = PcrKernelValidated(x, y, c.centre, folds, count, whole.matrixU().leftCols(12),
                                                  whole.matrixV().leftCols(12));
    Eigen::MatrixXd predicted(c.n, count), mahal(c.n, count);
    for (Eigen::Index i = 0; i < c.n; ++i) {
      Eigen::MatrixXd xt(c.n - 1, c.p);
      Eigen::VectorXd yt(c.n - 1);
      for (Eigen::Index r = 0, t = 0; r < c.n; ++r)
        if (r != i) xt.row(t) = x.row(r), yt(t++) = y(r);
      const Eigen::RowVectorXd mx = c.centre ? Eigen::RowVectorXd(xt.colwise().mean()) : Eigen::RowVectorXd::Zero(c.p);
      const double my = c.centre ? yt.mean() : 0.0;
      const Eigen::MatrixXd xc = xt.rowwise() - mx;
      Eigen::BDCSVD<Eigen::MatrixXd> svd(xc, Eigen::ComputeThinU | Eigen::ComputeThinV);
      double sum = my, t2 = 0;
      for (int a = 0; a < count; ++a) {
        const double s = svd.singularValues()(a);
        // The left-out sample is centred with the mean of the remaining rows, never with a mean it
        // took part in.
        const double t = (x.row(i) - mx).dot(svd.matrixV().col(a));
        // The coefficient on factor a is u'y / s, and the running sum makes column a the
        // prediction from a + 1 factors.
        sum += t * svd.matrixU().col(a).dot((yt.array() - my).matrix()) / s;
        t2 += t * t / (s * s);
        predicted(i, a) = sum;
        // The refit has n - 1 samples, so score variances divide by n - 2: with n = 90 the factor
        // is 88.
        mahal(i, a) = double(c.n - 2) * t2;
      }
    }
    EXPECT_LE((got.predicted[0] - predicted).norm(), 1e-8 * predicted.norm()) << c.what;
    EXPECT_LE((got.mahal[0] - mahal).norm(), 1e-8 * mahal.norm()) << c.what;
  }
}

}  // namespace
