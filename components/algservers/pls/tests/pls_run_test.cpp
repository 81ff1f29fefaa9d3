/*
 * Fits PLS runs on small or generated data and checks the matrices they give out against figures
 * worked out separately. Each test makes its own PlsRun, lets FitRun fill it, then reads results
 * by item, response and factor count. Responses count from zero; factor counts start at one, and a
 * count of 0 asks for the regression vector at the chosen optimum. The run is state that changes:
 * a successful fit replaces it, a refused one leaves it, and asking for the factor selection moves
 * its optimum.
 */
#include "components/algservers/pls/pls_run.h"

#include <gtest/gtest.h>

#include "testing/regression_test_data.h"
#include "interfaces/algservers/pls.h"

namespace {

using pls::PlsRun;
using pls::Settings;

// With three variables at most three factors exist, so a full PLS fit can be compared with
// ordinary least squares. The matrices are sized first because Eigen's comma initializer does not
// resize; it fills x row by row.
void Small(Eigen::MatrixXd& x, Eigen::MatrixXd& y) {
  x.resize(8, 3);
  x << 1.0, 2.0, 0.5, 2.0, 1.5, 1.0, 3.0, 3.5, 0.2, 4.0, 2.5, 1.8, 5.0, 4.0, 0.9, 6.0, 6.5, 2.2, 7.0, 5.0, 1.1,
      8.0, 7.5, 3.0;
  y.resize(8, 2);
  y.col(0) << 1.2, 2.1, 2.9, 4.3, 4.8, 6.4, 6.9, 8.3;
  y.col(1) << 0.3, -0.2, 1.1, 0.4, 0.9, 1.6, 0.8, 2.0;
}

// Uses EXPECT rather than ASSERT because a function that returns a value cannot hold a fatal
// assertion. After a refusal the test is marked failed but goes on with whatever out holds.
Eigen::MatrixXd Ask(PlsRun& run, unsigned which, unsigned y, unsigned k) {
  Eigen::MatrixXd out;
  std::string error;
  EXPECT_TRUE(pls::RunMatrix(run, which, y, k, out, error)) << which << ": " << error;
  return out;
}

TEST(PlsRun, FittedYIsTheCentredFitPlusTheMeanAndAllFactorsAreLeastSquares) {
  Eigen::MatrixXd x, y;
  Small(x, y);
  PlsRun run;
  std::string error;
  ASSERT_TRUE(pls::FitRun(x, y, {}, Settings{SCALING_MEAN_CENTER, 5, 0.95f}, run, error)) << error;
  ASSERT_EQ(run.ys.size(), 2u);
  const Eigen::MatrixXd xc = x.rowwise() - x.colwise().mean();
  for (unsigned j = 0; j < 2; ++j) {
    const Eigen::VectorXd yc = y.col(j).array() - y.col(j).mean();
    // Three factors span the whole space of the three centred variables, so the PLS vector must
    // equal this least squares solution.
    const Eigen::VectorXd ls = xc.colPivHouseholderQr().solve(yc);
    // 5 asked, 3 possible (8 samples, 3 variables).
    EXPECT_EQ(Ask(run, PLS_MAT_ERRORS, j, 0).rows(), 3);
    const Eigen::MatrixXd b = Ask(run, PLS_MAT_REGRESSION, j, 3);
    EXPECT_LE((b.col(0) - ls).norm(), 1e-10 * ls.norm());
    const Eigen::MatrixXd fit = Ask(run, PLS_MAT_Y_FIT, j, 3);
    // The solution was found on centred data, so the response mean is added back before comparing
    // with the fit in original units.
    const Eigen::VectorXd want = (xc * ls).array() + y.col(j).mean();
    EXPECT_LE((fit.col(1) - want).norm(), 1e-10 * want.norm());
    EXPECT_EQ(fit.col(0), y.col(j));
    ASSERT_EQ(fit.cols(), 3) << "measured, fitted, residual without validation";
    EXPECT_LE((fit.col(2) - (y.col(j) - fit.col(1))).norm(), 1e-12);
    // Without validation the validated columns do not exist and column 1 is RMSEC.
    const Eigen::MatrixXd e = Ask(run, PLS_MAT_ERRORS, j, 0);
    const Eigen::MatrixXd f1 = Ask(run, PLS_MAT_Y_FIT, j, 1);
    // Column 4 is the residual sum of squares of the one-factor fit, and column 3 its root mean
    // over the 8 samples, with no correction for degrees of freedom.
    EXPECT_NEAR(e(0, 4), (f1.col(1) - y.col(j)).squaredNorm(), 1e-12);
    EXPECT_NEAR(e(0, 3), std::sqrt(e(0, 4) / 8), 1e-12);
    EXPECT_EQ(e(0, 0), e(0, 3));
    // 1e38 marks the squared prediction error as missing, since this run was not validated.
    EXPECT_EQ(e(0, 1), 1e38);
  }
  EXPECT_EQ(run.xOffset, x.colwise().mean());
  EXPECT_EQ(run.yOffset, y.colwise().mean());
  Eigen::MatrixXd out;
  // Three refusals: no validated values exist, a fourth factor was not calculated although five
  // were asked for, and response index 2 is past the two present.
  EXPECT_FALSE(pls::RunMatrix(run, PLS_MAT_VALIDATED_Y, 0, 0, out, error));
  EXPECT_FALSE(pls::RunMatrix(run, PLS_MAT_REGRESSION, 0, 4, out, error));
  EXPECT_FALSE(pls::RunMatrix(run, PLS_MAT_ERRORS, 2, 0, out, error));
}

TEST(PlsRun, VarianceTablesAndResidualsAgreeWithTheDeflatedX) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(30, 50, x, y);
  PlsRun run;
  std::string error;
  ASSERT_TRUE(pls::FitRun(x, y, {}, Settings{SCALING_MEAN_CENTER, 4, 0.95f}, run, error)) << error;
  const Eigen::MatrixXd xc = x.rowwise() - x.colwise().mean();
  // The reference factors come from the same centred data, which lets the loop below take them off
  // X one at a time.
  const regtest::Nipals ref = regtest::NipalsPls1(xc, y.array() - y.mean(), 4);
  const Eigen::MatrixXd var = Ask(run, PLS_MAT_EIGENVALUES, 0, 0), rss = Ask(run, PLS_MAT_RES_SUM_SQUARES, 0, 0);
  Eigen::MatrixXd deflated = xc;
  // Column 0 of the variance table belongs to one factor alone, while column 2 and the residual
  // sums are cumulative: row 1 describes X after two factors are removed.
  for (Eigen::Index a = 0; a < 4; ++a) {
    const Eigen::MatrixXd part = ref.t.col(a) * ref.p.col(a).transpose();
    EXPECT_NEAR(var(a, 0), part.squaredNorm(), 1e-8 * part.squaredNorm());
    deflated -= part;
    // The tolerance is relative to the total sum of squares, because the remainder itself shrinks
    // with each factor.
    EXPECT_NEAR(rss(a, 0), deflated.squaredNorm(), 1e-8 * xc.squaredNorm());
    EXPECT_NEAR(var(a, 2), 100.0 * (1.0 - deflated.squaredNorm() / xc.squaredNorm()), 1e-8);
  }
  const Eigen::MatrixXd res = Ask(run, PLS_MAT_X_RESIDUALS, 0, 4);
  EXPECT_LE((res - deflated).norm(), 1e-8 * xc.norm());
}

