#include "components/algservers/regression/regression_predict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

namespace {

std::mt19937 gen(11);

Eigen::MatrixXd Uniform(Eigen::Index rows, Eigen::Index cols) {
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  Eigen::MatrixXd m(rows, cols);
  for (Eigen::Index c = 0; c < cols; ++c)
    for (Eigen::Index r = 0; r < rows; ++r) m(r, c) = unit(gen);
  return m;
}

Eigen::MatrixXd Orthonormal(Eigen::Index rows, Eigen::Index cols) {
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(Uniform(rows, cols));
  return qr.householderQ() * Eigen::MatrixXd::Identity(rows, cols);
}

// A Y of k factors over m columns: S diagonal (PCR) or upper bidiagonal (PLS); an unvalidated
// model whose X residual sums are all 2, so the F ratio of a row is n q / 2.
RegressionPredictY ModelY(Eigen::Index m, Eigen::Index k, bool bidiagonal, Eigen::Index osc) {
  RegressionPredictY r;
  r.v = Orthonormal(m, k);
  r.s = Eigen::MatrixXd::Zero(k, k);
  for (Eigen::Index a = 0; a < k; ++a) {
    r.s(a, a) = 3.0 + double(k - a);
    if (bidiagonal && a + 1 < k) r.s(a, a + 1) = 0.7;
  }
  r.uy = Eigen::VectorXd::LinSpaced(k, 1.0, 0.2);
  r.errors = Eigen::MatrixXd::Ones(k, 6);
  r.residual = Eigen::VectorXd::Constant(k, 2.0);
  r.best = unsigned(k);
  if (osc) {
    r.oscWeights = Orthonormal(m, osc);
    r.oscLoadings = 0.5 * Uniform(m, osc);
  }
  return r;
}

RegressionPredictModel Model(Eigen::Index m, bool bidiagonal, bool offsets) {
  RegressionPredictModel model;
  model.scaling = SCALING_AUTOSCALE;
  model.samples = 200;
  model.xOffset = offsets ? Eigen::RowVectorXd(5.0 + Uniform(1, m).array()) : Eigen::RowVectorXd::Zero(m);
  model.xFactor = offsets ? Eigen::RowVectorXd(1.5 + Uniform(1, m).array()) : Eigen::RowVectorXd::Ones(m);
  model.yOffset = Eigen::RowVectorXd::Constant(2, 1.0);
  model.yFactor = Eigen::RowVectorXd::Constant(2, 2.0);
  model.columns.assign(size_t(m), true);
  model.ys.push_back(ModelY(m, 5, bidiagonal, 0));
  model.ys.push_back(ModelY(m, 3, bidiagonal, 2));
  return model;
}

// The plain forms: the preprocessed rows of Y j (OSC-corrected), their scores, and u at k.
Eigen::MatrixXd PlainRows(const RegressionPredictModel& model, unsigned j, const Eigen::MatrixXd& raw) {
  Eigen::MatrixXd x = (raw.rowwise() - model.xOffset).array().rowwise() / model.xFactor.array();
  const RegressionPredictY& r = model.ys[j];
  if (r.oscWeights.size()) x = x - x * r.oscWeights * r.oscLoadings.transpose();
  return x;
}
Eigen::MatrixXd PlainU(const RegressionPredictY& r, const Eigen::MatrixXd& x, Eigen::Index k) {
  return (x * r.v).leftCols(k) * r.s.topLeftCorner(k, k).inverse();
}
Eigen::MatrixXd PlainResiduals(const RegressionPredictY& r, const Eigen::MatrixXd& x, Eigen::Index k) {
  const Eigen::MatrixXd l = r.v * r.s.transpose();
  return x - PlainU(r, x, k) * l.leftCols(k).transpose();
}

double Relative(const Eigen::MatrixXd& got, const Eigen::MatrixXd& want) {
  if (got.rows() != want.rows() || got.cols() != want.cols()) return 1e9;
  return (got - want).cwiseAbs().maxCoeff() / std::max(1e-300, want.cwiseAbs().maxCoeff());
}

Eigen::MatrixXd Item(const RegressionPredictModel& model, const RegressionPrediction& done, unsigned which,
                     unsigned y, unsigned k) {
  Eigen::MatrixXd out;
  std::string error;
  EXPECT_TRUE(RegressionPredictMatrix(model, done, Adjustment(), which, y, k, out, error)) << error;
  return out;
}

// Row and column counts around the blocks the rows are taken in (four columns, 128 rows), for
// PCR and PLS factors, with and without offsets and divisors.
TEST(RegressionPredict, ScoresResidualsAndFRatiosAreThePlainForms) {
  struct Case {
    Eigen::Index rows, cols;
    bool bidiagonal, offsets;
  };
  for (const Case c : {Case{1, 6, false, true}, Case{129, 7, true, true}, Case{300, 16, true, false},
                       Case{257, 41, false, false}}) {
    SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.cols));
    const RegressionPredictModel model = Model(c.cols, c.bidiagonal, c.offsets);
    const Eigen::MatrixXd raw = 3.0 * Uniform(c.rows, c.cols).array() + 5.0;
    RegressionPrediction done;
    std::string error;
    ASSERT_TRUE(PredictRegressionRows(model, Adjustment(), raw, Eigen::MatrixXd(), {}, 0.95f, done, error)) << error;
    for (unsigned j = 0; j < 2; ++j) {
      const RegressionPredictY& r = model.ys[j];
      const Eigen::MatrixXd x = PlainRows(model, j, raw);
      EXPECT_LT(Relative(Item(model, done, REG_PDT_SCORES, j, 0), x * r.v), 1e-12) << j;
      for (Eigen::Index k = 1; k <= r.Factors(); ++k) {
        const Eigen::MatrixXd e = PlainResiduals(r, x, k);
        EXPECT_LT(Relative(Item(model, done, REG_PDT_X_RESIDUALS, j, unsigned(k)), e), 1e-10) << j << " at " << k;
        const Eigen::VectorXd ratio = Item(model, done, REG_PDT_OUTLIER_DIAGNOSTICS, j, unsigned(k)).col(2);
        const Eigen::VectorXd want = 200.0 * e.rowwise().squaredNorm() / 2.0;
        EXPECT_LT(Relative(ratio, want), 1e-10) << j << " at " << k;
        const Eigen::VectorXd y = Item(model, done, REG_PDT_Y, j, unsigned(k)).col(0);
        const Eigen::VectorXd yWant = (PlainU(r, x, k) * r.uy.head(k)).array() * 2.0 + 1.0;
        EXPECT_LT(Relative(y, yWant), 1e-12) << j << " at " << k;
      }
    }
  }
}

