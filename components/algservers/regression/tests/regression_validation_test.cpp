/*
 * Holds the cross-validation paths for PLS with one response against a slow reference that refits
 * a plain NIPALS model on each training set. A comparison test draws a synthetic table, gets its
 * folds from ValidationFolds and hands the same folds to the path under test and to the reference.
 * The left-out predictions are then reduced to one error per factor count, and one test compares
 * the Mahalanobis distances as well. The last test covers a fold that cannot be autoscaled, where
 * the call must fail with a message and leave its output alone.
 */
#include "components/algservers/regression/regression_validation.h"

#include "components/algservers/regression/pls1_kernel_folds.h"

#include <gtest/gtest.h>

#include "testing/regression_test_data.h"

namespace {

// The left-out predictions by refitting the test's NIPALS on each training set with its own
// means (and, for autoscaling, its own standard deviations).
Eigen::MatrixXd BruteForce(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                           const std::vector<Fold>& folds, Eigen::Index k) {
  // Any scaling other than none centres. Without centring the means become 0, and without
  // autoscaling the divisors become 1, so the same formulas below serve every case.
  const bool autoscale = scaling == SCALING_AUTOSCALE, centre = scaling != SCALING_NONE;
  // One column per factor count. Eigen leaves the values unset, so the folds must between them
  // cover every row.
  Eigen::MatrixXd pred(x.rows(), k);
  for (const Fold& fold : folds) {
    std::vector<Eigen::Index> keep;
    // f advances through the fold in step with i, so the fold must list its rows in ascending
    // order. With {1, 4} out of 6 rows, keep becomes 0, 2, 3, 5; with {4, 1}, row 1 would stay in
    // the training set.
    for (Eigen::Index i = 0, f = 0; i < x.rows(); ++i) {
      if (f < Eigen::Index(fold.size()) && fold[size_t(f)] == i)
        ++f;
      else
        keep.push_back(i);
    }
    const Eigen::MatrixXd xt = x(keep, Eigen::all);
    const Eigen::VectorXd yt = y(keep);
    // Means and deviations come from the kept rows only. Taking them from the whole table would
    // let a left-out sample influence its own prediction.
    const Eigen::RowVectorXd mx = centre ? regtest::Means(xt) : Eigen::RowVectorXd::Zero(x.cols());
    const Eigen::RowVectorXd sx = autoscale ? regtest::Sds(xt) : Eigen::RowVectorXd::Ones(x.cols());
    const double my = centre ? yt.mean() : 0.0;
    const double sy = autoscale ? std::sqrt((yt.array() - my).square().sum() / double(yt.size() - 1)) : 1.0;
    const Eigen::MatrixXd xs = (xt.rowwise() - mx).array().rowwise() / sx.array();
    const regtest::Nipals fit = regtest::NipalsPls1(xs, (yt.array() - my) / sy, k);
    for (Eigen::Index i : fold) {
      const Eigen::RowVectorXd xi = (x.row(i) - mx).array() / sx.array();
      // The columns of fit.b are the coefficients for 1 to k factors, so one product fills the
      // whole row. The result is then taken back to the units of y with this fold's own sy and my.
      pred.row(i) = (xi * fit.b).array() * sy + my;
    }
  }
  return pred;
}

// The same refit giving each left-out sample's Mahalanobis distance in its fold's model too:
// (n_t - 1) t (T'T)^-1 t' with t = x~ W (P'W)^-1, optionally after the textbook OSC of the fold.
struct Brute {
  // Both are samples by factor counts: column a - 1 belongs to the model with a factors.
  Eigen::MatrixXd pred, mahal;
};
Brute BruteWithDistances(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING scaling,
                         const std::vector<Fold>& folds, Eigen::Index k, Eigen::Index osc = 0) {
  const bool autoscale = scaling == SCALING_AUTOSCALE, centre = scaling != SCALING_NONE;
  Brute out{Eigen::MatrixXd(x.rows(), k), Eigen::MatrixXd(x.rows(), k)};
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
    Eigen::MatrixXd xs = (xt.rowwise() - mx).array().rowwise() / sx.array();
    const Eigen::VectorXd ys = (yt.array() - my) / sy;
    regtest::Textbook d;
    if (osc) {
      // The correction is fitted after centring and scaling, on the training rows alone, and the
      // corrected table replaces xs so that NIPALS sees only that.
      d = regtest::Dosc(xs, ys, osc, 1e-3);
      xs = d.corrected;
    }
    const regtest::Nipals fit = regtest::NipalsPls1(xs, ys, k);
    for (Eigen::Index i : fold) {
      Eigen::RowVectorXd xi = (x.row(i) - mx).array() / sx.array();
      // The left-out row gets the correction learnt from the training rows. It has to come before
      // both the prediction and the distance, since fit.b, fit.w and fit.p belong to the corrected
      // space.
      if (osc) xi -= (xi * d.w) * d.p.transpose();
      out.pred.row(i) = (xi * fit.b).array() * sy + my;
      for (Eigen::Index a = 1; a <= k; ++a) {
        // NIPALS factors are nested: the first a columns are the model with a factors, so one fit
        // with k factors serves every count.
        const Eigen::MatrixXd w = fit.w.leftCols(a), t = fit.t.leftCols(a);
        // The weights apply to a deflated x, so W alone would give wrong scores beyond the first
        // factor; W (P'W)^-1 takes the undeflated row straight to its scores.
        const Eigen::RowVectorXd ti = xi * w * (fit.p.leftCols(a).transpose() * w).inverse();
        // The factor is the training size less one, whether or not the data are centred: leaving
        // one out of 60 keeps 59 rows and gives 58.
        out.mahal(i, a - 1) = double(keep.size() - 1) * ti * (t.transpose() * t).inverse() * ti.transpose();
      }
    }
  }
  return out;
}

