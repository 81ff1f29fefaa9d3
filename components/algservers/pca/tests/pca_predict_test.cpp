// The projection of new rows against the plain forms written out here: the preprocessed rows
// (x - offset) / factor, their scores on the loadings, and Q and T2 from the residual rows
// X~ - T P' over several blocks of rows, a column count that is no multiple of four, loadings
// that are not orthonormal, and rows the factors reproduce exactly; a missing value is
// refused with its own sample number.
#include <gtest/gtest.h>

#include <random>

#include "components/algservers/pca/pca_predict.h"
#include "interfaces/algservers/pca.h"

namespace {

constexpr Eigen::Index kRows = 300, kCols = 23, kFactors = 4, kSamples = 40;

Eigen::MatrixXd Normal(Eigen::Index r, Eigen::Index c, std::mt19937_64& gen) {
  std::normal_distribution<double> normal;
  return Eigen::MatrixXd::NullaryExpr(r, c, [&]() { return normal(gen); });
}

struct Case {
  const char* name;
  bool orthonormal;  // loadings from a QR, rounded to single precision as a stored model keeps them
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PcaPredictRowsTest : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    std::mt19937_64 gen(7);
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(Normal(kCols, kFactors, gen));
    const Eigen::MatrixXd q = qr.householderQ() * Eigen::MatrixXd::Identity(kCols, kFactors);
    model.loadings = GetParam().orthonormal ? Eigen::MatrixXd(q.cast<float>().cast<double>())
                                            : Eigen::MatrixXd(q + 0.2 * Normal(kCols, kFactors, gen));
    model.offset = Normal(1, kCols, gen);
    model.factor = (Normal(1, kCols, gen).array().abs() + 0.5).matrix();
    model.samples = kSamples;
    model.scores = Normal(kSamples, kFactors, gen);
    model.lambda = Eigen::VectorXd::LinSpaced(kFactors, 40.0, 5.0);
    model.sZero = Eigen::VectorXd::Constant(kFactors, 0.3);
    model.optimal = kFactors;
    model.scaling = SCALING_AUTOSCALE;
    model.columns.assign(size_t(kCols), true);
    // Rows near the factor space with noise, the last twenty exactly in the space of the
    // first two loadings.
    preprocessed = Normal(kRows, kFactors, gen) * model.loadings.transpose() + 0.1 * Normal(kRows, kCols, gen);
    preprocessed.bottomRows(20) = Normal(20, 2, gen) * model.loadings.leftCols(2).transpose();
    rows = (preprocessed.array().rowwise() * model.factor.array()).rowwise() + model.offset.array();
  }

  pca::PcaPredictModel model;
  Eigen::MatrixXd preprocessed, rows;
};

TEST_P(PcaPredictRowsTest, ScoresQAndT2FollowTheResidualRows) {
  pca::PcaPrediction done;
  std::string error;
  ASSERT_TRUE(pca::PredictRows(model, Adjustment(), rows, 0.95f, false, done, error)) << error;
  const Eigen::MatrixXd x = (rows.rowwise() - model.offset).array().rowwise() / model.factor.array();
  EXPECT_LT((done.x - x).cwiseAbs().maxCoeff(), 1e-12);
  const Eigen::MatrixXd t = x * model.loadings;
  Eigen::MatrixXd scores;
  ASSERT_TRUE(pca::PredictMatrix(model, done, Adjustment(), PCA_PDT_SCORES, 0, scores, error)) << error;
  EXPECT_LT((scores - t).cwiseAbs().maxCoeff(), 1e-11);
  for (Eigen::Index k = 1; k <= kFactors; ++k) {
    Eigen::MatrixXd got;
    ASSERT_TRUE(pca::PredictMatrix(model, done, Adjustment(), PCA_PDT_DIAGNOSTICS, unsigned(k), got, error)) << error;
    for (Eigen::Index i = 0; i < kRows; ++i) {
      const Eigen::RowVectorXd e = x.row(i) - t.row(i).head(k) * model.loadings.leftCols(k).transpose();
      double t2 = 0;
      for (Eigen::Index a = 0; a < k; ++a) t2 += t(i, a) * t(i, a) * double(kSamples - 1) / model.lambda(a);
      const double q = e.squaredNorm();
      // Rounding of the preprocessed row, not of the residual, bounds the error of Q.
      EXPECT_NEAR(got(i, 4), q, 1e-12 * x.row(i).squaredNorm() + 1e-9 * q) << GetParam().name << " k " << k << " row " << i;
      EXPECT_NEAR(got(i, 0), t2, 1e-10 * t2) << GetParam().name << " k " << k << " row " << i;
      EXPECT_NEAR(got(i, 1), std::sqrt(q / double(kCols - k)), 1e-6 * std::sqrt(x.row(i).squaredNorm()));
    }
  }
}

TEST_P(PcaPredictRowsTest, AMissingValueIsRefusedWithItsSampleNumber) {
  for (Eigen::Index row : {Eigen::Index(0), Eigen::Index(200), kRows - 1}) {
    for (double bad : {std::nan(""), 1e38, -HUGE_VAL}) {
      Eigen::MatrixXd x = rows;
      x(row, kCols - 1) = bad;
      if (row + 1 < kRows) x(kRows - 1, 3) = bad;  // a later one does not hide it
      pca::PcaPrediction done;
      std::string error;
      EXPECT_FALSE(pca::PredictRows(model, Adjustment(), x, 0.95f, false, done, error));
      EXPECT_EQ(error, "Sample " + std::to_string(row + 1) + " holds a missing value in a model column.") << bad;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Loadings, PcaPredictRowsTest,
                         ::testing::Values(Case{"orthonormal", true}, Case{"oblique", false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
