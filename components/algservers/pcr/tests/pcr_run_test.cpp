// The PCR numerics against Eigen's own SVD of the preprocessed X and plain refits in the test:
// regression vectors, full-rank least squares, validated predictions over every fold kind, with
// and without orthogonal signal correction and under every scaling, the subspace iteration
// against the dense eigensolver, and the reload that rebuilds a run.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/pcr/pcr_folds.h"
#include "components/algservers/common/bdc_svd.h"
#include "components/algservers/pcr/pcr_reload.h"
#include "components/algservers/pcr/pcr_run.h"
#include "testing/regression_test_data.h"
#include "interfaces/algservers/pcr.h"

namespace {

using pcr::PcrRun;
using pcr::Settings;

PcrRun Fit(const Eigen::MatrixXd& x, const Eigen::MatrixXd& y, Settings s) {
  PcrRun run;
  std::string error;
  EXPECT_TRUE(pcr::FitRun(x, y, Eigen::VectorXd(), s, run, error)) << error;
  return run;
}

Eigen::MatrixXd Item(PcrRun& run, unsigned which, unsigned k, unsigned y = 0) {
  Eigen::MatrixXd m;
  std::string error;
  EXPECT_TRUE(pcr::RunMatrix(run, which, y, k, m, error)) << error;
  return m;
}

// b_k = V_k S_k^-1 U_k' y of a full SVD of centred (or raw) x, in preprocessed units.
Eigen::MatrixXd SvdVectors(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, int count) {
  Eigen::BDCSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
  Eigen::MatrixXd b(x.cols(), count);
  Eigen::VectorXd sum = Eigen::VectorXd::Zero(x.cols());
  for (int a = 0; a < count; ++a) {
    sum += svd.matrixV().col(a) * (svd.matrixU().col(a).dot(y) / svd.singularValues()(a));
    b.col(a) = sum;
  }
  return b;
}

TEST(PcrRunTest, RegressionVectorsAreThoseOfTheFullSvd) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(60, 401, x, y);
  PcrRun run = Fit(x, y, Settings{SCALING_MEAN_CENTER, 10});
  const Eigen::MatrixXd xc = x.rowwise() - regtest::Means(x);
  const Eigen::MatrixXd b = SvdVectors(xc, y.array() - y.mean(), 10);
  for (unsigned k = 1; k <= 10; ++k) {
    const Eigen::VectorXd got = Item(run, PCR_MAT_REGRESSION, k);
    EXPECT_LE((got - b.col(k - 1)).norm(), 1e-5 * b.col(k - 1).norm()) << "k = " << k;
  }
  // The factors themselves: U S V' reproduces the rank-10 part, S descends, U'y is UY.
  const Eigen::MatrixXd u = Item(run, PCR_MAT_U, 0), s = Item(run, PCR_MAT_S, 0), v = Item(run, PCR_MAT_V, 0);
  Eigen::BDCSVD<Eigen::MatrixXd> svd(xc, Eigen::ComputeThinU | Eigen::ComputeThinV);
  EXPECT_LE((s.diagonal() - svd.singularValues().head(10)).norm(), 1e-8 * svd.singularValues()(0));
  EXPECT_LE((Item(run, PCR_MAT_SCORES, 0) - xc * v).norm(), 1e-9 * xc.norm());
  EXPECT_LE((Item(run, PCR_MAT_UY, 0) - u.transpose() * (y.array() - y.mean()).matrix()).norm(), 1e-9 * y.norm());
  // Eigenvalue table: s^2, percent of the total, cumulative.
  const Eigen::MatrixXd ev = Item(run, PCR_MAT_EIGENVALUES, 0);
  EXPECT_NEAR(ev(0, 0), s(0, 0) * s(0, 0), 1e-9 * ev(0, 0));
  EXPECT_NEAR(ev(2, 2), 100 * s.diagonal().head(3).squaredNorm() / xc.squaredNorm(), 1e-9);
}

