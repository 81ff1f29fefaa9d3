// PCA runs on plain matrices, held to Eigen's full SVD of the test's own preprocessing and to
// the diagnostic formulas written out here.
#include "components/algservers/pca/pca_fit.h"
#include "components/algservers/common/bdc_svd.h"

#include <gtest/gtest.h>

#include "components/algservers/pca/pca_answers.h"
#include "testing/pca_test_data.h"
#include "interfaces/algservers/pca.h"
#include "velmar/numerics/distributions.h"
#include "velmar/numerics/factor_tests.h"
#include "velmar/numerics/vector.h"

namespace {

using pca::PcaModel;
using pca::Settings;

// A refused fit is recorded as a failure but does not stop the test, which then goes on with a
// default model.
PcaModel Fit(const Eigen::MatrixXd& x, Settings s, const Eigen::VectorXd& classes = Eigen::VectorXd()) {
  PcaModel model;
  std::string error;
  EXPECT_TRUE(pca::FitPca(x, s, classes, model, error)) << error;
  return model;
}

// k is passed on as it is. Depending on the matrix it is a number of factors or the number of one
// factor, and 0 is used where it does not matter or the optimum is wanted.
Eigen::MatrixXd Answer(const PcaModel& model, unsigned which, unsigned k) {
  Eigen::MatrixXd out;
  std::string error;
  EXPECT_TRUE(pca::ResultMatrix(model, which, k, out, error)) << which << ": " << error;
  return out;
}

// Difference in the Frobenius norm as a share of b, so b must be the reference. If b is all zero
// the quotient is infinite or not a number, and an upper bound on it fails instead of passing by
// accident.
double Relative(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) { return (a - b).norm() / b.norm(); }

// lambda holds squared singular values, that is sums of squares. The formulas below divide by n -
// 1 wherever they need a variance.
struct Reference {
  Eigen::MatrixXd x;  // preprocessed
  Eigen::VectorXd lambda;
  Eigen::MatrixXd scores, loadings;
};

// The singular values come sorted from large to small, so column a of scores and loadings is
// factor a + 1. U times the singular values equals x times V, the projection of the samples on the
// loadings.
Reference Decompose(const Eigen::MatrixXd& raw, int kind) {
  Reference r;
  r.x = pcatest::Preprocess(raw, kind);
  Eigen::BDCSVD<Eigen::MatrixXd> svd(r.x, Eigen::ComputeThinU | Eigen::ComputeThinV);
  r.lambda = svd.singularValues().array().square();
  r.loadings = svd.matrixV();
  r.scores = svd.matrixU() * svd.singularValues().asDiagonal();
  return r;
}

TEST(PcaFitTest, FactorsMatchTheFullSvdOfTheSamePreprocessingForEveryScaling) {
  const std::pair<const char*, Eigen::MatrixXd> data[] = {{"10x4", pcatest::Small()}, {"wine", pcatest::Wine()}};
  for (const auto& [name, x] : data) {
    for (int kind = 0; kind <= 5; ++kind) {
      SCOPED_TRACE(std::string(name) + " scaling " + std::to_string(kind));
      // As many factors as variables, so the cumulative percentage has to end at 100 and the
      // smallest factors are tested too.
      const Eigen::Index f = x.cols();
      Settings s;
      s.scaling = SCALING(kind);
      s.factors = unsigned(f);
      const PcaModel model = Fit(x, s);
      ASSERT_EQ(model.factors, f);
      const Reference ref = Decompose(x, kind);
      // The squared norm of the preprocessed data equals the sum of all the eigenvalues, which
      // makes it the base of the percentages.
      const double total = ref.x.squaredNorm();
      Eigen::MatrixXd table(f, 3);
      double cumulative = 0;
      for (Eigen::Index a = 0; a < f; ++a) {
        cumulative += 100 * ref.lambda(a) / total;
        table.row(a) << ref.lambda(a), 100 * ref.lambda(a) / total, cumulative;
      }
      const Eigen::MatrixXd eigen = Answer(model, PCA_MAT_EIGENVALUES, 0);
      for (int c = 0; c < 3; ++c) EXPECT_LT(Relative(eigen.col(c), table.col(c)), 1e-4) << "column " << c;
      EXPECT_LT(pcatest::SignedColumnError(Answer(model, PCA_MAT_SCORES, 0), ref.scores), 1e-4);
      EXPECT_LT(pcatest::SignedColumnError(Answer(model, PCA_MAT_LOADINGS, 0), ref.loadings), 1e-4);
      EXPECT_LT(Relative(Answer(model, PCA_MAT_PREPROCESSED_X, 0), ref.x), 1e-12);
      EXPECT_LT(Relative(Answer(model, PCA_MAT_TRANSFORMED_X, 0), x), 1e-15) << "before preprocessing";
    }
  }
  Settings autoscaled;
  autoscaled.scaling = SCALING_AUTOSCALE;
  autoscaled.factors = 3;
  const Eigen::MatrixXd eigen = Answer(Fit(pcatest::Wine(), autoscaled), PCA_MAT_EIGENVALUES, 0);
  // Fixed percentages, so the test does not rest on the reference decomposition alone. Autoscaled
  // columns have variance 1 and total 13, so 36.20 percent is a first eigenvalue of about 4.71 as
  // a variance.
  EXPECT_NEAR(eigen(0, 1), 36.20, 0.005);
  EXPECT_NEAR(eigen(1, 1), 19.21, 0.005);
  EXPECT_NEAR(eigen(2, 1), 11.12, 0.005);
}

// Wine autoscaled, six factors with Q limits; everything at k = 3 from the whole spectrum.
class WineAtThree : public ::testing::Test {
 protected:
  // The fit keeps six factors while the reference keeps all 13. The expected residual sums at k =
  // 3 can therefore run over the whole spectrum, including factors the model does not hold.
  void SetUp() override {
    Settings s;
    s.scaling = SCALING_AUTOSCALE;
    s.factors = 6;
    s.probability = 0.95f;
    s.qThreshold = true;
    model = Fit(pcatest::Wine(), s);
    ref = Decompose(pcatest::Wine(), 1);
    // The fit's factors carry their own signs; the formulas below are sign-free.
    for (Eigen::Index a = 0; a < 6; ++a)
      if (model.loadings.col(a).dot(ref.loadings.col(a)) < 0) {
        // Scores and loadings are flipped together, which leaves their product, and so the
        // reconstruction, unchanged.
        ref.loadings.col(a) *= -1;
        ref.scores.col(a) *= -1;
      }
  }
  // Sum of the j-th powers of the variances left after k factors. Indices start at 0, so starting
  // at k skips exactly the first k: at k = 3 ten of the 13 remain.
  double Theta(int j, Eigen::Index k) const {
    double sum = 0;
    for (Eigen::Index a = k; a < ref.lambda.size(); ++a) sum += std::pow(ref.lambda(a) / double(n - 1), j);
    return sum;
  }
  PcaModel model;
  Reference ref;
  const Eigen::Index n = 178, m = 13, k = 3;
};

TEST_F(WineAtThree, DiagnosticsFollowTheirFormulas) {
  const Eigen::MatrixXd d = Answer(model, PCA_MAT_DIAGNOSTICS, 3);
  ASSERT_EQ(d.rows(), n);
  ASSERT_EQ(d.cols(), 5);
  // Residual sum of squares without forming residuals: the eigenvalues of the factors left out.
  // With k = 3 the divisor of s0 squared is 10 * 175 = 1750.
  double rss = 0;
  for (Eigen::Index a = k; a < m; ++a) rss += ref.lambda(a);
  const double dof = double(n - k), s0 = std::sqrt(rss / (double(m - k) * dof));
  for (Eigen::Index i = 0; i < n; ++i) {
    double t2 = 0;
    // lambda / (n - 1) is the variance of a factor's scores, so each term is a squared score in
    // units of that variance.
    for (Eigen::Index a = 0; a < k; ++a) t2 += ref.scores(i, a) * ref.scores(i, a) * double(n - 1) / ref.lambda(a);
    Eigen::RowVectorXd e = ref.x.row(i);
    for (Eigen::Index a = 0; a < k; ++a) e -= ref.scores(i, a) * ref.loadings.col(a).transpose();
    const double q = e.squaredNorm(), s = std::sqrt(q / double(m - k));
    // The ratio sets the sample's residual variance against the pooled one. A sample with s equal
    // to s0 gets 178 / 175, about 1.017, not exactly 1.
    const double f = s * s * double(n) / (dof * s0 * s0);
    EXPECT_NEAR(d(i, 0), t2, 1e-8 * t2 + 1e-10) << i;
    EXPECT_NEAR(d(i, 1), s, 1e-8 * s) << i;
    EXPECT_NEAR(d(i, 2), f, 1e-7 * f) << i;
    // The distribution function takes single-precision arguments, hence the wider, absolute
    // tolerance.
    EXPECT_NEAR(d(i, 3), 1 - Fdist(1.0f, float(dof), float(f)), 1e-5) << i;
    EXPECT_NEAR(d(i, 4), q, 1e-8 * q) << i;
  }

  const Eigen::MatrixXd limits = Answer(model, PCA_MAT_THRESHOLDS, 3);
  ASSERT_EQ(limits.rows(), 5);
  const double ft = FTabl(unsigned(k), unsigned(n - k), 0.95f), f1 = FTabl(1, unsigned(n - k), 0.95f);
  // For n = 178 and k = 3 the tabulated F value is multiplied by 3 * 31683 / 31150, about 3.051.
  EXPECT_NEAR(limits(0), ft * k * (double(n) * n - 1) / (double(n) * (n - k)), 1e-6 * limits(0));
  // This is the F ratio above solved for s at the critical value f1, so the limits on s and on F
  // flag the same samples.
  EXPECT_NEAR(limits(1), std::sqrt(f1) * s0 * std::sqrt(dof / n), 1e-6 * limits(1));
  EXPECT_NEAR(limits(2), f1, 1e-9);
  EXPECT_NEAR(limits(3), 0.95, 1e-7);
  const double t1 = Theta(1, k), t2 = Theta(2, k), t3 = Theta(3, k);
  // z is the one-sided 95 percent point of the normal distribution and must match the probability
  // of 0.95 chosen in SetUp.
  const double h0 = 1 - 2 * t1 * t3 / (3 * t2 * t2), z = 1.6448536269514722;
  const double jm = t1 * std::pow(z * std::sqrt(2 * t2 * h0 * h0) / t1 + 1 + t2 * h0 * (h0 - 1) / (t1 * t1), 1 / h0);
  EXPECT_NEAR(limits(4), jm, 1e-5 * jm);

  const Eigen::MatrixXd theta = Answer(model, PCA_MAT_THETA, 0);
  ASSERT_EQ(theta.rows(), 6);
  // Row kk - 1 belongs to a model of kk factors. Even the last row, at six factors, sums the seven
  // eigenvalues beyond them.
  for (Eigen::Index kk = 1; kk <= 6; ++kk)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(theta(kk - 1, j - 1), Theta(j, kk), 1e-8 * Theta(j, kk)) << kk << j;
}

// These checks are identities between answers: parts that must sum to a whole already tested. They
// catch a block that disagrees with the others even where no formula is written out for it.
TEST_F(WineAtThree, TheBlocksAtThreeAddUp) {
  const Eigen::MatrixXd x = Answer(model, PCA_MAT_PREPROCESSED_X, 0);
  EXPECT_LT(Relative(Answer(model, PCA_MAT_RESIDUALS, 3) + Answer(model, PCA_MAT_RECONSTRUCTED, 3), x), 1e-14);
  const Eigen::MatrixXd d = Answer(model, PCA_MAT_DIAGNOSTICS, 3);
  // Here the last argument names a single factor, not a number of factors. The contributions of
  // the variables in a row add up to that sample's score.
  for (unsigned a = 1; a <= 3; ++a)
    EXPECT_LT(Relative(Answer(model, PCA_MAT_FACTOR_CONTRIBUTION, a).rowwise().sum(), ref.scores.col(a - 1)), 1e-10)
        << "factor " << a;
  EXPECT_LT(Relative(Answer(model, PCA_MAT_SCORE_CONTRIBUTION, 3).rowwise().sum(), d.col(0)), 1e-10);
  const Eigen::MatrixXd e2 = Answer(model, PCA_MAT_ERROR_CONTRIBUTION, 3);
  EXPECT_GE(e2.minCoeff(), 0.0) << "squares, unsigned";
  EXPECT_LT(Relative(e2.rowwise().sum(), d.col(4)), 1e-12);

  const Eigen::MatrixXd e = Answer(model, PCA_MAT_RESIDUALS, 3);
  const Eigen::MatrixXd power = Answer(model, PCA_MAT_MODELLING_POWER, 3);
  ASSERT_EQ(power.rows(), m);
  // A variable the three factors explain completely has power 1, and one they do not touch has 0.
  for (Eigen::Index j = 0; j < m; ++j) {
    auto sd = [](const Eigen::VectorXd& c) {
      return std::sqrt((c.array() - c.mean()).square().sum() / double(c.size() - 1));
    };
    EXPECT_NEAR(power(j), 1 - sd(e.col(j)) / sd(x.col(j)), 1e-12) << j;
  }
}

// Each fold is centred, scaled and decomposed afresh without its samples. Taking the scaling from
// all samples instead would let the left-out ones influence their own prediction and give a
// different sum.
TEST(PcaFitTest, ValidationPressMatchesAPlainRefitLoop) {
  Eigen::VectorXd classes;
  const Eigen::MatrixXd wine = pcatest::Wine(&classes);
  const Eigen::Index n = wine.rows(), f = 5;
  for (VALIDATING kind : {VALIDATING_CROSS, VALIDATING_STEP, VALIDATING_CLASS}) {
    SCOPED_TRACE(int(kind));
    Settings s;
    s.scaling = SCALING_AUTOSCALE;
    s.factors = unsigned(f);
    s.validation = kind;
    s.leaveOut = 5;
    const PcaModel model = Fit(wine, s, classes);
    // Rounded up: (178 + 4) / 5 gives 36 sets. In blocks, samples 0 to 4 form set 0 and the last
    // set has three samples. In steps, set 0 is samples 0, 36, 72, 108 and 144.
    const Eigen::Index steps = (n + 4) / 5;
    // The left-out set of sample i.
    auto foldOf = [&](Eigen::Index i) {
      return kind == VALIDATING_CROSS ? i / 5 : kind == VALIDATING_STEP ? i % steps : Eigen::Index(classes(i));
    };
    Eigen::VectorXd press = Eigen::VectorXd::Zero(f);
    // The inclusive bound of 36 goes past the last set so that one loop also serves class numbers.
    // Numbers without samples are skipped.
    for (Eigen::Index fold = 0; fold <= std::max(steps, Eigen::Index(3)); ++fold) {
      std::vector<Eigen::Index> in, out;
      for (Eigen::Index i = 0; i < n; ++i) (foldOf(i) == fold ? out : in).push_back(i);
      if (out.empty()) continue;
      Eigen::MatrixXd train = wine(in, Eigen::all), left = wine(out, Eigen::all);
      const Eigen::RowVectorXd mean = train.colwise().mean();
      const Eigen::RowVectorXd sd = ((train.rowwise() - mean).colwise().squaredNorm() / double(in.size() - 1)).cwiseSqrt();
      train = (train.rowwise() - mean).array().rowwise() / sd.array();
      // The left-out rows use the mean and deviation of the training rows, as new samples would.
      left = (left.rowwise() - mean).array().rowwise() / sd.array();
      // One decomposition per fold is enough, because the loadings for k factors are the first k
      // columns of those for more.
      Eigen::BDCSVD<Eigen::MatrixXd> svd(train, Eigen::ComputeThinV);
      for (Eigen::Index k = 1; k <= f; ++k) {
        const Eigen::MatrixXd v = svd.matrixV().leftCols(k);
        press(k - 1) += (left - left * v * v.transpose()).squaredNorm();
      }
    }
    ASSERT_EQ(model.error.cols(), 2) << "PRESS, then RSS";
    EXPECT_LT(Relative(Answer(model, PCA_MAT_ERROR, 0).col(0), press), 1e-10);
    const Reference ref = Decompose(wine, 1);
    // RSS comes from the fit to all samples, so it needs no refit: after k factors the last 13 - k
    // eigenvalues remain. The tolerance is relative to their total, since the tail itself can be
    // small.
    for (Eigen::Index k = 1; k <= f; ++k)
      EXPECT_NEAR(model.error(k - 1, 1), ref.lambda.tail(13 - k).sum(), 1e-9 * ref.lambda.sum());
    Vector errors(ULONG(f), 0);
    // Vector counts its elements from 1, so the error for k + 1 factors goes to position k + 1.
    for (Eigen::Index k = 0; k < f; ++k) errors.Set(ULONG(k + 1), float(press(k)));
    EXPECT_EQ(model.optimal, Eigen::Index(OptFact(178, 13, SCALING_AUTOSCALE, errors, 0.95f)));
  }
}

TEST(PcaFitTest, WithoutValidationTheOptimumIsTheIndicatorFunctions) {
  const Eigen::MatrixXd wine = pcatest::Wine();
  Settings s;
  s.scaling = SCALING_MEAN_CENTER;
  s.factors = 8;
  const PcaModel model = Fit(wine, s);
  const Reference ref = Decompose(wine, 2);
  Vector ev(8, 0);
  for (ULONG a = 1; a <= 8; ++a) ev.Set(a, float(ref.lambda(a - 1)));
  // The expected optimum comes from the same library function, fed with the reference's
  // eigenvalues and total instead of the fit's.
  EXPECT_EQ(model.optimal, Eigen::Index(MalTest(178, 13, SCALING_MEAN_CENTER, ref.x.squaredNorm(), ev, false)));
  EXPECT_EQ(model.error.cols(), 1) << "RSS alone";
}

TEST(PcaFitTest, CountsAreClampedAndRequestsBeyondThemRefused) {
  Settings s;
  s.scaling = SCALING_AUTOSCALE;
  s.factors = 50;
  const PcaModel model = Fit(pcatest::Small(), s);
  EXPECT_EQ(model.factors, 4) << "min(n, m)";
  Eigen::MatrixXd out;
  std::string error;
  // The model holds four factors, so five is the smallest request that must fail.
  EXPECT_FALSE(pca::ResultMatrix(model, PCA_MAT_DIAGNOSTICS, 5, out, error));
  EXPECT_NE(error.find("exceeds"), std::string::npos);
  EXPECT_EQ(Answer(model, PCA_MAT_DIAGNOSTICS, 0), Answer(model, PCA_MAT_DIAGNOSTICS, unsigned(model.optimal)))
      << "count 0 is the optimum";
  EXPECT_FALSE(pca::ResultMatrix(model, 12, 1, out, error));
  EXPECT_FALSE(pca::ResultMatrix(model, PCA_MAT_ROTATED_SCORES, 0, out, error)) << "no rotation was asked";
  EXPECT_FALSE(pca::ResultMatrix(model, PCA_MAT_THETA, 0, out, error)) << "the Q flag was off";
  EXPECT_EQ(Answer(model, PCA_MAT_THRESHOLDS, 2)(4), 0.0) << "no Q limit without the flag";

  s.validation = VALIDATING_CROSS;
  // Every refit has to support the factor count, so the rows left for training bound it. Leaving
  // out 3 of 10 keeps 7 rows and the 4 columns decide; leaving out 8 keeps 2 rows and those
  // decide.
  s.leaveOut = 3;
  EXPECT_EQ(Fit(pcatest::Small(), s).factors, 4) << "min(10 - 3, 4)";
  s.leaveOut = 8;
  EXPECT_EQ(Fit(pcatest::Small(), s).factors, 2) << "min(10 - 8, 4)";
}

TEST(PcaFitTest, RunsThatCannotBeHadAreRefusedWithAText) {
  Settings s;
  s.scaling = SCALING_AUTOSCALE;
  s.factors = 2;
  Eigen::MatrixXd constant = pcatest::Small();
  // A constant column has standard deviation 0, which autoscaling cannot divide by.
  constant.col(1).setConstant(3.0);
  Eigen::MatrixXd missing = pcatest::Small();
  // 1e38 is an ordinary finite number in double precision, so this shows that missing values are
  // recognised by magnitude and not just by being non-finite.
  missing(4, 2) = 1e38;
  Settings classValidated = s;
  classValidated.validation = VALIDATING_CLASS;
  Settings none = s;
  none.factors = 0;
  const struct {
    const char* name;
    Eigen::MatrixXd x;
    Settings s;
    const char* text;
  } cases[] = {
      {"missing", missing, s, "missing value"},
      {"no variable", Eigen::MatrixXd(10, 0), s, "No X variable"},
      {"one sample", pcatest::Small().topRows(1), s, "two samples"},
      {"constant", constant, s, "constant column"},
      {"class without classes", pcatest::Small(), classValidated, "Class validation needs an active class variable"},
      {"no factor", pcatest::Small(), none, "No factor"},
  };
  for (const auto& c : cases) {
    PcaModel model;
    // A marker the fit would not produce here: finding 7 afterwards shows that a refused run did
    // not touch the caller's model.
    model.factors = 7;
    std::string error;
    EXPECT_FALSE(pca::FitPca(c.x, c.s, Eigen::VectorXd(), model, error)) << c.name;
    EXPECT_NE(error.find(c.text), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(model.factors, 7) << "left as it was";
  }
}

}  // namespace
