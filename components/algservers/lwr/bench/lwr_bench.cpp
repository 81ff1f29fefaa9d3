// 1000 targets predicted from 1000 training samples by 500 variables, 50 neighbours and 5
// factors, with local PLS1 and with local PCR. The reference is what a user would otherwise
// pick: scikit-learn's NearestNeighbors with a PLSRegression fitted per target on the same data
// (scripts/bench_reference/lwr_local_pls.py), on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "components/algservers/lwr/lwr_local.h"

namespace {

// Uniform values from a 64-bit linear congruential generator the reference script repeats bit
// for bit; y is a smooth curve of the first three variables.
void BenchData(Eigen::Index n, Eigen::Index m, uint64_t seed, Eigen::MatrixXd& x, Eigen::VectorXd& y) {
  x.resize(n, m);
  y.resize(n);
  uint64_t state = seed;
  for (Eigen::Index i = 0; i < n; ++i) {
    for (Eigen::Index k = 0; k < m; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      x(i, k) = static_cast<double>(state >> 11) * 0x1.0p-53;
    }
    y(i) = std::sin(3 * x(i, 0)) + x(i, 1) * x(i, 2);
  }
}

void BM_LwrPredict(benchmark::State& state) {
  lwr::LwrTraining training;
  BenchData(1000, 500, 12345, training.x, training.y);
  Eigen::MatrixXd targets;
  Eigen::VectorXd unused;
  BenchData(1000, 500, 777, targets, unused);
  training.settings = lwr::LwrSettings{SCALING_MEAN_CENTER, 5, 50, unsigned(state.range(0))};
  for (auto _ : state) {
    lwr::LwrOutcome out;
    std::string error;
    benchmark::DoNotOptimize(lwr::PredictLocal(training, targets, out, error));
    benchmark::DoNotOptimize(out.predicted.data());
  }
}
BENCHMARK(BM_LwrPredict)->Arg(lwr::kLocalPls)->Arg(lwr::kLocalPcr)->Unit(benchmark::kMillisecond);

}  // namespace