// Rows the model reconstructs exactly have a residual at the rounding of the values, not at the
// rounding of their squared norm: an F ratio near 0 rather than of the row's size times 1e-16;
// rows off the model keep eight digits or more. For the OSC Y the rows are those whose
// correction lies in the model.
TEST(RegressionPredict, RowsInTheModelHaveResidualsAtTheRoundingOfTheValues) {
  for (bool bidiagonal : {false, true}) {
    const RegressionPredictModel model = Model(40, bidiagonal, false);
    for (unsigned j = 0; j < 2; ++j) {
      const RegressionPredictY& r = model.ys[j];
      const Eigen::Index k = r.Factors() - 1;
      const Eigen::MatrixXd l = r.v * r.s.transpose();
      Eigen::MatrixXd raw = 50.0 * Uniform(200, k) * l.leftCols(k).transpose();
      if (r.oscWeights.size())
        raw = raw * (Eigen::MatrixXd::Identity(40, 40) - r.oscWeights * r.oscLoadings.transpose()).inverse();
      raw.bottomRows(100) += 1e-4 * Uniform(100, 40);  // and some rows off the model
      RegressionPrediction done;
      std::string error;
      ASSERT_TRUE(PredictRegressionRows(model, Adjustment(), raw, Eigen::MatrixXd(), {}, 0.95f, done, error)) << error;
      const Eigen::VectorXd ratio = Item(model, done, REG_PDT_OUTLIER_DIAGNOSTICS, j, unsigned(k)).col(2);
      const Eigen::MatrixXd x = PlainRows(model, j, raw);
      const Eigen::VectorXd want = 100.0 * PlainResiduals(r, x, k).rowwise().squaredNorm();
      const Eigen::VectorXd size = x.rowwise().squaredNorm();
      for (Eigen::Index i = 0; i < 200; ++i)
        EXPECT_NEAR(ratio(i), want(i), 1e-24 * 100.0 * size(i) + 1e-8 * want(i))
            << bidiagonal << " Y " << j << " row " << i;
    }
  }
}

// A missing value anywhere, the last column of the last partial block included, refuses the rows.
TEST(RegressionPredict, AMissingValueInAnyBlockIsRefused) {
  const RegressionPredictModel model = Model(9, true, true);
  struct Case {
    Eigen::Index row, col;
    double value;
  };
  for (const auto& [row, col, value] : {Case{0, 0, 1e38}, Case{299, 8, std::nan("")}, Case{130, 5, -HUGE_VAL},
                                        Case{257, 8, -2e38}}) {
    Eigen::MatrixXd raw = Uniform(300, 9);
    raw(row, col) = value;
    RegressionPrediction done;
    std::string error;
    EXPECT_FALSE(PredictRegressionRows(model, Adjustment(), raw, Eigen::MatrixXd(), {}, 0.95f, done, error))
        << row << ", " << col;
    EXPECT_NE(error.find("missing values"), std::string::npos) << error;
  }
}

}  // namespace