TEST(PcrRunTest, FullRankIsLeastSquares) {
  Eigen::MatrixXd x(8, 3);
  x << 1, 2, 0.5, 2, 1, 1.5, 3, 4, 2.5, 4, 3, 0.5, 5, 7, 1, 6, 5, 3, 7, 8, 2, 8, 6, 4;
  Eigen::VectorXd y(8);
  y << 1.2, 2.1, 3.9, 3.2, 6.1, 5.8, 8.2, 7.7;
  struct Case {
    SCALING scaling;
    bool centred;
  } cases[] = {{SCALING_NONE, false}, {SCALING_MEAN_CENTER, true}};
  for (const Case& c : cases) {
    PcrRun run = Fit(x, y, Settings{c.scaling, 3});
    const Eigen::MatrixXd xs = c.centred ? Eigen::MatrixXd(x.rowwise() - regtest::Means(x)) : x;
    const Eigen::VectorXd ys = c.centred ? Eigen::VectorXd(y.array() - y.mean()) : y;
    const Eigen::VectorXd ls = (xs.transpose() * xs).ldlt().solve(xs.transpose() * ys);
    EXPECT_LE((Item(run, PCR_MAT_REGRESSION, 3) - ls).norm(), 1e-10 * ls.norm()) << c.scaling;
    const Eigen::MatrixXd fit = Item(run, PCR_MAT_Y_FIT, 3);
    EXPECT_LE((fit.col(1) - (xs * ls + (y - ys))).norm(), 1e-9 * y.norm());
  }
}

// Cross validation by contiguous blocks of l (l = 1: leave-one-out), refitting the test's SVD
// on every training set.
Eigen::VectorXd BruteRmsecv(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, bool centre, bool scale, int count,
                            Eigen::Index l = 1) {
  const Eigen::Index n = x.rows();
  Eigen::VectorXd press = Eigen::VectorXd::Zero(count);
  for (Eigen::Index first = 0; first < n; first += l) {
    const Eigen::Index last = std::min(n, first + l);
    Eigen::MatrixXd xt(n - (last - first), x.cols());
    Eigen::VectorXd yt(xt.rows());
    for (Eigen::Index r = 0, t = 0; r < n; ++r)
      if (r < first || r >= last) {
        xt.row(t) = x.row(r);
        yt(t++) = y(r);
      }
    Eigen::RowVectorXd mx = centre ? regtest::Means(xt) : Eigen::RowVectorXd::Zero(x.cols());
    Eigen::RowVectorXd sx = scale ? regtest::Sds(xt) : Eigen::RowVectorXd::Ones(x.cols());
    const double my = centre ? yt.mean() : 0.0;
    const double sy = scale ? regtest::Sds(yt)(0) : 1.0;
    const Eigen::MatrixXd xs = (xt.rowwise() - mx).array().rowwise() / sx.array();
    const Eigen::VectorXd ys = (yt.array() - my) / sy;
    const Eigen::MatrixXd b = SvdVectors(xs, ys, count);
    for (Eigen::Index i = first; i < last; ++i) {
      const Eigen::RowVectorXd xi = (x.row(i) - mx).array() / sx.array();
      for (int a = 0; a < count; ++a) press(a) += std::pow((xi * b.col(a))(0) * sy + my - y(i), 2);
    }
  }
  return (press / double(n)).cwiseSqrt();
}