// Gives one value per column of pred, divided by the number of samples with no correction for
// factors: errors of 3 and 4 on two samples give sqrt(25 / 2), about 3.54.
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
    // This path takes the scaling itself and the fitting function as arguments, which is why
    // autoscaled cases can be listed above.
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
    // Only a centring flag goes in, so the cases are limited to mean-centring and none. An
    // autoscaled case would be merely centred here, while BruteForce also divides by the
    // deviations.
    const Eigen::MatrixXd pred = Pls1KernelValidated(x, y, c.scaling != SCALING_NONE, folds, 10).predicted;
    const Eigen::VectorXd got = Rmsecv(pred, y);
    const Eigen::VectorXd want = Rmsecv(BruteForce(x, y, c.scaling, folds, 10), y);
    for (Eigen::Index k = 0; k < 10; ++k)
      EXPECT_NEAR(got(k), want(k), 1e-5 * want(k)) << c.name << ", factors " << k + 1;
  }
}

TEST(RegressionValidation, EveryPathGivesTheFoldModelsPredictionsAndDistances) {
  const struct {
    const char* name;
    VALIDATING kind;
    Eigen::Index n, p;
    unsigned leaveOut;
    SCALING scaling;
    int path;  // 0 sample kernel, 1 cross-product, 2 refit, 3 refit with OSC
    Eigen::Index osc;
  } cases[] = {
      {"sample kernel, leave-one-out", VALIDATING_CROSS, 60, 401, 1, SCALING_MEAN_CENTER, 0, 0},
      {"sample kernel, step 4, none", VALIDATING_STEP, 30, 50, 4, SCALING_NONE, 0, 0},
      {"cross-product, leave-one-out", VALIDATING_CROSS, 60, 25, 1, SCALING_MEAN_CENTER, 1, 0},
      {"cross-product, cross 5, none", VALIDATING_CROSS, 43, 20, 5, SCALING_NONE, 1, 0},
      {"cross-product on a wide set", VALIDATING_CROSS, 30, 50, 3, SCALING_MEAN_CENTER, 1, 0},
      {"refit, leave-one-out, autoscaled", VALIDATING_CROSS, 60, 401, 1, SCALING_AUTOSCALE, 2, 0},
      {"refit, autoscaled, step 5", VALIDATING_STEP, 23, 40, 5, SCALING_AUTOSCALE, 2, 0},
      {"refit with two OSC components", VALIDATING_CROSS, 24, 40, 1, SCALING_MEAN_CENTER, 3, 2},
  };
  for (const auto& c : cases) {
    Eigen::MatrixXd x;
    Eigen::VectorXd y;
    regtest::NirLike(c.n, c.p, x, y, 13);
    std::vector<Fold> folds;
    std::string error;
    ASSERT_TRUE(ValidationFolds(c.kind, c.n, c.leaveOut, Eigen::VectorXd(), folds, error)) << error;
    const Eigen::Index k = 8;
    const bool centre = c.scaling != SCALING_NONE;
    Pls1Validated got;
    if (c.path == 0) got = Pls1SampleKernelValidated(x, y, centre, folds, k);
    if (c.path == 1) got = Pls1CrossProductValidated(x, y, centre, folds, k);
    // Paths 2 and 3 share this call and differ only in c.osc, where 0 means no correction. The
    // 1e-3 must stay equal to the value BruteWithDistances passes to regtest::Dosc, or the two
    // sides would fit different corrections.
    if (c.path >= 2) {
      ASSERT_TRUE(Pls1RefitValidated(x, y, c.scaling, folds, k, OscSetting{c.osc, 1e-3}, got, error)) << error;
    }
    const Brute want = BruteWithDistances(x, y, c.scaling, folds, k, c.osc);
    const Eigen::VectorXd rg = Rmsecv(got.predicted, y), rw = Rmsecv(want.pred, y);
    for (Eigen::Index a = 0; a < k; ++a) {
      EXPECT_NEAR(rg(a), rw(a), 1e-5 * rw(a)) << c.name << ", factors " << a + 1;
      // The distances are compared as a whole column, relative to its norm, so a sample whose
      // distance is close to 0 is not held to a relative error of its own.
      EXPECT_LE((got.mahalanobis.col(a) - want.mahal.col(a)).norm(), 1e-5 * want.mahal.col(a).norm())
          << c.name << ", factors " << a + 1;
    }
  }
}

TEST(RegressionValidation, AFoldThatCannotBeScaledRefusesAndKeepsTheOutput) {
  Eigen::MatrixXd x(6, 2);
  // The values fill x row by row. Five of the six folds keep the last row and can be scaled; the
  // one that leaves it out has a deviation of 0 in column 0, so a single bad fold must refuse the
  // whole call.
  x << 1, 5, 1, 6, 1, 7, 1, 8, 1, 9, 2, 10;  // column 0 is constant once the last row is left out
  const Eigen::VectorXd y = Eigen::VectorXd::LinSpaced(6, 1, 6);
  std::vector<Fold> folds;
  std::string error;
  ASSERT_TRUE(ValidationFolds(VALIDATING_CROSS, 6, 1, Eigen::VectorXd(), folds, error));
  // A marker whose shape differs from the 6 by 2 result, so that a resize shows up as well as an
  // overwritten value.
  Eigen::MatrixXd out = Eigen::MatrixXd::Constant(1, 1, 3.0);
  EXPECT_FALSE(ValidatedPredictions(x, y, SCALING_AUTOSCALE, folds, 2, FitPls1Vectors, out, error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(out, Eigen::MatrixXd::Constant(1, 1, 3.0));
}

}  // namespace
