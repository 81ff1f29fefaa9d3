// A PCA prediction of 10000 new rows of 1000 variables on a 10-factor autoscaled model, as the
// prediction server does it without transforms: the one copy of the rows it reads from the
// data node (into a buffer advised huge pages), their correction-free projection, then the
// scores and the diagnostics at 10 factors handed out as arrays. Beside it the bare
// projection a user would write: ((x - offset) / factor) * V as one Eigen product.
#include <benchmark/benchmark.h>

#include <random>

#include "components/algservers/common/big_buffers.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/pca/pca_predict.h"
#include "interfaces/algservers/pca.h"

namespace {

constexpr Eigen::Index kRows = 10000, kCols = 1000, kFactors = 10;

Eigen::MatrixXd Random(Eigen::Index r, Eigen::Index c, std::mt19937_64& gen) {
  std::normal_distribution<double> normal;
  return Eigen::MatrixXd::NullaryExpr(r, c, [&]() { return normal(gen); });
}

struct Fixture {
  pca::PcaPredictModel model;
  Eigen::MatrixXd rows;
  Fixture() {
    std::mt19937_64 gen(20241217);
    rows = Random(kRows, kFactors, gen) * Random(kFactors, kCols, gen) + 0.05 * Random(kRows, kCols, gen);
    Eigen::HouseholderQR<Eigen::MatrixXd> qr(Random(kCols, kFactors, gen));
    model.loadings = qr.householderQ() * Eigen::MatrixXd::Identity(kCols, kFactors);
    model.offset = Eigen::RowVectorXd::Constant(kCols, 0.1);
    model.factor = Eigen::RowVectorXd::Constant(kCols, 1.5);
    model.samples = 200;
    model.scores = Random(200, kFactors, gen);
    model.lambda = Eigen::VectorXd::LinSpaced(kFactors, 100.0, 10.0);
    model.sZero = Eigen::VectorXd::Constant(kFactors, 0.05);
    model.optimal = kFactors;
    model.scaling = SCALING_AUTOSCALE;
    model.columns.assign(size_t(kCols), true);
  }
};

const Fixture& Shared() {
  static const Fixture f;
  return f;
}

void BM_PredictScoresAndDiagnostics(benchmark::State& state) {
  const Fixture& f = Shared();
  Adjustment none;
  for (auto _ : state) {
    Eigen::MatrixXd read;
    ResizeBig(read, f.rows.rows(), f.rows.cols());
    read = f.rows;
    pca::PcaPrediction done;
    std::string error;
    if (!pca::PredictRows(f.model, none, std::move(read), 0.95f, false, done, error))
      state.SkipWithError(error.c_str());
    for (unsigned which : {unsigned(PCA_PDT_SCORES), unsigned(PCA_PDT_DIAGNOSTICS)}) {
      Eigen::MatrixXd m;
      pca::PredictMatrix(f.model, done, none, which, kFactors, m, error);
      ULONG cols = 0, rows = 0;
      SAFEARRAY* a = MatrixToSafeArray(m, &cols, &rows);
      benchmark::DoNotOptimize(a);
      SafeArrayDestroy(a);
    }
  }
}
BENCHMARK(BM_PredictScoresAndDiagnostics)->Unit(benchmark::kMillisecond);

void BM_ReferenceProjection(benchmark::State& state) {
  const Fixture& f = Shared();
  for (auto _ : state) {
    Eigen::MatrixXd t = ((f.rows.rowwise() - f.model.offset).array().rowwise() / f.model.factor.array()).matrix() *
                        f.model.loadings;
    benchmark::DoNotOptimize(t.data());
  }
}
BENCHMARK(BM_ReferenceProjection)->Unit(benchmark::kMillisecond);

}  // namespace