TEST(PcrRunTest, ValidationMatchesRefitsOfEveryTrainingSet) {
  struct Case {
    Eigen::Index n, p, l;
    SCALING scaling;
    const char* what;
  } cases[] = {{60, 401, 1, SCALING_MEAN_CENTER, "sample kernel, dense"},
               {230, 260, 10, SCALING_MEAN_CENTER, "sample kernel, subspace iteration"},
               {240, 230, 12, SCALING_MEAN_CENTER, "cross-product, subspace iteration"},
               {40, 12, 1, SCALING_MEAN_CENTER, "cross-product, dense"},
               {30, 50, 1, SCALING_NONE, "uncentred kernel"},
               {30, 20, 1, SCALING_AUTOSCALE, "refit per fold"}};
  for (const Case& c : cases) {
    Eigen::MatrixXd x;
    Eigen::VectorXd y;
    regtest::NirLike(c.n, c.p, x, y, 11);
    const int count = int(std::min<Eigen::Index>(10, c.p - 2));
    PcrRun run = Fit(x, y, Settings{c.scaling, unsigned(count), 0.95f, VALIDATING_CROSS, unsigned(c.l)});
    const Eigen::MatrixXd errors = Item(run, PCR_MAT_ERRORS, 0);
    ASSERT_EQ(errors.rows(), count) << c.what;
    const Eigen::VectorXd brute =
        BruteRmsecv(x, y, c.scaling != SCALING_NONE, c.scaling == SCALING_AUTOSCALE, count, c.l);
    for (int a = 0; a < count; ++a) EXPECT_NEAR(errors(a, 0), brute(a), 1e-7 * brute(a)) << c.what << " k = " << a + 1;
  }
}

// Each scaling written out: offsets and divisors of the rows given.
void PlainScaling(SCALING sc, const Eigen::MatrixXd& x, Eigen::RowVectorXd& offset, Eigen::RowVectorXd& factor) {
  offset = Eigen::RowVectorXd::Zero(x.cols());
  factor = Eigen::RowVectorXd::Ones(x.cols());
  if (sc == SCALING_AUTOSCALE || sc == SCALING_MEAN_CENTER || sc == SCALING_PARETO) offset = regtest::Means(x);
  if (sc == SCALING_AUTOSCALE || sc == SCALING_VARIANCE) factor = regtest::Sds(x);
  if (sc == SCALING_PARETO) factor = regtest::Sds(x).cwiseSqrt();
  if (sc == SCALING_RANGE) {
    offset = x.colwise().minCoeff();
    factor = x.colwise().maxCoeff() - offset;
  }
}

