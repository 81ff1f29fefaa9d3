#include "components/algservers/regression/regression_validation.h"

#include "components/algservers/regression/pls1_kernel_folds.h"

#include <gtest/gtest.h>

#include "components/algservers/regression/tests/regression_test_data.h"

namespace {

// The left-out predictions by refitting the test's NIPALS on each training set with its own
// means (and, for autoscaling, its own standard deviations).
Eigen::MatrixXd BruteForce(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                           const std::vector<Fold>& folds, Eigen::Index k) {
  const bool autoscale = scaling == SCALING_AUTOSCALE, centre = scaling != SCALING_NONE;
  Eigen::MatrixXd pred(x.rows(), k);
  for (const Fold& fold : folds) {
    std::vector<Eigen::Index> keep;
    for (Eigen::Index i = 0, f = 0; i < x.rows(); ++i) {
      if (f < Eigen::Index(fold.size()) && fold[size_t(f)] == i)
        ++f;
      else
        keep.push_back(i);
    }
    const Eigen::MatrixXd xt = x(keep, Eigen::all);
    const Eigen::VectorXd yt = y(keep);
    const Eigen::RowVectorXd mx = centre ? regtest::Means(xt) : Eigen::RowVectorXd::Zero(x.cols());
    const Eigen::RowVectorXd sx = autoscale ? regtest::Sds(xt) : Eigen::RowVectorXd::Ones(x.cols());
    const double my = centre ? yt.mean() : 0.0;
    const double sy = autoscale ? std::sqrt((yt.array() - my).square().sum() / double(yt.size() - 1)) : 1.0;
    const Eigen::MatrixXd xs = (xt.rowwise() - mx).array().rowwise() / sx.array();
    const regtest::Nipals fit = regtest::NipalsPls1(xs, (yt.array() - my) / sy, k);
    for (Eigen::Index i : fold) {
      const Eigen::RowVectorXd xi = (x.row(i) - mx).array() / sx.array();
      pred.row(i) = (xi * fit.b).array() * sy + my;
    }
  }
  return pred;
}

Eigen::VectorXd Rmsecv(const Eigen::MatrixXd& pred, const Eigen::VectorXd& y) {
  return ((pred.colwise() - y).colwise().squaredNorm() / double(y.size())).cwiseSqrt().transpose();
}

struct Case {
  const char* name;
  VALIDATING kind;
  Eigen::Index n, p;
  unsigned leaveOut;
  SCALING scaling;
};

TEST(RegressionValidation, RmsecvEqualsARefitOfEveryFold) {
  const Case cases[] = {
      {"leave-one-out, mean-centred", VALIDATING_CROSS, 60, 401, 1, SCALING_MEAN_CENTER},
      {"leave-one-out, autoscaled", VALIDATING_CROSS, 60, 401, 1, SCALING_AUTOSCALE},
      {"cross 5", VALIDATING_CROSS, 23, 40, 5, SCALING_MEAN_CENTER},
      {"step 5", VALIDATING_STEP, 23, 40, 5, SCALING_AUTOSCALE},
  };
  for (const Case& c : cases) {
    Eigen::MatrixXd x;
    Eigen::VectorXd y;
    regtest::NirLike(c.n, c.p, x, y, 11);
    std::vector<Fold> folds;
    std::string error;
    ASSERT_TRUE(ValidationFolds(c.kind, c.n, c.leaveOut, Eigen::VectorXd(), folds, error)) << error;
    Eigen::MatrixXd pred;
    ASSERT_TRUE(ValidatedPredictions(x, y, c.scaling, folds, 10, FitPls1Vectors, pred, error)) << error;
    const Eigen::VectorXd got = Rmsecv(pred, y);
    const Eigen::VectorXd want = Rmsecv(BruteForce(x, y, c.scaling, folds, 10), y);
    for (Eigen::Index k = 0; k < 10; ++k)
      EXPECT_NEAR(got(k), want(k), 1e-5 * want(k)) << c.name << ", factors " << k + 1;
  }
}

TEST(RegressionValidation, TheKernelPathEqualsARefitOfEveryFold) {
  const Case cases[] = {
      {"leave-one-out, mean-centred", VALIDATING_CROSS, 60, 401, 1, SCALING_MEAN_CENTER},
      {"leave-one-out, none", VALIDATING_CROSS, 60, 401, 1, SCALING_NONE},
      {"cross 5", VALIDATING_CROSS, 23, 40, 5, SCALING_MEAN_CENTER},
      {"step 5, none", VALIDATING_STEP, 23, 40, 5, SCALING_NONE},
  };
  for (const Case& c : cases) {
    Eigen::MatrixXd x;
    Eigen::VectorXd y;
    regtest::NirLike(c.n, c.p, x, y, 11);
    std::vector<Fold> folds;
    std::string error;
    ASSERT_TRUE(ValidationFolds(c.kind, c.n, c.leaveOut, Eigen::VectorXd(), folds, error)) << error;
    const Eigen::MatrixXd pred = Pls1KernelValidated(x, y, c.scaling != SCALING_NONE, folds, 10).predicted;
    const Eigen::VectorXd got = Rmsecv(pred, y);
    const Eigen::VectorXd want = Rmsecv(BruteForce(x, y, c.scaling, folds, 10), y);
    for (Eigen::Index k = 0; k < 10; ++k)
      EXPECT_NEAR(got(k), want(k), 1e-5 * want(k)) << c.name << ", factors " << k + 1;
  }
}

TEST(RegressionValidation, AFoldThatCannotBeScaledRefusesAndKeepsTheOutput) {
  Eigen::MatrixXd x(6, 2);
  x << 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 2, 10;  // column 0 is constant once the last row is left out
  const Eigen::VectorXd y = Eigen::VectorXd::LinSpaced(6, 1, 6);
  std::vector<Fold> folds;
  std::string error;
  ASSERT_TRUE(ValidationFolds(VALIDATING_CROSS, 6, 1, Eigen::VectorXd(), folds, error));
  Eigen::MatrixXd out = Eigen::MatrixXd::Constant(1, 1, 3.0);
  EXPECT_FALSE(ValidatedPredictions(x, y, SCALING_AUTOSCALE, folds, 2, FitPls1Vectors, out, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(out, Eigen::MatrixXd::Constant(1, 1, 3.0));
}

}  // namespace
