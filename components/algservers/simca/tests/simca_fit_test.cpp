// A SIMCA run of the wine table held to each class's own decomposition by Eigen's JacobiSVD and
// to the class distances, thresholds and statistics written out plainly here.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <map>
#include <vector>

#include "testing/pca_test_data.h"
#include "components/algservers/simca/simca_answers.h"
#include "components/algservers/simca/simca_numerics.h"
#include "interfaces/algservers/simca.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/model_statistics.h"

namespace {



// Used both for the fitted runs and for the limits computed here, so the two sides take their F
// values at the same level.
constexpr float kP = 0.95f;

// What the test computes itself for one class: its rows, preprocessing and SVD.
struct Reference {
  // The class value, which is the label found in the data and not the 1-based class index that the
  // items take.
  double value = 0;
  std::vector<Eigen::Index> rows;
  // The centre and scale applied to the class: its own under local scope, those of the whole table
  // under global scope.
  Eigen::RowVectorXd mean, sd;
  Eigen::MatrixXd x;  // preprocessed
  Eigen::VectorXd sv;
  Eigen::MatrixXd u, v;
  // Sum of squares of the preprocessed rows, the whole against which explained shares are
  // measured.
  double total = 0;
};

Eigen::RowVectorXd Means(const Eigen::MatrixXd& x) { return x.colwise().mean(); }
// Sample deviations with divisor n - 1, so at least two rows are needed.
Eigen::RowVectorXd Deviations(const Eigen::MatrixXd& x) {
  return ((x.rowwise() - Means(x)).colwise().squaredNorm() / double(x.rows() - 1)).cwiseSqrt();
}

// Runs each test once per scope. SetUp fits the run under test and builds an independent reference
// for each class, and the tests then compare items with formulas applied to the references.
class SimcaWineTest : public ::testing::TestWithParam<SCOPE> {
 protected:
  void SetUp() override {
    x = pcatest::Wine(&classes);
    ASSERT_EQ(x.rows(), 178);
    ASSERT_EQ(x.cols(), 13);
    std::string error;
    ASSERT_TRUE(simca::FitSimca(x, classes, {SCALING_AUTOSCALE, 5, kP, GetParam()}, run, error)) << error;
    const Eigen::RowVectorXd allMean = Means(x), allSd = Deviations(x);
    // An ordered map, so ref[c] and run.classes[c] describe the same class as long as the run
    // sorts its classes by value.
    std::map<double, std::vector<Eigen::Index>> members;
    for (Eigen::Index i = 0; i < x.rows(); ++i) members[classes(i)].push_back(i);
    for (auto& [value, rows] : members) {
      Reference r;
      r.value = value;
      r.rows = rows;
      Eigen::MatrixXd raw(Eigen::Index(rows.size()), x.cols());
      for (size_t i = 0; i < rows.size(); ++i) raw.row(Eigen::Index(i)) = x.row(rows[i]);
      // Under global scope the rows of a class are centred on the mean of all samples, so their
      // own mean is generally not 0 and the first factor may partly describe the offset of the
      // class.
      r.mean = GetParam() == SCOPE_GLOBAL ? allMean : Means(raw);
      r.sd = GetParam() == SCOPE_GLOBAL ? allSd : Deviations(raw);
      r.x = Units(r, raw);
      Eigen::JacobiSVD<Eigen::MatrixXd> svd(r.x, Eigen::ComputeThinU | Eigen::ComputeThinV);
      r.sv = svd.singularValues();
      r.u = svd.matrixU();
      r.v = svd.matrixV();
      r.total = r.x.squaredNorm();
      ref.push_back(r);
    }
  }

