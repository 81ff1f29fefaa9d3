// A mean-centred PLS-DA run of 10 factors with leave-one-out validation on 1000 x 1000 in three
// classes: the PLS numerics once per class, set beside the PLS run of one Y on the same size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "components/algservers/pls/plsda_run.h"

namespace {

// Three overlapping Gaussian bands, sample i of class i mod 3 + 1 carrying the band of its class
// twice as high, with heights and noise from a 64-bit linear congruential generator.
void ClassData(Eigen::Index n, Eigen::Index p, uint64_t seed, RunInput& input) {
  uint64_t state = seed;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  input.x.resize(n, p);
  input.classes.resize(n, 1);
  for (Eigen::Index i = 0; i < n; ++i) {
    double h[3] = {next(), next(), next()};
    h[i % 3] += 1.0;
    input.classes(i, 0) = double(i % 3 + 1);
    for (Eigen::Index j = 0; j < p; ++j) {
      const double w = double(j) / double(p - 1);
      input.x(i, j) = h[0] * std::exp(-0.5 * std::pow((w - 0.35) / 0.1, 2)) +
                      h[1] * std::exp(-0.5 * std::pow((w - 0.5) / 0.1, 2)) +
                      h[2] * std::exp(-0.5 * std::pow((w - 0.65) / 0.1, 2)) + 0.01 * next();
    }
  }
}

void BM_PlsDaRunLeaveOneOut(benchmark::State& state) {
  RunInput input;
  ClassData(state.range(0), state.range(1), 2024, input);
  const pls::Settings settings{SCALING_MEAN_CENTER, 10, 0.95f, VALIDATING_CROSS, 1};
  plsda::DaRun run;
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(plsda::FitDaRun(input, input.x, 1, settings, run, error));
  }
  if (!run.Empty())
    for (size_t c = 0; c < run.pls.ys.size(); ++c) state.counters["best" + std::to_string(c + 1)] = run.pls.ys[c].best;
}
BENCHMARK(BM_PlsDaRunLeaveOneOut)->Args({1000, 1000})->Unit(benchmark::kMillisecond);

}  // namespace
