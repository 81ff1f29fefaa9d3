// A mean-centred PCR run of 10 factors with leave-one-out validation on 60 x 401 and on
// 1000 x 1000 (three overlapping bands with seeded noise, the PLS benchmark's data), and the
// PCR and PLS prediction of 10000 samples by 1000 variables from a 10-factor model. The
// references a user would pick are scikit-learn's PCA(10) + LinearRegression under
// cross_val_predict with LeaveOneOut, and the predict of that pipeline and of PLSRegression, on
// one thread, on the same generated data (scripts/bench_reference/pcr.py).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "components/algservers/common/big_buffers.h"
#include "components/algservers/pcr/pcr_run.h"
#include "components/algservers/regression/regression_predict.h"

namespace {

// Three overlapping Gaussian bands with heights from a 64-bit linear congruential generator, plus
// uniform noise from the same stream; y is the second band's height.
void BenchData(Eigen::Index n, Eigen::Index p, uint64_t seed, Eigen::MatrixXd& x, Eigen::MatrixXd& y) {
  uint64_t state = seed;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  x.resize(n, p);
  y.resize(n, 1);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double h[3] = {next(), next(), next()};
    for (Eigen::Index j = 0; j < p; ++j) {
      const double w = double(j) / double(p - 1);
      x(i, j) = h[0] * std::exp(-0.5 * std::pow((w - 0.35) / 0.1, 2)) +
                h[1] * std::exp(-0.5 * std::pow((w - 0.5) / 0.1, 2)) +
                h[2] * std::exp(-0.5 * std::pow((w - 0.65) / 0.1, 2)) + 0.01 * next();
    }
    y(i, 0) = h[1];
  }
}

void BM_PcrRunLeaveOneOut(benchmark::State& state) {
  Eigen::MatrixXd x, y;
  BenchData(state.range(0), state.range(1), 2024, x, y);
  const pcr::Settings settings{SCALING_MEAN_CENTER, 10, 0.95f, VALIDATING_CROSS, 1};
  for (auto _ : state) {
    pcr::PcrRun run;
    std::string error;
    benchmark::DoNotOptimize(pcr::FitRun(x, y, {}, settings, run, error));
  }
}
BENCHMARK(BM_PcrRunLeaveOneOut)->Args({60, 401})->Args({1000, 1000})->Unit(benchmark::kMillisecond);

// A model of 10 factors over 1000 columns: orthonormal V, S diagonal (PCR) or upper
// bidiagonal (PLS); the prediction is every sample's Y at 10 factors.
RegressionPredictModel BenchModel(bool bidiagonal) {
  Eigen::MatrixXd x, y;
  BenchData(200, 1000, 7, x, y);
  RegressionPredictModel m;
  m.scaling = SCALING_MEAN_CENTER;
  m.samples = 200;
  m.xOffset = x.colwise().mean();
  m.xFactor = Eigen::RowVectorXd::Ones(1000);
  m.yOffset = Eigen::RowVectorXd::Constant(1, y.mean());
  m.yFactor = Eigen::RowVectorXd::Ones(1);
  m.columns.assign(1000, true);
  RegressionPredictY r;
  Eigen::HouseholderQR<Eigen::MatrixXd> qr(Eigen::MatrixXd::Random(1000, 10));
  r.v = qr.householderQ() * Eigen::MatrixXd::Identity(1000, 10);
  r.s = Eigen::MatrixXd::Zero(10, 10);
  for (int a = 0; a < 10; ++a) {
    r.s(a, a) = 10.0 - a;
    if (bidiagonal && a < 9) r.s(a, a + 1) = 0.5;
  }
  r.uy = Eigen::VectorXd::LinSpaced(10, 1.0, 0.1);
  r.errors = Eigen::MatrixXd::Ones(10, 6);
  r.best = 10;
  m.ys.push_back(r);
  return m;
}

void BM_RegressionPredict(benchmark::State& state) {
  const RegressionPredictModel model = BenchModel(state.range(0) != 0);
  Eigen::MatrixXd x, y;
  BenchData(10000, 1000, 99, x, y);
  const Adjustment none;
  for (auto _ : state) {
    RegressionPrediction done;
    Eigen::MatrixXd rows, out;
    std::string error;
    // The rows as the server reads them from the store: into a fresh buffer advised huge pages.
    ResizeBig(rows, x.rows(), x.cols());
    rows = x;
    benchmark::DoNotOptimize(
        PredictRegressionRows(model, none, std::move(rows), Eigen::MatrixXd(), {}, 0.95f, done, error));
    benchmark::DoNotOptimize(RegressionPredictMatrix(model, done, none, REG_PDT_Y, 0, 10, out, error));
  }
}
// 0 PCR, 1 PLS.
BENCHMARK(BM_RegressionPredict)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