  // Also used to put the rows of other classes into r's units, which the distance and interclass
  // tests depend on.
  static Eigen::MatrixXd Units(const Reference& r, const Eigen::MatrixXd& raw) {
    return (raw.rowwise() - r.mean).array().rowwise() / r.sd.array();
  }
  // Removes the part of z that lies in the span of the first k loadings. It works for rows that
  // took no part in the decomposition, since it uses v and not u.
  static Eigen::MatrixXd Residuals(const Reference& r, const Eigen::MatrixXd& z, int k) {
    const Eigen::MatrixXd v = r.v.leftCols(k);
    return z - z * v * v.transpose();
  }
  // s0 by the stored model's residual formula.
  static double S0(const Reference& r, int k) {
    // The sum of squares explained by k factors is the sum of the first k squared singular values.
    // Both sums are passed as float, which limits how closely results built on s0 can agree.
    const double explained = r.sv.head(k).squaredNorm();
    return ComputeModelRSD(unsigned(r.rows.size()), 13, unsigned(k), float(r.total), float(explained));
  }
  // An empty list asks for the item without counts, by a null pointer. Class 0 addresses the run
  // as a whole. A refusal is recorded as a failure but does not stop the test, so callers check
  // the shape before they index.
  Eigen::MatrixXd Item(unsigned item, unsigned c, std::vector<float> counts) {
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_TRUE(simca::ItemMatrix(run, item, c, counts.empty() ? nullptr : &counts, m, error)) << error;
    return m;
  }