TEST(PlsRun, ValidatedItemsAndTheFactorSelectionSetTheOptimum) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(20, 30, x, y);
  PlsRun run;
  std::string error;
  ASSERT_TRUE(pls::FitRun(x, y, {}, Settings{SCALING_AUTOSCALE, 6, 0.95f, VALIDATING_CROSS, 1}, run, error))
      << error;
  const Eigen::MatrixXd val = Ask(run, PLS_MAT_VALIDATED_Y, 0, 0), ess = Ask(run, PLS_MAT_VALIDATED_ESS, 0, 0);
  const Eigen::MatrixXd e = Ask(run, PLS_MAT_ERRORS, 0, 0);
  // Validated: measured, validated prediction and residual, fitted prediction and residual.
  const Eigen::MatrixXd fit = Ask(run, PLS_MAT_Y_FIT, 0, 3);
  ASSERT_EQ(fit.cols(), 5);
  // The validated item has one column per factor count, so the fit with three factors matches its
  // column 2.
  EXPECT_EQ(fit.col(1), val.col(2));
  EXPECT_LE((fit.col(2) - (y - val.col(2))).norm(), 1e-12);
  EXPECT_LE((fit.col(4) - (y - fit.col(3))).norm(), 1e-12);
  for (Eigen::Index k = 0; k < 6; ++k) {
    // The squared prediction errors must agree by three routes: from the predictions, in the error
    // table, and summed over the samples.
    const double press = (val.col(k) - y).squaredNorm();
    EXPECT_NEAR(e(k, 1), press, 1e-10 * press);
    EXPECT_NEAR(ess.col(k).sum(), press, 1e-10 * press);
    EXPECT_NEAR(e(k, 0), std::sqrt(press / 20), 1e-12);
  }
  EXPECT_GE(run.ys[0].best, 1u);
  // This request is made for its effect: it sets the run's optimum to 5, so the regression vector
  // asked with 0 factors below is that of five.
  Ask(run, PLS_MAT_FACTOR_SELECT, 0, 5);
  EXPECT_EQ(run.ys[0].best, 5u);
  EXPECT_EQ(Ask(run, PLS_MAT_REGRESSION, 0, 0), Ask(run, PLS_MAT_REGRESSION, 0, 5));
}

