// The CLS fit against closed forms and a plain refit: exact pure spectra and concentrations on
// noise-free mixtures, the baseline that removes an offset or a drift, leave-one-out errors
// against refits in the test, and the regression vectors.
#include <gtest/gtest.h>

#include <random>

#include "components/algservers/cls/cls_run.h"
#include "components/algservers/cls/tests/cls_test_data.h"
#include "interfaces/algservers/cls.h"

namespace {

using namespace cls;

// The leave-out number 1 makes cross validation leave-one-out. A refusal is recorded by EXPECT,
// because ASSERT cannot be used in a function that returns a value; the run then comes back empty.
ClsRun Fitted(const Eigen::MatrixXd& x, const Eigen::MatrixXd& c, VALIDATING kind = VALIDATING_NONE) {
  ClsRun run;
  std::string error;
  RunValidation v{kind, 1, Eigen::VectorXd()};
  EXPECT_TRUE(FitRun(x, c, clstest::Positions(), 0.95f, v, run, error)) << error;
  return run;
}

// The test also fails here if the result is refused, so callers can use the matrix directly.
Eigen::MatrixXd Answer(const ClsRun& run, unsigned which, unsigned argument, unsigned baseline) {
  Eigen::MatrixXd out;
  std::string error;
  EXPECT_TRUE(RunResult(run, which, argument, baseline, out, error)) << error;
  return out;
}

// Least squares of x on the pures and the first d powers of the variable number: no
// orthonormalisation, so nothing shared with the server's basis.
Eigen::MatrixXd PlainResolve(const Eigen::MatrixXd& k, const Eigen::MatrixXd& x, int d) {
  // The pures and the baseline powers are stacked as rows, so one least-squares solve finds
  // concentrations and baseline coefficients together. With d = 0 there are no baseline rows.
  Eigen::MatrixXd a(k.rows() + d, k.cols());
  a.topRows(k.rows()) = k;
  // Variable 1 maps to -1 and variable 50 to 1, and power 0 is the constant row. The scaling keeps
  // the solve well conditioned without changing which polynomials can be formed.
  for (int q = 0; q < d; ++q)
    for (Eigen::Index j = 0; j < k.cols(); ++j) a(k.rows() + q, j) = std::pow((j + 1 - 25.5) / 24.5, q);
  const Eigen::MatrixXd z = a.transpose().colPivHouseholderQr().solve(x.transpose());
  // The rows below the first p hold baseline coefficients and are dropped.
  return z.topRows(k.rows()).transpose();
}

TEST(ClsFit, NoiseFreeMixturesGiveThePuresAndTheConcentrations) {
  const Eigen::MatrixXd c = clstest::Concentrations(12, 1), test = clstest::Concentrations(6, 2);
  const ClsRun run = Fitted(clstest::Spectra(c, 0, 0, 3), c);
  EXPECT_LT((Answer(run, CLS_RES_PURES, 0, 1) - clstest::Pures()).cwiseAbs().maxCoeff(), 1e-10);
  // The resolved rows come from a second set of concentrations, so this checks prediction and not
  // just the fit to the calibration samples.
  const Resolved r = Resolve(run.fit.aug[0], clstest::Spectra(test, 0, 0, 4));
  EXPECT_LT((r.c - test).cwiseAbs().maxCoeff(), 1e-5);
  EXPECT_EQ(run.best, 1u) << "no baseline needed";
}

TEST(ClsFit, TheBestBaselineRemovesAnOffsetOrADrift) {
  const Eigen::MatrixXd c = clstest::Concentrations(12, 5), test = clstest::Concentrations(6, 6);
  // An offset alone needs one baseline term and so baseline 2; adding a slope needs two terms and
  // baseline 3.
  struct Case {
    double offset, slope;
    unsigned best;
  } cases[] = {{0.3, 0, 2}, {0.3, 0.01, 3}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.best);
    // The same baseline must win whether the errors compared are those of calibration or of cross
    // validation.
    for (VALIDATING kind : {VALIDATING_NONE, VALIDATING_CROSS}) {
      const ClsRun run = Fitted(clstest::Spectra(c, k.offset, k.slope, 7), c, kind);
      EXPECT_EQ(run.best, k.best) << "validated " << kind;
      const Resolved r = Resolve(run.fit.aug[k.best - 1], clstest::Spectra(test, k.offset, k.slope, 8));
      EXPECT_LT((r.c - test).cwiseAbs().maxCoeff(), 1e-6);
    }
  }
}

TEST(ClsFit, ModelResidualNeverRisesWithTheBaselineOrder) {
  std::mt19937 gen(9);
  std::normal_distribution<double> noise(0, 0.01);
  const Eigen::MatrixXd c = clstest::Concentrations(15, 10);
  Eigen::MatrixXd x = clstest::Spectra(c, 0.2, 0.005, 11);
  for (Eigen::Index i = 0; i < x.size(); ++i) x(i) += noise(gen);
  const Eigen::MatrixXd table = Answer(Fitted(x, c), CLS_RES_MODEL_RESIDUAL, 0, 0);
  ASSERT_EQ(table.rows(), 5);
  ASSERT_EQ(table.cols(), 4);
  // Each baseline's polynomials contain those of the one before, so the residual sum can only fall
  // or stay. The factor allows for rounding.
  for (int d = 1; d < 5; ++d) EXPECT_LE(table(d, 0), table(d - 1, 0) * (1 + 1e-12)) << d;
  // Baseline 1 has no polynomial terms, so its ESS must equal the residual sum of an ordinary
  // least-squares fit of x on c.
  EXPECT_NEAR(table(0, 0), (x - c * (c.transpose() * c).ldlt().solve(c.transpose() * x)).squaredNorm(), 1e-9);
}