// Left-out predictions and Mahalanobis distances (n_t - 1) sum (t_a / s_a)^2 of PCR refitted by
// Eigen's SVD on every training block of l after its own scaling and, with osc components, its
// own textbook OSC applied to the left-out rows as well.
struct Refits {
  Eigen::MatrixXd predicted, mahal;
};
Refits BruteValidated(const Eigen::MatrixXd& x, const Eigen::VectorXd& y, SCALING sc, int count, Eigen::Index l,
                      int osc) {
  const Eigen::Index n = x.rows();
  Refits r{Eigen::MatrixXd(n, count), Eigen::MatrixXd(n, count)};
  for (Eigen::Index first = 0; first < n; first += l) {
    const Eigen::Index last = std::min(n, first + l);
    Eigen::MatrixXd xt(n - (last - first), x.cols());
    Eigen::VectorXd yt(xt.rows());
    for (Eigen::Index i = 0, t = 0; i < n; ++i)
      if (i < first || i >= last) {
        xt.row(t) = x.row(i);
        yt(t++) = y(i);
      }
    Eigen::RowVectorXd xo, xf, yo, yf;
    PlainScaling(sc, xt, xo, xf);
    PlainScaling(sc, yt, yo, yf);
    Eigen::MatrixXd xs = (xt.rowwise() - xo).array().rowwise() / xf.array();
    const Eigen::VectorXd ys = (yt.array() - yo(0)) / yf(0);
    Eigen::MatrixXd xv = (x.middleRows(first, last - first).rowwise() - xo).array().rowwise() / xf.array();
    if (osc > 0) {
      const regtest::Textbook d = regtest::Dosc(xs, ys, osc, 1e-3);
      xv -= (xv * d.w) * d.p.transpose();
      xs = d.corrected;
    }
    Eigen::BDCSVD<Eigen::MatrixXd> svd(xs, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::MatrixXd b = SvdVectors(xs, ys, count);
    const Eigen::MatrixXd z = (xv * svd.matrixV().leftCols(count)).array().rowwise() /
                              svd.singularValues().head(count).transpose().array();
    for (Eigen::Index i = first; i < last; ++i)
      for (int a = 0; a < count; ++a) {
        r.predicted(i, a) = (xv.row(i - first) * b.col(a))(0) * yf(0) + yo(0);
        r.mahal(i, a) = double(xt.rows() - 1) * z.row(i - first).head(a + 1).squaredNorm();
      }
  }
  return r;
}

// With OSC each fold corrects its own training rows and applies that correction to the rows it
// leaves out, so the validated errors are those of PCR on the fold's corrected X; the distances
// come from the fold's factors under every scaling, not only where the kernel path serves.
TEST(PcrRunTest, ValidatedErrorsAndDistancesAreThoseOfRefitsOnEachFoldsCorrectedX) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(24, 40, x, y, 5);
  const struct {
    SCALING scaling;
    unsigned osc;
  } cases[] = {{SCALING_MEAN_CENTER, 1}, {SCALING_MEAN_CENTER, 2}, {SCALING_MEAN_CENTER, 3}, {SCALING_AUTOSCALE, 2},
               {SCALING_PARETO, 1},      {SCALING_NONE, 0},        {SCALING_AUTOSCALE, 0},   {SCALING_MEAN_CENTER, 0},
               {SCALING_RANGE, 0},       {SCALING_VARIANCE, 0},    {SCALING_PARETO, 0}};
  constexpr int kCount = 6;
  for (const auto& c : cases) {
    SCOPED_TRACE("scaling " + std::to_string(c.scaling) + ", OSC " + std::to_string(c.osc));
    PcrRun run = Fit(x, y, Settings{c.scaling, kCount, 0.95f, VALIDATING_CROSS, 3, c.osc, 1e-3f});
    const Refits want = BruteValidated(x, y, c.scaling, kCount, 3, int(c.osc));
    const Eigen::MatrixXd errors = Item(run, PCR_MAT_ERRORS, 0), validated = Item(run, PCR_MAT_VALIDATED_Y, 0);
    const Eigen::MatrixXd mahal = Item(run, PCR_MAT_VALIDATED_MAHAL, 0);
    ASSERT_EQ(validated.cols(), kCount);
    ASSERT_EQ(mahal.cols(), kCount);
    for (int a = 0; a < kCount; ++a) {
      const double rmsev = std::sqrt((want.predicted.col(a) - y).squaredNorm() / 24.0);
      EXPECT_NEAR(errors(a, 0), rmsev, 1e-7 * rmsev) << "k = " << a + 1;
    }
    EXPECT_LE((validated - want.predicted).norm(), 1e-8 * want.predicted.norm());
    EXPECT_LE((mahal - want.mahal).norm(), 1e-7 * want.mahal.norm());
  }
}

