// The local models against a plain brute force written here: its own neighbour search by sorting
// exact distances, NIPALS PLS1 by deflation and PCR on Eigen's own SVD.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

#include <Eigen/Dense>

#include "components/algservers/lwr/lwr_local.h"
#include "components/algservers/common/bdc_svd.h"

namespace {

using lwr::LwrOutcome;
using lwr::LwrSettings;
using lwr::LwrTraining;

struct Data {
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
};

// A curved response, so that local models differ from one another.
Data Curved(Eigen::Index n, Eigen::Index m, unsigned seed) {
  std::mt19937 gen(seed);
  std::normal_distribution<double> z(0, 1);
  Data d{Eigen::MatrixXd(n, m), Eigen::VectorXd(n)};
  // The shift by 3 moves the column means away from zero, so leaving out a centring step would
  // change the results.
  for (Eigen::Index i = 0; i < d.x.size(); ++i) d.x(i) = z(gen) + 3.0;
  for (Eigen::Index i = 0; i < n; ++i)
    d.y(i) = d.x(i, 0) * d.x(i, 0) - 2 * d.x(i, 1) + std::sin(d.x(i, 2)) + 0.05 * z(gen);
  return d;
}

// The figures of one target; reconstructed is back in the units of the input X.
struct Brute {
  double predicted = 0, leverage = 0;
  Eigen::RowVectorXd reconstructed;
};

// Mean-centring (autoscaling when scale), as a plain loop over the columns.
void Scale(const Eigen::MatrixXd& x, bool scale, Eigen::RowVectorXd& mean, Eigen::RowVectorXd& sd) {
  mean = x.colwise().mean();
  sd = Eigen::RowVectorXd::Ones(x.cols());
  if (!scale) return;
  for (Eigen::Index c = 0; c < x.cols(); ++c) {
    double s = 0;
    for (Eigen::Index r = 0; r < x.rows(); ++r) s += (x(r, c) - mean(c)) * (x(r, c) - mean(c));
    // Divides by n - 1, as LenientScaling does, so that the autoscaled cases are comparable.
    sd(c) = std::sqrt(s / double(x.rows() - 1));
  }
}

// The square root does not change the order, so the ranking can be compared with NearestRows,
// which works on squares. Here too the index settles ties.
std::vector<int> Nearest(const Eigen::MatrixXd& space, const Eigen::RowVectorXd& target, int q) {
  std::vector<std::pair<double, int>> d;
  for (int i = 0; i < space.rows(); ++i) d.push_back({std::sqrt((space.row(i) - target).squaredNorm()), i});
  std::sort(d.begin(), d.end());
  std::vector<int> out;
  for (int j = 0; j < q; ++j) out.push_back(d[size_t(j)].second);
  return out;
}

// Takes one target through the same stages as PredictLocal without sharing its code: scaling by
// all rows for the search, scaling by the neighbours for the fit, then back to input units. f must
// not exceed the rank of the scaled neighbours, because the matrix of score products is inverted.
Brute BruteForce(const Data& train, const Eigen::RowVectorXd& target, int q, int f, bool pcr, bool scale) {
  Eigen::RowVectorXd gm, gs;
  Scale(train.x, scale, gm, gs);
  const Eigen::MatrixXd space = (train.x.rowwise() - gm).array().rowwise() / gs.array();
  const std::vector<int> near = Nearest(space, (target - gm).array() / gs.array(), q);
  Eigen::MatrixXd lx(q, train.x.cols());
  Eigen::VectorXd ly(q);
  // The rows come from the unscaled training data, since the neighbours get their own scaling
  // next.
  for (int j = 0; j < q; ++j) lx.row(j) = train.x.row(near[size_t(j)]), ly(j) = train.y(near[size_t(j)]);
  Eigen::RowVectorXd mx, sx, my, sy;
  Scale(lx, scale, mx, sx);
  Scale(ly, scale, my, sy);
  Eigen::MatrixXd x = (lx.rowwise() - mx).array().rowwise() / sx.array();
  Eigen::VectorXd y = (ly.array() - my(0)) / sy(0);
  Eigen::RowVectorXd t0 = (target - mx).array() / sx.array();
  Brute out;
  Eigen::MatrixXd scores(q, f), loads(x.cols(), f);
  Eigen::VectorXd yq(f);
  double yhat = 0;
  Eigen::RowVectorXd xt = t0, recon = Eigen::RowVectorXd::Zero(x.cols());
  Eigen::RowVectorXd tscore(f);
  if (pcr) {
    Eigen::JacobiSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
    const Eigen::MatrixXd v = svd.matrixV().leftCols(f);
    scores = x * v;
    tscore = t0 * v;
    // Y is regressed on the scores X V, and the multiplication by V turns the result into
    // coefficients on the scaled variables.
    const Eigen::VectorXd b = v * (scores.transpose() * scores).inverse() * scores.transpose() * y;
    yhat = t0.dot(b);
    recon = tscore * v.transpose();
  } else {
    // Each pass takes the weight along X'y, forms the score t = X w and removes from X and y what
    // t explains. The target row is deflated with the same loadings, because its next score would
    // otherwise count the explained part again.
    for (int a = 0; a < f; ++a) {
      Eigen::VectorXd w = x.transpose() * y;
      w.normalize();
      const Eigen::VectorXd t = x * w;
      const Eigen::VectorXd p = x.transpose() * t / t.squaredNorm();
      const double c = y.dot(t) / t.squaredNorm();
      const double tt = xt.dot(w);
      tscore(a) = tt;
      scores.col(a) = t;
      yhat += c * tt;
      recon += tt * p.transpose();
      x -= t * p.transpose();
      y -= c * t;
      xt -= tt * p.transpose();
    }
  }
  out.predicted = yhat * sy(0) + my(0);
  // The term 1/q is always added because both scalings used here centre the data. The rest is t
  // (T'T)^-1 t', which PredictLocal gets as a plain sum of squares, its basis being orthonormal.
  out.leverage = 1.0 / q + tscore * (scores.transpose() * scores).inverse() * tscore.transpose();
  out.reconstructed = recon.cwiseProduct(sx) + mx;
  return out;
}

// EXPECT_TRUE is used because the ASSERT macros return without a value and do not compile in a
// function that returns one.
LwrOutcome Local(const Data& train, const Eigen::MatrixXd& targets, LwrSettings s) {
  LwrTraining t{train.x, train.y, s};
  LwrOutcome o;
  std::string error;
  EXPECT_TRUE(lwr::PredictLocal(t, targets, o, error)) << error;
  return o;
}

TEST(LwrLocal, TwentyTargetsMatchABruteForceOfBothLocalMethods) {
  const Data train = Curved(60, 9, 3), test = Curved(20, 9, 4);
  struct Case { unsigned method; SCALING scaling; } cases[] = {{lwr::kLocalPls, SCALING_MEAN_CENTER},
                                                              {lwr::kLocalPcr, SCALING_MEAN_CENTER},
                                                              {lwr::kLocalPls, SCALING_AUTOSCALE},
                                                              {lwr::kLocalPcr, SCALING_AUTOSCALE}};
  for (const Case& c : cases) {
    // Three factors on 12 neighbours out of 60, well inside the rank of 9 variables, so the
    // inverse in BruteForce exists.
    const LwrOutcome o = Local(train, test.x, LwrSettings{c.scaling, 3, 12, c.method});
    ASSERT_EQ(o.predicted.size(), 20);
    for (Eigen::Index t = 0; t < 20; ++t) {
      const Brute b = BruteForce(train, test.x.row(t), 12, 3, c.method == lwr::kLocalPcr, c.scaling == SCALING_AUTOSCALE);
      // The tolerance is relative for predictions above 1 in size and absolute below that.
      EXPECT_NEAR(o.predicted(t), b.predicted, 1e-5 * std::max(1.0, std::abs(b.predicted))) << c.method << " " << t;
      EXPECT_NEAR(o.diagnostics(t, 3), b.leverage, 1e-7) << c.method << " " << t;
      EXPECT_NEAR(o.diagnostics(t, 0), 11 * (b.leverage - 1.0 / 12), 1e-6) << "T2 is (q - 1) times the score part";
      EXPECT_LT((o.reconstructed.row(t) - b.reconstructed).cwiseAbs().maxCoeff(), 1e-6) << c.method << " " << t;
      EXPECT_LT((o.residuals.row(t) + o.reconstructed.row(t) - test.x.row(t)).cwiseAbs().maxCoeff(), 1e-9);
    }
    // A different neighbourhood per target: the local models are not one global model.
    const LwrOutcome all = Local(train, test.x, LwrSettings{c.scaling, 3, 60, c.method});
    // The maximum is taken over the targets, so a single prediction that differs from the
    // 60-neighbour model is enough.
    EXPECT_GT((all.predicted - o.predicted).cwiseAbs().maxCoeff(), 1e-3);
  }
}

// With q = n each neighbourhood holds all the rows, merely in another order. The order does not
// affect means or the fit, so every local model must equal one global PCR.
TEST(LwrLocal, AllTrainingSamplesAsNeighboursIsTheGlobalPcrFit) {
  const Data train = Curved(30, 7, 5), test = Curved(8, 7, 6);
  const LwrOutcome o = Local(train, test.x, LwrSettings{SCALING_MEAN_CENTER, 4, 30, lwr::kLocalPcr});
  const Eigen::RowVectorXd mx = train.x.colwise().mean();
  const Eigen::MatrixXd xc = train.x.rowwise() - mx;
  Eigen::BDCSVD<Eigen::MatrixXd> svd(xc, Eigen::ComputeThinU | Eigen::ComputeThinV);
  const Eigen::MatrixXd v = svd.matrixV().leftCols(4);
  const Eigen::VectorXd s = svd.singularValues().head(4);
  // Coefficients V S^-1 U' y from the four leading singular triplets, with y centred.
  const Eigen::VectorXd b = v * s.cwiseInverse().asDiagonal() * svd.matrixU().leftCols(4).transpose() *
                            (train.y.array() - train.y.mean()).matrix();
  const Eigen::VectorXd global = ((test.x.rowwise() - mx) * b).array() + train.y.mean();
  EXPECT_LT((o.predicted - global).cwiseAbs().maxCoeff(), 1e-5);
}

// The nearest neighbour of each target is the sample itself, at distance zero. Two centred samples
// lie on one line through the origin, so a single factor fits both exactly and must return the
// sample's own Y.
TEST(LwrLocal, ATargetEqualToATrainingSampleWithTwoNeighboursPredictsItsY) {
  const Data train = Curved(25, 6, 7);
  for (SCALING s : {SCALING_MEAN_CENTER, SCALING_AUTOSCALE, SCALING_PARETO})
    for (unsigned method : {lwr::kLocalPls, lwr::kLocalPcr}) {
      const LwrOutcome o = Local(train, train.x.middleRows(10, 3), LwrSettings{s, 1, 2, method});
      for (Eigen::Index t = 0; t < 3; ++t)
        EXPECT_NEAR(o.predicted(t), train.y(10 + t), 1e-8 * std::max(1.0, std::abs(train.y(10 + t))))
            << int(s) << " " << method << " " << t;
    }
}

TEST(LwrLocal, NeighboursTieBySampleOrderAndCountsStayWithinTheLocalRank) {
  Eigen::MatrixXd space(5, 1);
  // The squared distances from 0 are 1, 1, 1, 9 and 1, so rows 0, 1, 2 and 4 tie and row 3 is left
  // out.
  space << 1, -1, 1, 3, -1;
  const Eigen::MatrixXi near = lwr::NearestRows(space, Eigen::MatrixXd::Zero(1, 1), 4);
  EXPECT_EQ(near.row(0), (Eigen::RowVector4i() << 0, 1, 2, 4).finished());
  // Far from the origin the product form of the distances rounds by more than their gaps.
  // There 1e8 + 1 and 1e8 both come out at 0 from 1e8; only the exact distances tell them apart.
  Eigen::MatrixXd far(3, 1);
  far << 1e8 + 1, 1e8, 1e8 + 2;
  // The exact squared distances are 1, 0 and 4. On the rounded values rows 0 and 1 tie and sample
  // order would pick row 0, so getting row 1 shows that the second ranking took effect.
  EXPECT_EQ(lwr::NearestRows(far, Eigen::MatrixXd::Constant(1, 1, 1e8), 1)(0, 0), 1);
  // Twelve samples mean-centred keep eleven factors; more neighbours than samples use them all.
  EXPECT_EQ(lwr::LocalFactors(LwrSettings{SCALING_MEAN_CENTER, 20, 12, lwr::kLocalPls}, 12, 30), 11);
  // Without centring no factor is lost, so of 20 asked, 12 samples and 8 variables the last is the
  // limit.
  EXPECT_EQ(lwr::LocalFactors(LwrSettings{SCALING_NONE, 20, 12, lwr::kLocalPls}, 12, 8), 8);
  const Data train = Curved(10, 4, 8);
  const LwrOutcome o = Local(train, train.x.topRows(2), LwrSettings{SCALING_MEAN_CENTER, 3, 50, lwr::kLocalPls});
  // Fifty neighbours were asked of ten samples, and the outcome reports the number used.
  EXPECT_EQ(o.neighbours, 10);
  // The method 7 is neither 5 nor 6. The data and the other settings are acceptable, so only the
  // method can cause the refusal.
  LwrTraining bad{train.x, train.y, LwrSettings{SCALING_MEAN_CENTER, 3, 5, 7}};
  LwrOutcome none;
  std::string error;
  EXPECT_FALSE(lwr::PredictLocal(bad, train.x, none, error)) << "an algorithm id that is neither PLS nor PCR";
  EXPECT_FALSE(error.empty());
}

TEST(LwrLocal, CutoffsAndErrorFiguresFollowTheirClosedForms) {
  const Eigen::MatrixXd c = lwr::LocalCutoffs(SCALING_AUTOSCALE, 8, 2, 10, 0.95f);
  // For q = 8 and k = 2 this is 2 * 2 / 8 = 0.5.
  EXPECT_NEAR(c(0, 3), 0.5, 1e-12) << "2k/q";
  EXPECT_NEAR(c(0, 2), 0.95, 1e-7);
  EXPECT_EQ(lwr::LocalCutoffs(SCALING_NONE, 4, 4, 10, 0.95f)(0, 0), 0.0) << "k = q leaves no degrees of freedom";
  Eigen::VectorXd y(4), yhat(4);
  y << 1, 2, 3, 4;
  // Each prediction is 0.5 high. The squared errors sum to 4 * 0.25 = 1, so PRESS is 1 and RMSEP
  // is sqrt(1 / 4) = 0.5. Taking the bias of 0.5 away leaves SEP 0. A constant shift keeps r and
  // the slope at 1, and the intercept is 3 - 1 * 2.5 = 0.5.
  yhat << 1.5, 2.5, 3.5, 4.5;
  const Eigen::MatrixXd e = lwr::ErrorAnalysis(y, yhat, 3);
  EXPECT_NEAR(e(0, 0), 0.5, 1e-12);  // RMSEP
  EXPECT_NEAR(e(1, 0), 0.0, 1e-12);  // SEP
  EXPECT_NEAR(e(2, 0), 0.5, 1e-12);  // bias
  EXPECT_NEAR(e(3, 0), 1.0, 1e-12);  // PRESS
  EXPECT_NEAR(e(4, 0), 1.0, 1e-12);  // r
  EXPECT_EQ(e(5, 0), 3.0);
  EXPECT_NEAR(e(6, 0), 1.0, 1e-12);
  EXPECT_NEAR(e(7, 0), 0.5, 1e-12);
}

}  // namespace
