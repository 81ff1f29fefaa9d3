// A 10-factor PCA run (mean-centre; no validation, rotation or Q limits) as the run server does
// it: the run's rows read from a subset record, the fit, and the eigenvalues, scores and
// loadings handed out as arrays. Beside it the same fit by a full SVD, the reference a user
// would otherwise pick. Tables are rows x 1000 of a fixed seed with a decaying spectrum; with
// PCA_BENCH_TABLES set to a folder each table is written there (raw doubles, row after row,
// after two 64-bit counts) for the reference runner of scripts/bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "components/algservers/common/partial_decomposition.h"
#include "components/algservers/common/run_input.h"
#include "components/algservers/common/server_arrays.h"
#include "components/algservers/pca/pca_answers.h"
#include "components/algservers/pca/pca_fit.h"
#include "interfaces/algservers/pca.h"

namespace {

constexpr int kRank = 60;

// Fifty-odd factors decaying by 0.85 each, plus a noise floor.
Eigen::MatrixXd Table(Eigen::Index rows, Eigen::Index cols) {
  std::mt19937_64 gen(20240917);
  std::normal_distribution<double> normal;
  auto random = [&](Eigen::Index r, Eigen::Index c) {
    return Eigen::MatrixXd(Eigen::MatrixXd::NullaryExpr(r, c, [&]() { return normal(gen); }));
  };
  Eigen::VectorXd d(kRank);
  for (int a = 0; a < kRank; ++a) d(a) = 10.0 * std::pow(0.85, a);
  Eigen::MatrixXd x = random(rows, kRank) * d.asDiagonal() * random(kRank, cols);
  x += 0.01 * random(rows, cols);
  x.rowwise() += Eigen::RowVectorXd::LinSpaced(cols, 0.0, 5.0);
  return x;
}

void Write(const Eigen::MatrixXd& x, const std::string& name) {
  const char* folder = std::getenv("PCA_BENCH_TABLES");
  if (!folder || !*folder) return;
  std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
  const uint64_t shape[2] = {uint64_t(x.rows()), uint64_t(x.cols())};
  out.write(reinterpret_cast<const char*>(shape), sizeof shape);
  const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> rows = x;
  out.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size() * sizeof(double)));
}

const Eigen::MatrixXd& Tables(Eigen::Index rows) {
  static const Eigen::MatrixXd small = Table(2000, 1000), large = Table(10000, 1000);
  static const bool written = (Write(small, "pca_2000x1000.bin"), Write(large, "pca_10000x1000.bin"), true);
  (void)written;
  return rows == 2000 ? small : large;
}

// The X block as the host pushes it: variables by samples, single precision.
SubsetTR* Subset(const Eigen::MatrixXd& x) {
  auto* block = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) block->Set(float(x(j, v)), ULONG(v), ULONG(j));
  auto* subset = new SubsetTR;
  subset->SetDataRef(1, block);
  return subset;
}

void Hand(const pca::PcaModel& model, unsigned which) {
  Eigen::MatrixXd m;
  std::string error;
  pca::ResultMatrix(model, which, 0, m, error);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = MatrixToSafeArray(m, &cols, &rows);
  benchmark::DoNotOptimize(a);
  SafeArrayDestroy(a);
}

void BM_PcaRun10Factors(benchmark::State& state) {
  const Eigen::MatrixXd& table = Tables(state.range(0));
  SubsetTR* subset = Subset(table);
  const ULONG tag = subset->Tag();
  pca::Settings s;
  s.scaling = SCALING_MEAN_CENTER;
  s.factors = 10;
  for (auto _ : state) {
    Eigen::MatrixXd x;
    ReadIncludedRows(subset, x);
    pca::PcaModel model;
    std::string error;
    if (!pca::FitPca(std::move(x), s, Eigen::VectorXd(), model, error)) state.SkipWithError(error.c_str());
    for (unsigned which : {PCA_MAT_EIGENVALUES, PCA_MAT_SCORES, PCA_MAT_LOADINGS}) Hand(model, which);
  }
  subset->UnTag(tag);
}

// The same ten factors by the full SVD of the mean-centred table.
void BM_FullSvd10Factors(benchmark::State& state) {
  const Eigen::MatrixXd& table = Tables(state.range(0));
  for (auto _ : state) {
    const Eigen::MatrixXd x = table.rowwise() - table.colwise().mean();
    LeadingFactors fit;
    std::string error;
    FitLeadingFactorsDense(x, 10, fit, error);
    benchmark::DoNotOptimize(fit.scores.data());
  }
}

}  // namespace

BENCHMARK(BM_PcaRun10Factors)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FullSvd10Factors)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