  Eigen::MatrixXd x;
  Eigen::VectorXd classes;
  simca::Run run;
  std::vector<Reference> ref;
  // Factor counts per class, the same as the {2, 3, 2} given to the items. They differ so that
  // mixing up the classes would show.
  const std::vector<int> k = {2, 3, 2};
};

TEST_P(SimcaWineTest, ClassModelsAreEachClassOwnDecomposition) {
  ASSERT_EQ(run.classes.size(), 3u);
  for (size_t c = 0; c < 3; ++c) {
    const Reference& r = ref[c];
    EXPECT_EQ(run.classes[c].value, r.value);
    const Eigen::MatrixXd s = Item(SIMCA_ITEM_S, unsigned(c + 1), {});
    ASSERT_EQ(s.rows(), 5);
    ASSERT_EQ(s.cols(), 5);
    // The tolerance is relative to each singular value, so the small ones are held as strictly as
    // the large.
    for (int a = 0; a < 5; ++a) EXPECT_NEAR(s(a, a), r.sv(a), 1e-4 * r.sv(a)) << c << " " << a;
    // Despite its name, the field is the total sum of squares, not divided by degrees of freedom.
    EXPECT_NEAR(run.classes[c].variance, r.total, 1e-9 * r.total);
    const Eigen::MatrixXd v = Item(SIMCA_ITEM_LOADINGS, unsigned(c + 1), {});
    // A decomposition settles its vectors only up to sign, so loadings and scores are compared
    // through SignedColumnError and not entry by entry.
    EXPECT_LT(pcatest::SignedColumnError(v, r.v.leftCols(5)), 1e-5);
    const Eigen::MatrixXd scores = Item(SIMCA_ITEM_SCORES, unsigned(c + 1), {});
    EXPECT_LT(pcatest::SignedColumnError(scores, r.u.leftCols(5) * r.sv.head(5).asDiagonal()), 1e-5);
    EXPECT_EQ(Item(SIMCA_ITEM_U, unsigned(c + 1), {}).rows(), Eigen::Index(r.rows.size()));
    const Eigen::MatrixXd eig = Item(SIMCA_ITEM_EIGENVALUES, unsigned(c + 1), {});
    // Column 1 holds the percentage of the total that one factor explains and column 2 the running
    // sum, so row 4 of column 2 covers all five factors.
    EXPECT_NEAR(eig(0, 1), 100 * r.sv(0) * r.sv(0) / r.total, 1e-6);
    EXPECT_NEAR(eig(4, 2), 100 * r.sv.head(5).squaredNorm() / r.total, 1e-6);
  }
}

TEST_P(SimcaWineTest, DistancesThresholdsAndBestClassesFollowThePlainFormulas) {
  // One factor count per class, in class order; the answer has a row per sample and a column per
  // class, the sample's own class included.
  const Eigen::MatrixXd d = Item(SIMCA_ITEM_DISTANCES, 0, {2, 3, 2});
  ASSERT_EQ(d.rows(), 178);
  ASSERT_EQ(d.cols(), 3);
  Eigen::MatrixXd mine(178, 3);
  std::vector<double> limit(3);
  for (int c = 0; c < 3; ++c) {
    const Reference& r = ref[size_t(c)];
    // All 178 samples are put into the units of class c and measured against its model, not just
    // its members.
    const Eigen::MatrixXd e = Residuals(r, Units(r, x), k[size_t(c)]);
    const double s0 = S0(r, k[size_t(c)]);
    // The residual sum of squares is divided by the variables left after k factors, 11 for k = 2
    // and 10 for k = 3, then taken relative to the class's own s0. A distance near 1 is thus
    // typical of a member.
    for (Eigen::Index i = 0; i < 178; ++i) mine(i, c) = std::sqrt(e.row(i).squaredNorm() / (13 - k[size_t(c)])) / s0;
    // A class of 50 samples with 2 factors has 48 degrees of freedom. The 0 holds the place of the
    // reduction that the threshold loop below takes from CompsReduce.
    const int dof = std::max(int(r.rows.size()) - k[size_t(c)] - 0, 1);
    limit[size_t(c)] = std::sqrt(FTabl(1, unsigned(dof), kP));
  }
  EXPECT_LT(((d - mine).array().abs() / mine.array().abs()).maxCoeff(), 1e-4);

  for (int kk = 1; kk <= 5; ++kk) {
    // A single count serves all three classes, and the answer is one column with a row per class.
    const Eigen::MatrixXd t = Item(SIMCA_ITEM_THRESHOLDS, 0, {float(kk)});
    ASSERT_EQ(t.rows(), 3);
    for (int c = 0; c < 3; ++c) {
      const unsigned r = CompsReduce(SCALING_AUTOSCALE, unsigned(ref[size_t(c)].rows.size()), 13);
      // The floor of 1 keeps F defined for a class with no more samples than factors.
      const int dof = std::max(int(ref[size_t(c)].rows.size()) - kk - int(r), 1);
      EXPECT_NEAR(t(c, 0), std::sqrt(FTabl(1, unsigned(dof), kP)), 1e-6) << kk;
    }
  }

  const Eigen::MatrixXd best = Item(SIMCA_ITEM_SELF_PREDICTION, 0, {2, 3, 2});
  ASSERT_GE(best.cols(), 2);
  for (Eigen::Index i = 0; i < 178; ++i) {
    // Stays 0 when no class accepts the sample. Otherwise the nearest accepting class wins:
    // distances 0.9, 1.4 and 3.0 against limits near 2 give the first class, while 2.5, 2.6 and
    // 3.0 give 0. A class that is nearest but beyond its own limit does not count.
    double value = 0, smallest = 1e300;
    for (int c = 0; c < 3; ++c)
      if (mine(i, c) <= limit[size_t(c)] && mine(i, c) < smallest) smallest = mine(i, c), value = ref[size_t(c)].value;
    EXPECT_EQ(best(i, 0), value) << i;
  }
  const Eigen::MatrixXd miss = Item(SIMCA_ITEM_MISCLASSIFIED, 0, {2, 3, 2});
  ASSERT_EQ(miss.rows(), 3);
  ASSERT_EQ(miss.cols(), 4);
  // Each row must add up to the size of its class over the four columns. This pins the totals, not
  // how the samples are spread.
  for (int c = 0; c < 3; ++c) EXPECT_EQ(miss.row(c).sum(), double(ref[size_t(c)].rows.size()));
}

TEST_P(SimcaWineTest, OutlierDiagnosticsAndModelingPowerFollowThePlainFormulas) {
  for (int c = 0; c < 3; ++c) {
    const Reference& r = ref[size_t(c)];
    const int kc = k[size_t(c)];
    const double n = double(r.rows.size());
    const Eigen::MatrixXd diag = Item(SIMCA_ITEM_OUTLIER_DIAGNOSTICS, unsigned(c + 1), {2, 3, 2});
    ASSERT_EQ(diag.rows(), Eigen::Index(r.rows.size()));
    const Eigen::MatrixXd t = r.u.leftCols(kc) * r.sv.head(kc).asDiagonal();
    const Eigen::MatrixXd e = Residuals(r, r.x, kc);
    for (Eigen::Index i = 0; i < diag.rows(); ++i) {
      double t2 = 0;
      // T squared: each score is squared and divided by the variance of its factor, which is the
      // squared singular value over n - 1.
      for (int a = 0; a < kc; ++a) t2 += t(i, a) * t(i, a) / (r.sv(a) * r.sv(a) / (n - 1));
      EXPECT_NEAR(diag(i, 0), t2, 1e-6 * std::max(1.0, t2));
      // The second column is the residual deviation itself, not divided by s0 as the class
      // distances are.
      EXPECT_NEAR(diag(i, 1), std::sqrt(e.row(i).squaredNorm() / (13 - kc)), 1e-6);
    }
    // velmar's modelling power of the test's own residuals, one centring degree of freedom.
    Matrix X(13, ULONG(n)), E(13, ULONG(n)), out;
    // Matrix takes the column first and counts from 1, so variable v of sample i goes to (v + 1, i
    // + 1). Values are narrowed to float, hence the looser tolerance on the modelling power.
    for (Eigen::Index i = 0; i < Eigen::Index(n); ++i)
      for (int v = 0; v < 13; ++v) {
        X.Set(ULONG(v + 1), ULONG(i + 1), float(r.x(i, v)));
        E.Set(ULONG(v + 1), ULONG(i + 1), float(e(i, v)));
      }
    ASSERT_TRUE(ModPower(X, E, static_cast<unsigned char>(kc), 1, out));
    const Eigen::MatrixXd power = Item(SIMCA_ITEM_MODELING_POWER, unsigned(c + 1), {2, 3, 2});
    ASSERT_EQ(power.rows(), 13);
    for (int v = 0; v < 13; ++v) EXPECT_NEAR(power(v, 0), out.Get(1, ULONG(v + 1)), 1e-4) << c << " " << v;

    // Three limits in one column: for T squared, for the residual deviation, and the probability
    // they were drawn at.
    const Eigen::VectorXd limits = Item(SIMCA_ITEM_OUTLIER_THRESHOLDS, unsigned(c + 1), {float(kc)});
    ASSERT_EQ(limits.size(), 3);
    // The factor beside F turns it into a limit for T squared: n = 50 and k = 2 give 2 * 2499 /
    // (50 * 48), about 2.08.
    EXPECT_NEAR(limits(0), FTabl(unsigned(kc), unsigned(n - kc), kP) * kc * (n * n - 1) / (n * (n - kc)), 1e-5 * limits(0));
    // The distance limit multiplied by s0, because the diagnostics leave the residual deviation in
    // absolute units.
    EXPECT_NEAR(limits(1), S0(r, kc) * std::sqrt(FTabl(1, unsigned(n - kc), kP)), 1e-5);
    EXPECT_FLOAT_EQ(float(limits(2)), kP);
  }
}

TEST_P(SimcaWineTest, InterclassResidualsAndDistancesFollowThePlainFormulas) {
  // s2(i, j) is the mean squared residual of the samples of class j under the model of class i. It
  // is not symmetric: rows stand for models and columns for samples.
  Eigen::MatrixXd s2(3, 3);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const Reference& target = ref[size_t(j)];
      Eigen::MatrixXd raw(Eigen::Index(target.rows.size()), 13);
      for (size_t r = 0; r < target.rows.size(); ++r) raw.row(Eigen::Index(r)) = x.row(target.rows[r]);
      const Eigen::MatrixXd e = Residuals(ref[size_t(i)], Units(ref[size_t(i)], raw), k[size_t(i)]);
      // The sample count comes from class j, the factor count from model i.
      s2(i, j) = e.squaredNorm() / (double(target.rows.size()) * (13 - k[size_t(i)]));
    }
  const Eigen::MatrixXd residuals = Item(SIMCA_ITEM_INTERCLASS_RESIDUALS, 0, {2, 3, 2});
  const Eigen::MatrixXd distances = Item(SIMCA_ITEM_INTERCLASS_DISTANCES, 0, {2, 3, 2});
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_NEAR(residuals(i, j), std::sqrt(s2(i, j)), 1e-6 * std::sqrt(s2(i, j)));
      // Compares the cross residuals with the classes' own. For i = j the ratio is 1 and the
      // distance 0; cross terms of 9 and 9 over own terms of 1 and 1 give sqrt(18 / 2) - 1 = 2.
      const double want = std::sqrt((s2(i, j) + s2(j, i)) / (s2(i, i) + s2(j, j))) - 1;
      // The tolerance does not shrink below 1e-6, since the diagonal is 0 and a purely relative
      // one would demand exact equality.
      EXPECT_NEAR(distances(i, j), want, 1e-6 * std::max(1.0, want));
    }
}

