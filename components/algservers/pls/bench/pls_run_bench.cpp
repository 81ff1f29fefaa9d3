// A mean-centred PLS run of 10 factors with leave-one-out validation on 60 x 401 (three
// overlapping bands with seeded noise) and on 1000 x 1000. The references a user would pick are
// R's pls (kernel algorithm, leave-one-out) and scikit-learn's PLSRegression under
// cross_val_predict with LeaveOneOut, on one thread, on the same generated data.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "components/algservers/pls/pls_run.h"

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

void BM_PlsRunLeaveOneOut(benchmark::State& state) {
  Eigen::MatrixXd x, y;
  BenchData(state.range(0), state.range(1), 2024, x, y);
  const pls::Settings settings{SCALING_MEAN_CENTER, 10, 0.95f, VALIDATING_CROSS, 1};
  pls::PlsRun run;
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(pls::FitRun(x, y, {}, settings, run, error));
  }
  // The RMSECV curve, for the reference script to set beside the others' curves.
  if (!run.Empty())
    for (Eigen::Index k = 0; k < run.ys[0].errors.rows(); ++k)
      state.counters["rmsecv" + std::to_string(k + 1)] = run.ys[0].errors(k, 0);
}
BENCHMARK(BM_PlsRunLeaveOneOut)->Args({60, 401})->Args({1000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
