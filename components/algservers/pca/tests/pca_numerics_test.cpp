// The PCA tables at their edges, against closed forms and published values.
#include "components/algservers/pca/pca_numerics.h"
#include "components/algservers/common/bdc_svd.h"

#include <gtest/gtest.h>

#include <random>

#include "velmar/numerics/distributions.h"

namespace {

TEST(PcaNumericsTest, TheNormalQuantileMatchesPublishedValues) {
  const std::pair<double, double> table[] = {
      {0.5, 0.0}, {0.95, 1.6448536269514722}, {0.975, 1.959963984540054}, {0.99, 2.3263478740408408},
      {0.001, -3.090232306167813}, {0.9999, 3.7190164854556804}};
  // At 0 and 1 the normal quantile is infinite, so the two checks after this loop expect exactly
  // kPcaMissing instead of a number.
  for (auto [p, z] : table) EXPECT_NEAR(pca::NormalQuantile(p), z, 1e-12) << p;
  EXPECT_EQ(pca::NormalQuantile(0.0), pca::kPcaMissing);
  EXPECT_EQ(pca::NormalQuantile(1.0), pca::kPcaMissing);
}

TEST(PcaNumericsTest, ThetaByTracesEqualsThetaFromTheWholeSpectrum) {
  std::mt19937 gen(3);
  std::normal_distribution<double> normal;
  // Both shapes are tried, more rows than columns and the reverse. Centring takes one rank from
  // the 12 by 40 block, so its last eigenvalue is only rounding.
  for (auto [rows, cols] : {std::pair<int, int>{40, 12}, {12, 40}}) {
    Eigen::MatrixXd x = Eigen::MatrixXd::NullaryExpr(rows, cols, [&]() { return normal(gen); });
    x = x.rowwise() - x.colwise().mean();
    Eigen::BDCSVD<Eigen::MatrixXd> svd(x);
    // The eigenvalues here are squared singular values, not yet divided by rows - 1;
    // ThetaFromSpectrum is given rows for that.
    const Eigen::VectorXd spectrum = svd.singularValues().array().square();
    const Eigen::MatrixXd byTraces = pca::ThetaFromTraces(x, spectrum.head(5), 5);
    const Eigen::MatrixXd bySpectrum = pca::ThetaFromSpectrum(spectrum, 5, rows);
    EXPECT_LT((byTraces - bySpectrum).cwiseAbs().maxCoeff() / bySpectrum.cwiseAbs().maxCoeff(), 1e-10);
    double plain = 0;
    // Theta 2 at k = 2 sums the squared variances of the factors left out, so the zero-based index
    // starts at 2.
    for (Eigen::Index a = 2; a < spectrum.size(); ++a) plain += std::pow(spectrum(a) / (rows - 1), 2);
    EXPECT_NEAR(bySpectrum(1, 1), plain, 1e-12 * plain) << "theta 2 at k = 2";
  }
}

TEST(PcaNumericsTest, CutoffsAtTheEdgesOfTheirDegreesOfFreedom) {
  // n = 10, m = 4, mean-centre (r = 0 as n > m); s0 from e = 6.
  const Eigen::VectorXd at2 = pca::Thresholds(10, 4, 2, SCALING_MEAN_CENTER, 6.0, 0.95f, nullptr);
  // The divisor is (m - k)(n - k - r) = (4 - 2)(10 - 2 - 0) = 16, which makes s0 = sqrt(0.375),
  // about 0.612.
  const double s0 = std::sqrt(6.0 / (2 * 8));
  // The T2 cutoff is F(k, n - k) k (n^2 - 1) / (n (n - k)); with n = 10 and k = 2 the factor is
  // 198 / 80 = 2.475.
  EXPECT_NEAR(at2(0), FTabl(2, 8, 0.95f) * 2 * 99 / (10.0 * 8), 1e-9);
  EXPECT_NEAR(at2(1), std::sqrt(FTabl(1, 8, 0.95f)) * s0 * std::sqrt(0.8), 1e-9);
  EXPECT_NEAR(at2(2), FTabl(1, 8, 0.95f), 1e-12);
  EXPECT_EQ(at2(4), 0.0) << "no Q limit without theta";
  // n = 4, m = 6, mean-centre: r = 1; k = 3 gives d = 0, k = 4 gives d = -1 and k >= n.
  const Eigen::VectorXd d0 = pca::Thresholds(4, 6, 3, SCALING_MEAN_CENTER, 1.0, 0.95f, nullptr);
  EXPECT_EQ(d0(1), 0.0) << "residual cutoff 0 at d = 0";
  EXPECT_NEAR(d0(2), FTabl(1, 1, 0.95f), 1e-9) << "one degree of freedom for d <= 1";
  const Eigen::VectorXd past = pca::Thresholds(4, 6, 4, SCALING_MEAN_CENTER, 1.0, 0.95f, nullptr);
  EXPECT_EQ(past(0), 0.0) << "k >= n: no T2 cutoff";
  EXPECT_EQ(past(1), 0.0);
  EXPECT_EQ(pca::SZero(5.0, 4, 6, 3, 1), 0.0) << "k >= n - r";
  EXPECT_EQ(pca::SZero(5.0, 10, 4, 4, 0), 0.0) << "k >= m";
  EXPECT_EQ(pca::Thresholds(10, 4, 2, SCALING_NONE, 1.0, 1.5f, nullptr)(0), pca::kPcaMissing)
      << "a refused probability gives the missing value";
}

TEST(PcaNumericsTest, FRatiosWithoutResidualDegreesOfFreedomAreMissingUnlessNothingIsLeft) {
  // Four samples of six variables, mean-centred (r = 1): three factors leave d = 0.
  Eigen::MatrixXd x(4, 6);
  x << 1, 2, 0, 1, 3, 1, 2, 0, 1, 1, 0, 2, 0, 1, 2, 3, 1, 0, 3, 3, 1, 0, 2, 2;
  x = x.rowwise() - x.colwise().mean();
  Eigen::BDCSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinV);
  const Eigen::MatrixXd p = svd.matrixV().leftCols(3), t = x * p;
  Eigen::MatrixXd partial = x;
  // Columns of p are orthonormal, so this projection keeps the scores of row 0 and leaves a
  // residual of rounding size.
  partial.row(0) = t.row(0) * p.transpose();  // a sample with no residual at all
  // and one off the factors' plane.
  partial.row(1) += (Eigen::MatrixXd::Identity(6, 6) - p * p.transpose()).col(0).transpose();
  // The scores are taken again from the altered rows so that they match partial, while the
  // eigenvalues passed below still come from the untouched t.
  const Eigen::MatrixXd tp = partial * p;
  // The input holds pointers to partial, tp and p, so these must outlive the call to Diagnostics.
  pca::DiagnosticInput in{&partial, &tp, &p, t.colwise().squaredNorm().transpose(), 1.0, 3, SCALING_MEAN_CENTER};
  const Eigen::MatrixXd d = pca::Diagnostics(in);
  EXPECT_NEAR(d(0, 4), 0.0, 1e-20);
  // Q of this row may be a rounding residue, yet the ratio must be exactly 0.
  EXPECT_EQ(d(0, 2), 0.0) << "no residual: F ratio 0";
  EXPECT_EQ(d(1, 2), pca::kPcaMissing);
  EXPECT_EQ(d(1, 3), pca::kPcaMissing);
}

}  // namespace