TEST(ClsFit, LeaveOneOutErrorsEqualARefitOfEverySet) {
  std::mt19937 gen(12);
  std::normal_distribution<double> noise(0, 0.02);
  const Eigen::MatrixXd c = clstest::Concentrations(10, 13);
  Eigen::MatrixXd x = clstest::Spectra(c, 0.1, 0.003, 14);
  for (Eigen::Index i = 0; i < x.size(); ++i) x(i) += noise(gen);
  const ClsRun run = Fitted(x, c, VALIDATING_CROSS);
  const Eigen::Index n = c.rows();
  for (int d = 0; d < 5; ++d) {
    Eigen::MatrixXd brute(n, 3);
    // Each sample in turn is left out, the pures are estimated from the other nine, and the
    // omitted row is resolved with them.
    for (Eigen::Index i = 0; i < n; ++i) {
      Eigen::MatrixXd ct(n - 1, 3), xt(n - 1, x.cols());
      // The comma puts both copies under the condition, and t advances only after the second, so
      // rows of c and x stay paired.
      for (Eigen::Index r = 0, t = 0; r < n; ++r)
        if (r != i) ct.row(t) = c.row(r), xt.row(t++) = x.row(r);
      const Eigen::MatrixXd k = (ct.transpose() * ct).ldlt().solve(ct.transpose() * xt);
      brute.row(i) = PlainResolve(k, x.row(i), d);
    }
    // Divided by all n samples, with no correction for the number of Ys.
    const Eigen::VectorXd rmsev = ((c - brute).colwise().squaredNorm() / double(n)).cwiseSqrt().transpose();
    const Eigen::MatrixXd errors = Answer(run, CLS_RES_ERRORS, 0, unsigned(d + 1));
    // Six columns show that the validated figures are present; only then is column 0 the validated
    // RMS read below.
    ASSERT_EQ(errors.cols(), 6);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(errors(a, 0), rmsev(a), 1e-9 * (1 + rmsev(a))) << "baseline " << d + 1;
    EXPECT_LT((Answer(run, CLS_RES_VAL_PREDICTIONS, 0, unsigned(d + 1)) - brute).cwiseAbs().maxCoeff(), 1e-9);
  }
}

TEST(ClsFit, RegressionVectorTimesEachSpectrumIsItsEstimate) {
  const Eigen::MatrixXd c = clstest::Concentrations(12, 15);
  const Eigen::MatrixXd x = clstest::Spectra(c, 0.2, 0.004, 16);
  const ClsRun run = Fitted(x, c);
  // Baseline 3 has two polynomial terms, hence the 2 given to PlainResolve. Y numbers start at 1
  // in the server and at 0 in the matrices.
  for (unsigned a = 1; a <= 3; ++a) {
    const Eigen::MatrixXd fit = Answer(run, CLS_RES_Y_FIT, a, 3);
    ASSERT_EQ(fit.cols(), 4) << "measured, predicted, residual, SPE without validation";
    const Eigen::VectorXd byVector = x * Answer(run, CLS_RES_REGRESSION, a, 3);
    EXPECT_LT((byVector - fit.col(1)).cwiseAbs().maxCoeff(), 1e-9);
    EXPECT_LT((fit.col(1) - PlainResolve(run.fit.k, x, 2).col(a - 1)).cwiseAbs().maxCoeff(), 1e-8);
  }
}

TEST(ClsFit, RefusalsAndMissingValidation) {
  const Eigen::MatrixXd c = clstest::Concentrations(12, 17), x = clstest::Spectra(c, 0, 0, 18);
  Eigen::MatrixXd gap = c;
  gap(3, 1) = std::numeric_limits<double>::quiet_NaN();
  // The texts are compared word for word, so rewording a refusal means changing it here too. Two
  // columns of ones are identical and so give the dependent case.
  struct Case {
    Eigen::MatrixXd y;
    const char* text;
  } cases[] = {{Eigen::MatrixXd(12, 0), "CLS needs at least one included Y."},
               {gap, "Y data contains missing values."},
               {Eigen::MatrixXd::Ones(12, 2), "The Y columns are linearly dependent; the pure spectra cannot be separated."}};
  for (const Case& k : cases) {
    ClsRun run;
    std::string error;
    EXPECT_FALSE(FitRun(x, k.y, clstest::Positions(), 0.95f, RunValidation(), run, error));
    EXPECT_EQ(error, k.text);
    EXPECT_TRUE(run.Empty());
  }
  const ClsRun run = Fitted(x, c);
  Eigen::MatrixXd out;
  std::string error;
  EXPECT_FALSE(RunResult(run, CLS_RES_VAL_PREDICTIONS, 0, 1, out, error));
  EXPECT_EQ(error, "The run was not validated.");
  // With three Ys, argument 4 is the first one out of range.
  EXPECT_FALSE(RunResult(run, CLS_RES_Y_FIT, 4, 1, out, error));
}

}  // namespace