TEST(PlsRun, OscItemsAreTheTextbookCorrectionAndTheFactorsDescribeTheCorrectedX) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(30, 60, x, y, 3);
  PlsRun run;
  std::string error;
  Settings s{SCALING_MEAN_CENTER, 5, 0.95f, VALIDATING_CROSS, 1, 2, 0.001f};
  ASSERT_TRUE(pls::FitRun(x, y, {}, s, run, error)) << error;
  const Eigen::MatrixXd xc = x.rowwise() - x.colwise().mean();
  const Eigen::VectorXd yc = y.array() - y.mean();
  // The reference gets the same float tolerance as the run, so both work with the identical
  // rounded number.
  const regtest::Textbook d = regtest::Dosc(xc, yc, 2, 0.001f);
  const Eigen::MatrixXd w = Ask(run, PLS_MAT_OSC_WEIGHTS, 0, 0), p = Ask(run, PLS_MAT_OSC_LOADINGS, 0, 0);
  const Eigen::MatrixXd t = Ask(run, PLS_MAT_OSC_SCORES, 0, 0), corrected = Ask(run, PLS_MAT_X_OSC, 0, 0);
  ASSERT_EQ(w.cols(), 2);
  EXPECT_EQ(p.rows(), 60);
  EXPECT_EQ(t.rows(), 30);
  EXPECT_LE((corrected - d.corrected).norm(), 1e-8 * xc.norm());
  // The run's own scores and loadings must rebuild its corrected X, which ties the separate OSC
  // items to each other.
  EXPECT_LE((xc - t * p.transpose() - corrected).norm(), 1e-10 * xc.norm());
  // The factors are calculated on the corrected X, not on xc, so the reference starts from there
  // too.
  const regtest::Nipals ref = regtest::NipalsPls1(d.corrected, yc, 5);
  for (unsigned k = 1; k <= 5; ++k) {
    const Eigen::MatrixXd b = Ask(run, PLS_MAT_REGRESSION, 0, k);
    EXPECT_LE((b.col(0) - ref.b.col(k - 1)).norm(), 1e-6 * ref.b.col(k - 1).norm()) << k;
  }
  const Eigen::MatrixXd res = Ask(run, PLS_MAT_X_RESIDUALS, 0, 5);
  EXPECT_NEAR(res.squaredNorm(), Ask(run, PLS_MAT_RES_SUM_SQUARES, 0, 0)(4, 0), 1e-8 * xc.squaredNorm());
  const Eigen::MatrixXd mahal = Ask(run, PLS_MAT_VALIDATED_MAHAL, 0, 0);
  EXPECT_EQ(mahal.rows(), 30);
  EXPECT_EQ(mahal.cols(), 5);
  EXPECT_TRUE((mahal.array() > 0).all());
  // Without OSC the OSC items are refused.
  ASSERT_TRUE(pls::FitRun(x, y, {}, Settings{SCALING_MEAN_CENTER, 5, 0.95f}, run, error));
  Eigen::MatrixXd out;
  for (unsigned which : {PLS_MAT_OSC_WEIGHTS, PLS_MAT_OSC_LOADINGS, PLS_MAT_OSC_SCORES, PLS_MAT_X_OSC})
    EXPECT_FALSE(pls::RunMatrix(run, which, 0, 0, out, error)) << which;
}

TEST(PlsRun, RefusalsKeepThePreviousRun) {
  Eigen::MatrixXd x, y;
  Small(x, y);
  PlsRun run;
  std::string error;
  ASSERT_TRUE(pls::FitRun(x, y, {}, Settings{SCALING_MEAN_CENTER, 2, 0.95f}, run, error));
  Eigen::MatrixXd bad = x;
  // One NaN in an otherwise valid matrix is enough for the whole fit to be refused.
  bad(2, 1) = std::nan("");
  const struct {
    const char* name;
    Eigen::MatrixXd x;
    Settings s;
  } cases[] = {
      {"no factor asked", x, Settings{SCALING_MEAN_CENTER, 0, 0.95f}},
      {"256 factors", x, Settings{SCALING_MEAN_CENTER, 256, 0.95f}},
      {"missing value", bad, Settings{SCALING_MEAN_CENTER, 2, 0.95f}},
      {"class validation without classes", x, Settings{SCALING_MEAN_CENTER, 2, 0.95f, VALIDATING_CLASS, 1}},
      {"OSC of every variable", x, Settings{SCALING_MEAN_CENTER, 2, 0.95f, VALIDATING_NONE, 1, 3}},
      {"OSC tolerance 0", x, Settings{SCALING_MEAN_CENTER, 2, 0.95f, VALIDATING_NONE, 1, 1, 0.0f}},
  };
  for (const auto& c : cases) {
    // Emptied before each case so that a text left by the case before cannot satisfy the check.
    error.clear();
    EXPECT_FALSE(pls::FitRun(c.x, y, {}, c.s, run, error)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    // The accepted fit had two factors, so its coefficients still have two columns.
    EXPECT_EQ(run.ys[0].b.cols(), 2) << c.name;
  }
}

}  // namespace
