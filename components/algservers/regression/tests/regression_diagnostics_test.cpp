/*
 * Checks OutlierDiagnostics row by row against the plain formulas worked out on NIPALS scores, and
 * OutlierThresholds against tabulated critical values. The function is given an orthonormal basis
 * while the expected values use the raw scores, so agreement also shows that only the space they
 * span matters. Both tests end with a case that has no degrees of freedom left.
 */
#include "components/algservers/regression/regression_diagnostics.h"

#include <gtest/gtest.h>

#include "testing/regression_test_data.h"
#include "velmar/numerics/distributions.h"

namespace {

TEST(RegressionDiagnostics, DiagnosticsAreThePlainFormsOnNipalsScores) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(15, 12, x, y, 3);
  const Eigen::MatrixXd xc = x.rowwise() - regtest::Means(x);
  const Eigen::VectorXd yc = y.array() - y.mean();
  const Eigen::Index n = 15, k = 3;
  const regtest::Nipals ref = regtest::NipalsPls1(xc, yc, k);
  const Eigen::MatrixXd t = ref.t;
  // The thin Q spans the same columns as t, so the squared norm of row i of u equals t_i (T'T)^-1
  // t_i', the m computed below.
  const Eigen::MatrixXd u = t.householderQr().householderQ() * Eigen::MatrixXd::Identity(n, k);
  const Eigen::VectorXd e = yc - xc * ref.b.col(k - 1);
  const Eigen::VectorXd q = (xc - t * ref.p.transpose()).rowwise().squaredNorm();
  const Eigen::MatrixXd d = OutlierDiagnostics(u, e, q, true, 1);
  const Eigen::MatrixXd tt = t.transpose() * t;
  // 15 - 3 - 1 = 11 degrees of freedom; the 1 is the rank used by centring, passed as the last
  // argument above.
  const double s2 = e.squaredNorm() / double(n - k - 1);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double m = t.row(i) * tt.ldlt().solve(t.row(i).transpose());
    const double h = 1.0 / double(n) + m;
    EXPECT_NEAR(d(i, 0), double(n - 1) * m, 1e-9) << i;
    EXPECT_NEAR(d(i, 4), h, 1e-10) << i;
    EXPECT_NEAR(d(i, 1), e(i) / std::sqrt(s2 * (1 - h)), 1e-8) << i;
    const double ratio = double(n) * q(i) / q.sum();
    EXPECT_NEAR(d(i, 2), ratio, 1e-10) << i;
    EXPECT_NEAR(d(i, 3), 1.0 - Fdist(1.0f, float(n - k - 1), float(ratio)), 1e-6) << i;
  }
  // No 1/n without centring; no degrees of freedom left: ratios 1e38.
  EXPECT_NEAR(OutlierDiagnostics(u, e, q, false, 0)(0, 4), d(0, 4) - 1.0 / double(n), 1e-12);
  const Eigen::MatrixXd none = OutlierDiagnostics(u, e, q, true, int(n - k));
  EXPECT_EQ(none(0, 1), 1e38);
  EXPECT_EQ(none(0, 2), 1e38);
}

TEST(RegressionDiagnostics, ThresholdsMatchPublishedTableValues) {
  // n 20, k 3, one rank for centring: d = 16. F(3, 17; .95) = 3.197, t(16; .975) = 2.120,
  // F(1, 16; .95) = 4.494. The library's F critical values are good to about 1e-3 relative.
  const Eigen::VectorXd t = OutlierThresholds(20, 3, 1, 0.95f);
  EXPECT_NEAR(t(0), 3.0 * 399.0 / (20.0 * 17.0) * 3.197, 1e-3 * t(0));
  EXPECT_NEAR(t(1), 2.120, 1e-3);
  EXPECT_NEAR(t(2), 4.494, 1e-3 * t(2));
  EXPECT_FLOAT_EQ(float(t(3)), 0.95f);
  // 2 * 3 / 20 = 0.3; for 5 samples the same ratio is 6 / 5 = 1.2, and the expected limit stops at
  // 1.0.
  EXPECT_DOUBLE_EQ(t(4), 0.3);
  EXPECT_DOUBLE_EQ(OutlierThresholds(5, 3, 0, 0.95f)(4), 1.0);
  EXPECT_EQ(OutlierThresholds(4, 3, 1, 0.95f), Eigen::VectorXd::Zero(5)) << "d = 0";
}

}  // namespace
