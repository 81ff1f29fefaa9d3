// The leading factors against Eigen's full SVD, on both paths and both orientations.
#include "components/algservers/common/partial_decomposition.h"
#include "components/algservers/common/bdc_svd.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// rows x cols with singular values 100 * 0.95^a and a fixed seed.
Eigen::MatrixXd Decaying(Eigen::Index rows, Eigen::Index cols) {
  std::mt19937 gen(7);
  std::normal_distribution<double> normal;
  auto random = [&](Eigen::Index r, Eigen::Index c) {
    return Eigen::MatrixXd(Eigen::MatrixXd::NullaryExpr(r, c, [&]() { return normal(gen); }));
  };
  const Eigen::Index k = std::min(rows, cols);
  // One generator feeds both draws, so u and v come from different random matrices. QR turns each
  // into orthonormal columns, k of them for the rows and k for the columns.
  Eigen::HouseholderQR<Eigen::MatrixXd> u(random(rows, k)), v(random(cols, k));
  Eigen::VectorXd s(k);
  for (Eigen::Index a = 0; a < k; ++a) s(a) = 100 * std::pow(0.95, double(a));
  // Multiplying by a rows x k identity takes the first k columns of the full Q. With orthonormal
  // factors on both sides, the diagonal s holds the singular values of the product, already
  // descending.
  return u.householderQ() * Eigen::MatrixXd::Identity(rows, k) * s.asDiagonal() *
         (v.householderQ() * Eigen::MatrixXd::Identity(cols, k)).transpose();
}

TEST(PartialDecompositionTest, LeadingFactorsMatchTheFullSvd) {
  // Tall and wide shapes, with a small count, a count of 120 out of 300, and one equal to the
  // smaller dimension (20 of 50 x 20).
  const struct {
    Eigen::Index rows, cols, count;
  } cases[] = {{600, 300, 6}, {300, 600, 6}, {600, 300, 120}, {50, 20, 20}, {20, 50, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + "x" + std::to_string(c.cols) + " k " + std::to_string(c.count));
    const Eigen::MatrixXd x = Decaying(c.rows, c.cols);
    LeadingFactors fit;
    std::string error;
    ASSERT_TRUE(FitLeadingFactors(x, c.count, fit, error)) << error;
    Eigen::BDCSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinV);
    // lambda is compared as squared singular values: 10000, 9025 and so on. The error is taken
    // relative to each value, since with count 120 the last one is only about 0.05 and an absolute
    // bound set by the first would hide its error.
    const Eigen::VectorXd lambda = svd.singularValues().head(c.count).array().square();
    EXPECT_LT(((fit.lambda - lambda).array() / lambda.array()).abs().maxCoeff(), 1e-8);
    for (Eigen::Index a = 0; a < c.count; ++a) {
      // A singular vector is fixed only up to its sign, so the absolute dot product of two unit
      // vectors is tested: 1 means the same direction.
      EXPECT_NEAR(std::fabs(fit.loadings.col(a).dot(svd.matrixV().col(a))), 1.0, 1e-8) << a;
      Eigen::Index at = 0;
      // The sign is checked apart from the direction: the entry largest in absolute value, found
      // here by its row, has to be positive.
      fit.loadings.col(a).cwiseAbs().maxCoeff(&at);
      EXPECT_GT(fit.loadings(at, a), 0) << "largest loading positive";
    }
    EXPECT_LT((fit.scores - x * fit.loadings).norm(), 1e-12 * fit.scores.norm()) << "scores from the data";
  }
}

TEST(PartialDecompositionTest, CountsOutsideTheDataAreRefused) {
  const Eigen::MatrixXd x = Decaying(8, 5);
  LeadingFactors fit;
  std::string error;
  // An 8 x 5 matrix has at most 5 factors, so 0 and 6 lie just outside the range and the 5 below
  // is its upper end.
  EXPECT_FALSE(FitLeadingFactors(x, 0, fit, error));
  EXPECT_FALSE(FitLeadingFactors(x, 6, fit, error));
  EXPECT_FALSE(error.empty());
  ASSERT_TRUE(FitLeadingFactors(x, 5, fit, error));
  EXPECT_EQ(fit.spectrum.size(), 5) << "the dense path keeps the whole spectrum";
}

}  // namespace