TEST_P(SimcaWineTest, GlobalProjectionIsAThreeComponentPcaOfEverySample) {
  // The projection uses all samples together, so the same reference holds under both scopes.
  const Eigen::MatrixXd z = pcatest::Preprocess(x, 1);
  Eigen::JacobiSVD<Eigen::MatrixXd> svd(z, Eigen::ComputeThinV);
  EXPECT_LT(pcatest::SignedColumnError(run.global.loadings, svd.matrixV().leftCols(3)), 1e-6);
  const Eigen::MatrixXd scores = Item(SIMCA_ITEM_GLOBAL_SCORES, 0, {});
  // Projecting with the run's own loadings gives both sides the same signs, so the scores can be
  // compared directly.
  EXPECT_LT((scores - z * run.global.loadings).cwiseAbs().maxCoeff(), 1e-9);
  const Eigen::MatrixXd cls = Item(SIMCA_ITEM_CLASS_GLOBAL_SCORES, 2, {});
  // The scores of a class must be the very rows of the global scores, in member order, so equality
  // is exact. Class index 2 is ref[1].
  for (size_t i = 0; i < ref[1].rows.size(); ++i) EXPECT_EQ(cls.row(Eigen::Index(i)), scores.row(ref[1].rows[i]));
  const Eigen::MatrixXd points = Item(SIMCA_ITEM_REFERENCE_POINTS, 0, {});
  // 1200 outline points for each of the three classes, stacked in one matrix.
  EXPECT_EQ(points.rows(), 3 * 1200);
  EXPECT_EQ(points.cols(), 3);
  EXPECT_TRUE(points.allFinite());
  // The transformed X is the table before centring and scaling; this run had no transforms, so it
  // equals the input.
  EXPECT_LT((Item(SIMCA_ITEM_TRANSFORMED_X, 0, {}) - x).cwiseAbs().maxCoeff(), 1e-12);
  EXPECT_LT((Item(SIMCA_ITEM_PREPROCESSED_X, 3, {}) - ref[2].x).cwiseAbs().maxCoeff(), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Scopes, SimcaWineTest, ::testing::Values(SCOPE_LOCAL, SCOPE_GLOBAL));

TEST(SimcaFit, RefusesWhatCannotBeModelledNamingTheClassOrSample) {
  Eigen::MatrixXd x = pcatest::Small();
  simca::Run run;
  std::string error;
  // One sample of class 7 under mean-centring leaves it no degree of freedom.
  Eigen::VectorXd classes(10);
  // Class 7 has just the tenth sample; centring would use up its only degree of freedom.
  classes << 1, 1, 1, 1, 1, 2, 2, 2, 2, 7;
  EXPECT_FALSE(simca::FitSimca(x, classes, {SCALING_MEAN_CENTER, 2, kP, SCOPE_LOCAL}, run, error));
  EXPECT_NE(error.find("Class 7"), std::string::npos) << error;
  // A refused fit must leave the caller's run as it was, here empty.
  EXPECT_TRUE(run.classes.empty());
  // A value this large counts as missing. Scaling is off from here on, so the lone sample of class
  // 7 cannot be the cause of the refusal, and the text must name sample 4, counted from 1.
  classes(3) = 1e38;
  EXPECT_FALSE(simca::FitSimca(x, classes, {SCALING_NONE, 2, kP, SCOPE_LOCAL}, run, error));
  EXPECT_NE(error.find("Sample 4"), std::string::npos) << error;
  classes(3) = std::nan("");
  EXPECT_FALSE(simca::FitSimca(x, classes, {SCALING_NONE, 2, kP, SCOPE_LOCAL}, run, error));
  EXPECT_NE(error.find("Sample 4"), std::string::npos) << error;
  // Without centring the lone sample is a class of its own.
  classes(3) = 1;
  ASSERT_TRUE(simca::FitSimca(x, classes, {SCALING_NONE, 2, kP, SCOPE_LOCAL}, run, error)) << error;
  EXPECT_EQ(run.classes.size(), 3u);
  // Two factors were asked for, but one row supports a single one: min(2, 1 - 0) = 1.
  EXPECT_EQ(run.classes[2].fitted, 1u);
}

TEST(SimcaFit, ItemsRefuseBadClassesCountsAndItems) {
  simca::Run run;
  std::string error;
  Eigen::VectorXd classes(10);
  // The first sample belongs to class 2, which shows that classes are ordered by value and not by
  // first appearance.
  classes << 2, 1, 2, 1, 2, 1, 2, 1, 2, 1;
  ASSERT_TRUE(simca::FitSimca(pcatest::Small(), classes, {SCALING_MEAN_CENTER, 3, kP, SCOPE_LOCAL}, run, error));
  EXPECT_EQ(run.classes[0].value, 1);
  EXPECT_EQ(run.classes[0].members, (std::vector<Eigen::Index>{1, 3, 5, 7, 9}));
  Eigen::MatrixXd m;
  const std::vector<float> three = {1, 2, 3}, zero = {0}, one = {1};
  struct Case { unsigned item, cls; const std::vector<float>* counts; };
  // In turn: a class given to an item of the whole run, no class for a class item, class 3 of 2,
  // three counts for two classes, a count of 0, thresholds without counts, an unknown item, and
  // outlier thresholds without counts.
  for (const Case& c : {Case{SIMCA_ITEM_DISTANCES, 1, nullptr}, Case{SIMCA_ITEM_U, 0, nullptr},
                        Case{SIMCA_ITEM_U, 3, nullptr}, Case{SIMCA_ITEM_DISTANCES, 0, &three},
                        Case{SIMCA_ITEM_DISTANCES, 0, &zero}, Case{SIMCA_ITEM_THRESHOLDS, 0, nullptr},
                        Case{23, 0, nullptr}, Case{SIMCA_ITEM_OUTLIER_THRESHOLDS, 1, nullptr}}) {
    // Cleared on each pass so that the text of an earlier refusal cannot satisfy the check below.
    error.clear();
    EXPECT_FALSE(simca::ItemMatrix(run, c.item, c.cls, c.counts, m, error)) << c.item << " " << c.cls;
    EXPECT_FALSE(error.empty());
  }
  // Every class item is padded to the run's factor count.
  ASSERT_TRUE(simca::ItemMatrix(run, SIMCA_ITEM_U, 2, nullptr, m, error));
  EXPECT_EQ(m.cols(), 3);
  ASSERT_TRUE(simca::ItemMatrix(run, SIMCA_ITEM_DISTANCES, 0, &one, m, error));
  // One count stands for both classes, and the answer still has a column for each.
  EXPECT_EQ(m.cols(), 2);
  Eigen::VectorXd v;
  // ItemVector takes the class before the vector kind, the reverse of ItemMatrix. Class 0 has no
  // offset here, so it is refused.
  EXPECT_FALSE(simca::ItemVector(run, 0, SIMCA_VEC_OFFSET, v, error));
  ASSERT_TRUE(simca::ItemVector(run, 1, SIMCA_VEC_OFFSET, v, error));
  // Under mean-centring with local scope the offset is the class mean; for the first variable of
  // class 1 that is 14.5 / 5 = 2.9.
  EXPECT_NEAR(v(0), (3.5 + 4.2 + 3.1 + 1.2 + 2.5) / 5, 1e-12);
}

}  // namespace