// The run's OSC products are the textbook correction of the preprocessed X against y, and its
// factors, regression vectors and residuals those of the corrected X.
TEST(PcrRunTest, OscFactorsDescribeTheCorrectedX) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y0;
  regtest::NirLike(30, 60, x, y0, 3);
  Eigen::MatrixXd y(30, 2);
  y << y0, x.col(10) - 0.5 * x.col(40);
  PcrRun run = Fit(x, y, Settings{SCALING_MEAN_CENTER, 5, 0.95f, VALIDATING_NONE, 1, 2, 1e-3f});
  const Eigen::MatrixXd xc = x.rowwise() - regtest::Means(x);
  for (unsigned j = 0; j < 2; ++j) {
    const Eigen::VectorXd yc = y.col(j).array() - y.col(j).mean();
    const regtest::Textbook d = regtest::Dosc(xc, yc, 2, 1e-3);
    const Eigen::MatrixXd w = Item(run, PCR_MAT_OSC_WEIGHTS, 0, j), p = Item(run, PCR_MAT_OSC_LOADINGS, 0, j);
    const Eigen::MatrixXd t = Item(run, PCR_MAT_OSC_SCORES, 0, j), corrected = Item(run, PCR_MAT_X_OSC, 0, j);
    ASSERT_EQ(w.cols(), 2);
    EXPECT_LE((corrected - d.corrected).norm(), 1e-8 * xc.norm()) << "Y " << j;
    EXPECT_LE((xc - t * p.transpose() - corrected).norm(), 1e-10 * xc.norm()) << "Y " << j;
    const Eigen::MatrixXd b = SvdVectors(d.corrected, yc, 5);
    for (unsigned k = 1; k <= 5; ++k)
      EXPECT_LE((Item(run, PCR_MAT_REGRESSION, k, j) - b.col(k - 1)).norm(), 1e-6 * b.col(k - 1).norm())
          << "Y " << j << " k = " << k;
    EXPECT_NEAR(Item(run, PCR_MAT_X_RESIDUALS, 5, j).squaredNorm(), Item(run, PCR_MAT_RES_SUM_SQUARES, 0, j)(4, 0),
                1e-8 * xc.squaredNorm());
  }
  // The two Ys' corrections differ, so each has its own factors.
  EXPECT_GT((Item(run, PCR_MAT_V, 0, 0) - Item(run, PCR_MAT_V, 0, 1)).norm(), 1e-3);
  // Without OSC the OSC items are refused.
  run = Fit(x, y, Settings{SCALING_MEAN_CENTER, 5});
  Eigen::MatrixXd out;
  std::string error;
  for (unsigned which : {PCR_MAT_OSC_WEIGHTS, PCR_MAT_OSC_LOADINGS, PCR_MAT_OSC_SCORES, PCR_MAT_X_OSC})
    EXPECT_FALSE(pcr::RunMatrix(run, which, 0, 0, out, error)) << which;
}

TEST(PcrRunTest, AFoldWithoutAFactorsVariationPredictsFromTheRest) {
  // Four distinct samples, each three times in a row: leaving out a block of three leaves a
  // training set of rank 2, below the whole set's 3 factors.
  Eigen::MatrixXd distinct(4, 6);
  distinct << 1, 2, 0, 1, 3, 2, 2, 1, 1, 0, 2, 4, 0, 3, 2, 2, 1, 1, 3, 0, 1, 4, 0, 2;
  Eigen::MatrixXd x(12, 6);
  Eigen::VectorXd y(12);
  for (int i = 0; i < 12; ++i) {
    x.row(i) = distinct.row(i / 3);
    y(i) = distinct.row(i / 3).sum() + 0.1 * (i / 3);
  }
  PcrRun run = Fit(x, y, Settings{SCALING_MEAN_CENTER, 5, 0.95f, VALIDATING_CROSS, 3});
  const Eigen::MatrixXd validated = Item(run, PCR_MAT_VALIDATED_Y, 0);
  ASSERT_EQ(validated.cols(), 3);
  // Every fold's third factor is empty, so three factors predict as two.
  EXPECT_LE((validated.col(2) - validated.col(1)).norm(), 1e-9 * validated.col(1).norm());
}

TEST(PcrRunTest, SubspaceIterationFindsTheDenseEigenpairs) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  regtest::NirLike(260, 300, x, y, 3);
  const Eigen::MatrixXd c = x.rowwise() - regtest::Means(x);
  const Eigen::MatrixXd a = c * c.transpose();
  Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> dense(a);
  // A start near the answer (the dense vectors slightly disturbed) and a random one.
  const Eigen::MatrixXd near = dense.eigenvectors().rowwise().reverse().leftCols(12) + 1e-3 * Eigen::MatrixXd::Random(260, 12);
  for (const Eigen::MatrixXd& start : {near, Eigen::MatrixXd(Eigen::MatrixXd::Random(260, 12))}) {
    const LeadingEigen e = LeadingEigenpairs(a, 8, start);
    for (int k = 0; k < 8; ++k) {
      const double want = dense.eigenvalues()(259 - k);
      EXPECT_NEAR(e.values(k), want, 1e-10 * dense.eigenvalues()(259));
      // The residual the iteration stops at, 1e-12 of the largest eigenvalue, with room for rounding.
      EXPECT_LE((a * e.vectors.col(k) - want * e.vectors.col(k)).norm(), 1e-11 * dense.eigenvalues()(259));
    }
  }
  EXPECT_GT(LeadingEigenpairs(a, 8, near).iterations, 0) << "converged without the dense solver";
}

