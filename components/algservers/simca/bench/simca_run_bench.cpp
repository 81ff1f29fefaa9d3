// A SIMCA run of 2000 samples by 100 variables in four classes of 500, ten factors, autoscaled
// per class, as the run server does it: the class models, then the distances of every sample to
// every class. With SIMCA_BENCH_TABLES set to a folder the table and its class values are
// written there (raw doubles, row after row, after two 64-bit counts) for the reference runner
// of scripts/bench.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "components/algservers/simca/simca_numerics.h"

namespace {

constexpr Eigen::Index kRows = 2000, kCols = 100, kClasses = 4;

// Each class its own centre and a few dominant directions, plus noise.
void Table(Eigen::MatrixXd& x, Eigen::VectorXd& classes) {
  std::mt19937_64 gen(20261217);
  std::normal_distribution<double> normal;
  auto random = [&](Eigen::Index r, Eigen::Index c) {
    return Eigen::MatrixXd(Eigen::MatrixXd::NullaryExpr(r, c, [&]() { return normal(gen); }));
  };
  const Eigen::Index per = kRows / kClasses;
  x.resize(kRows, kCols);
  classes.resize(kRows);
  for (Eigen::Index c = 0; c < kClasses; ++c) {
    Eigen::VectorXd d(8);
    for (int a = 0; a < 8; ++a) d(a) = 6.0 * std::pow(0.7, a);
    x.middleRows(c * per, per) = random(per, 8) * d.asDiagonal() * random(8, kCols) + 0.3 * random(per, kCols);
    const Eigen::RowVectorXd centre = 2.0 * random(1, kCols);
    x.middleRows(c * per, per).rowwise() += centre;
    classes.segment(c * per, per).setConstant(double(c + 1));
  }
}

void Write(const Eigen::MatrixXd& x, const std::string& name) {
  const char* folder = std::getenv("SIMCA_BENCH_TABLES");
  if (!folder || !*folder) return;
  std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
  const uint64_t shape[2] = {uint64_t(x.rows()), uint64_t(x.cols())};
  out.write(reinterpret_cast<const char*>(shape), sizeof shape);
  const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor> rows = x;
  out.write(reinterpret_cast<const char*>(rows.data()), std::streamsize(rows.size() * sizeof(double)));
}

void BM_SimcaRun10Factors(benchmark::State& state) {
  Eigen::MatrixXd x;
  Eigen::VectorXd classes;
  Table(x, classes);
  Write(x, "simca_2000x100.bin");
  Write(classes, "simca_2000x100_classes.bin");
  const simca::Settings settings{SCALING_AUTOSCALE, 10, 0.95f, SCOPE_LOCAL};
  for (auto _ : state) {
    simca::Run run;
    std::string error;
    if (!simca::FitSimca(x, classes, settings, run, error)) state.SkipWithError(error.c_str());
    const std::vector<unsigned> counts(kClasses, 10);
    const Eigen::MatrixXd d = simca::Distances(run, counts);
    benchmark::DoNotOptimize(d.data());
  }
}

}  // namespace

BENCHMARK(BM_SimcaRun10Factors)->Unit(benchmark::kMillisecond)->UseRealTime();
