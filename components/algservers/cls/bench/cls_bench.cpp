// A CLS run on 500 samples by 1000 variables with three Ys: the pure spectra, the five baselines
// and leave-one-out validation of every one. The reference is the same fits as a user would
// write them with numpy's lstsq in a loop (scripts/bench_reference/cls_lstsq.py), on one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "components/algservers/cls/cls_run.h"

namespace {

// Three Gaussian bands (centres 300, 500, 700; width 80) with uniform concentrations, a uniform
// offset per sample and uniform noise of 0.001, from a 64-bit linear congruential generator the
// reference script repeats bit for bit.
void BenchData(Eigen::Index n, Eigen::Index m, uint64_t seed, Eigen::MatrixXd& x, Eigen::MatrixXd& c) {
  uint64_t state = seed;
  auto uniform = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  x.resize(n, m);
  c.resize(n, 3);
  const double centre[] = {300, 500, 700};
  for (Eigen::Index i = 0; i < n; ++i) {
    for (int a = 0; a < 3; ++a) c(i, a) = uniform();
    const double offset = 0.1 * uniform();
    for (Eigen::Index j = 0; j < m; ++j) {
      double v = offset;
      for (int a = 0; a < 3; ++a) v += c(i, a) * std::exp(-0.5 * std::pow((double(j) - centre[a]) / 80, 2));
      x(i, j) = v + 0.001 * uniform();
    }
  }
}

void BM_ClsRunLeaveOneOut(benchmark::State& state) {
  Eigen::MatrixXd x, c;
  BenchData(500, 1000, 2024, x, c);
  const Eigen::VectorXd positions = Eigen::VectorXd::LinSpaced(1000, 1, 1000);
  const cls::RunValidation loo{VALIDATING_CROSS, 1, Eigen::VectorXd()};
  for (auto _ : state) {
    cls::ClsRun run;
    std::string error;
    benchmark::DoNotOptimize(cls::FitRun(x, c, positions, 0.95f, loo, run, error));
  }
}
BENCHMARK(BM_ClsRunLeaveOneOut)->Unit(benchmark::kMillisecond);

}  // namespace