// With OSC the stored weights and loadings come back too, and the corrected X with them.
TEST(PcrRunTest, ReloadedRunAnswersAsTheRun) {
  Eigen::MatrixXd x;
  Eigen::VectorXd y0;
  regtest::NirLike(25, 40, x, y0);
  Eigen::MatrixXd y(25, 2);
  y << y0, x.col(5) - 0.3 * x.col(30);
  RunInput input;
  input.x = x;
  input.xIncluded.assign(40, true);
  input.y = y;
  for (unsigned osc : {0u, 2u}) {
    SCOPED_TRACE("OSC " + std::to_string(osc));
    PcrRun run = Fit(x, y, Settings{SCALING_AUTOSCALE, 6, 0.95f, VALIDATING_CROSS, 1, osc, 1e-3f});
    PcrRun back;
    std::string error;
    ASSERT_TRUE(
        pcr::ReloadScaling(input, run.settings, run.xOffset, run.xFactor, run.yOffset, run.yFactor, back, error))
        << error;
    for (unsigned j = 0; j < 2; ++j) {
      pcr::StoredY s{Item(run, PCR_MAT_U, 0, j), Item(run, PCR_MAT_S, 0, j), Item(run, PCR_MAT_V, 0, j),
                     Item(run, PCR_MAT_UY, 0, j), Item(run, PCR_MAT_ERRORS, 0, j), {}, {}, 3};
      if (osc) {
        s.oscWeights = Item(run, PCR_MAT_OSC_WEIGHTS, 0, j);
        s.oscLoadings = Item(run, PCR_MAT_OSC_LOADINGS, 0, j);
      }
      ASSERT_TRUE(pcr::ReloadY(back, j, s, error)) << error;
      ASSERT_TRUE(pcr::ReloadValidation(back, j, Item(run, PCR_MAT_VALIDATED_Y, 0, j),
                                        Item(run, PCR_MAT_VALIDATED_MAHAL, 0, j), error))
          << error;
      for (unsigned which = 0; which <= PCR_MAT_CONTRIBUTION_SCORES; ++which) {
        if (!osc && which >= PCR_MAT_OSC_WEIGHTS && which <= PCR_MAT_X_OSC) continue;
        const Eigen::MatrixXd want = Item(run, which, 3, j), got = Item(back, which, 3, j);
        ASSERT_EQ(got.rows(), want.rows()) << which;
        ASSERT_EQ(got.cols(), want.cols()) << which;
        EXPECT_LE((got - want).norm(), 1e-9 * std::max(1.0, want.norm())) << "item " << which << " Y " << j;
      }
    }
    EXPECT_EQ(back.ys[0].best, 3u);
    // Refusals leave the reloaded run as it was: a U of too few rows, a Y past the run's, and
    // OSC products missing from an OSC run or given to one without.
    pcr::StoredY wrong{Item(run, PCR_MAT_U, 0, 0).topRows(10), Item(run, PCR_MAT_S, 0), Item(run, PCR_MAT_V, 0),
                       Item(run, PCR_MAT_UY, 0), Item(run, PCR_MAT_ERRORS, 0), {}, {}, 3};
    EXPECT_FALSE(pcr::ReloadY(back, 0, wrong, error));
    EXPECT_FALSE(pcr::ReloadY(back, 2, wrong, error));
    wrong.u = Item(run, PCR_MAT_U, 0, 0);
    if (!osc) wrong.oscWeights = wrong.oscLoadings = Eigen::MatrixXd::Ones(40, 1);
    EXPECT_FALSE(pcr::ReloadY(back, 0, wrong, error));
    EXPECT_NE(error.find(osc ? "are missing" : "takes no orthogonal signal correction"), std::string::npos) << error;
    EXPECT_EQ(back.ys[0].Factors(), 6);
  }
}

}  // namespace
