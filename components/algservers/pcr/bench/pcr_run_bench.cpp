// A mean-centred PCR run of 10 factors with leave-one-out validation on 60 x 401 and on
// 1000 x 1000 (three overlapping bands with seeded noise, the PLS benchmark's data), and the
// PCR and PLS prediction of 10000 samples by 1000 variables from a 10-factor model. The
// references a user would pick are scikit-learn's PCA(10) + LinearRegression under
// cross_val_predict with LeaveOneOut, and the predict of that pipeline and of PLSRegression, on
// one thread, on the same generated data (scripts/bench_reference/pcr.py). The prediction is
// timed twice: from rows already in memory, as the reference's predict receives them, and
// through the server from a data subset, which adds the read of the float store; and the items
// the prediction plots then ask at every factor count are timed on their own.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "components/algservers/common/big_buffers.h"
#include "components/algservers/pcr/pcr_run.h"
#include "components/algservers/regression/regression_predict.h"
#include "components/algservers/regression/regression_predictor.h"
#include "shared/model_fb_reg.h"
#include "testing/run_tree.h"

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
    // The rows handed over in a fresh buffer advised huge pages, as the server's read of the
    // store leaves them; filling it is not timed here.
    state.PauseTiming();
    RegressionPrediction done;
    Eigen::MatrixXd rows, out;
    std::string error;
    ResizeBig(rows, x.rows(), x.cols());
    rows = x;
    state.ResumeTiming();
    benchmark::DoNotOptimize(
        PredictRegressionRows(model, none, std::move(rows), Eigen::MatrixXd(), {}, 0.95f, done, error));
    benchmark::DoNotOptimize(RegressionPredictMatrix(model, done, none, REG_PDT_Y, 0, 10, out, error));
  }
}
// 0 PCR, 1 PLS.
BENCHMARK(BM_RegressionPredict)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the outlier and fit plots of a prediction ask at each factor count, after the
// prediction: the diagnostics (with each row's X residual sum), the predicted Y with its limits
// and the fit; the X residuals once, at the chosen count.
void BM_RegressionPredictItems(benchmark::State& state) {
  const RegressionPredictModel model = BenchModel(state.range(0) != 0);
  Eigen::MatrixXd x, y;
  BenchData(10000, 1000, 99, x, y);
  const Adjustment none;
  RegressionPrediction done;
  std::string error;
  if (!PredictRegressionRows(model, none, x, Eigen::MatrixXd(), {}, 0.95f, done, error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    Eigen::MatrixXd out;
    for (unsigned k = 1; k <= 10; ++k)
      for (unsigned which : {REG_PDT_OUTLIER_DIAGNOSTICS, REG_PDT_Y, REG_PDT_Y_FIT})
        benchmark::DoNotOptimize(RegressionPredictMatrix(model, done, none, which, 0, k, out, error));
    benchmark::DoNotOptimize(RegressionPredictMatrix(model, done, none, REG_PDT_X_RESIDUALS, 0, 0, out, error));
  }
}
// 0 PCR, 1 PLS.
BENCHMARK(BM_RegressionPredictItems)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A matrix as a model member stores it: columns by rows.
NVectorFloat* Stored(const Eigen::MatrixXd& m) {
  auto* b = new NVectorFloat(2, ULONG(m.cols()), ULONG(m.rows()));
  for (Eigen::Index c = 0; c < m.cols(); ++c)
    for (Eigen::Index r = 0; r < m.rows(); ++r) b->Set(float(m(r, c)), ULONG(c), ULONG(r));
  return b;
}

// The bench model as the record a model node holds.
ModelFBReg* BenchRecord(const RegressionPredictModel& p, ULONG algo) {
  auto* m = new ModelFBReg("Set:Model", algo);
  const ULONG vars = ULONG(p.Columns());
  m->SetNumYs(1);
  m->SetScaling(p.scaling);
  m->SetValidation(VALIDATING_NONE);
  m->SetNumSamples(ULONG(p.samples));
  m->SetXVarsTotal(vars);
  m->SetXVarsIncl(vars);
  m->SetComponentTotal(ULONG(p.ys[0].Factors()));
  m->SetModelVersion(kModelVersionCurrent);
  m->SetMember(kFBRegXMeans, Stored(p.xOffset.transpose()));
  m->SetMember(kFBRegXNorms, Stored(p.xFactor.transpose()));
  m->SetMember(kFBRegYMeans, Stored(p.yOffset.transpose()));
  m->SetMember(kFBRegYNorms, Stored(p.yFactor.transpose()));
  m->CreatePerYRecords(1);
  ModelFBRegPerY* y = m->GetPerY(0);
  y->SetMember(kPerYV, Stored(p.ys[0].v));
  y->SetMember(kPerYS, Stored(p.ys[0].s));
  y->SetMember(kPerYUY, Stored(p.ys[0].uy));
  y->SetMember(kPerYStdError, Stored(p.ys[0].errors));
  y->SetBestComponent(p.ys[0].best);
  return m;
}

void BM_RegressionPredictServer(benchmark::State& state) {
  const bool pls = state.range(0) != 0;
  ModelFBReg* record = BenchRecord(BenchModel(pls), pls ? kAlgoPLS : kAlgoPCR);
  RegressionPredictor predictor(pls ? kAlgoPLS : kAlgoPCR, pls ? "PLS" : "PCR");
  std::string error;
  if (FAILED(predictor.LoadRecord(record, 0, 0, 1e-4f, 0, nullptr, error))) {
    state.SkipWithError(error.c_str());
    return;
  }
  Eigen::MatrixXd x, y;
  BenchData(10000, 1000, 99, x, y);
  auto* block = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) block->Set(float(x(j, v)), ULONG(v), ULONG(j));
  SubsetTR subset;
  subset.SetDataRef(1, block);
  subset.SetDimRef(1, ExclusionMarks(ULONG(x.cols()), {}));
  for (auto _ : state) {
    Eigen::MatrixXd out;
    benchmark::DoNotOptimize(predictor.PredictSubset(&subset, 0.95f, nullptr, error));
    benchmark::DoNotOptimize(predictor.Matrix(REG_PDT_Y, 0, 10, out, error));
  }
}
// 0 PCR, 1 PLS.
BENCHMARK(BM_RegressionPredictServer)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace


BENCHMARK_MAIN();
