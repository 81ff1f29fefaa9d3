// A two-source resolution of 2000 samples by 500 variables with noise, and the numerics of 2000
// predictions against it (normalized scores and amounts at the mean position). The reference
// is the run's dominant step as a user would otherwise take it, scikit-learn's TruncatedSVD
// (two components, arpack) on the same data (scripts/bench_reference/mcr_truncated_svd.py), on
// one thread.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "components/algservers/mcr/mcr_numerics.h"
#include "components/algservers/mcr/mcr_run.h"
#include "interfaces/algservers/mcr.h"

namespace {

// Two Gaussian bands (centres 200 and 300, width 60) with uniform amounts and uniform noise of
// 0.01, from a 64-bit linear congruential generator the reference script repeats bit for bit.
Eigen::MatrixXd BenchData(Eigen::Index n, Eigen::Index m, uint64_t seed) {
  uint64_t state = seed;
  auto uniform = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  Eigen::MatrixXd x(n, m);
  for (Eigen::Index i = 0; i < n; ++i) {
    const double a = uniform(), b = uniform();
    for (Eigen::Index j = 0; j < m; ++j) {
      const double d1 = (double(j) - 200) / 60, d2 = (double(j) - 300) / 60;
      x(i, j) = a * std::exp(-0.5 * d1 * d1) + b * std::exp(-0.5 * d2 * d2) + 0.01 * uniform();
    }
  }
  return x;
}

void BM_McrRun(benchmark::State& state) {
  const Eigen::MatrixXd x = BenchData(2000, 500, 12345);
  for (auto _ : state) {
    mcr::McrRun run;
    std::string error;
    benchmark::DoNotOptimize(mcr::FitRun(x, Eigen::RowVectorXd::Zero(500), Eigen::RowVectorXd::Ones(500), run, error));
  }
}
BENCHMARK(BM_McrRun)->Unit(benchmark::kMillisecond);

void BM_McrPredict(benchmark::State& state) {
  mcr::McrRun run;
  std::string error;
  mcr::FitRun(BenchData(2000, 500, 12345), Eigen::RowVectorXd::Zero(500), Eigen::RowVectorXd::Ones(500), run, error);
  const Eigen::MatrixXd y = BenchData(2000, 500, 777);
  for (auto _ : state) {
    benchmark::DoNotOptimize(mcr::NormalizedScores(y, run.resolution.nLoadings));
    const Eigen::MatrixXd p = mcr::ProfilesAt(run.resolution.nLoadings, run.resolution.bounds,
                                              mcr::PositionFraction(kMCROptimalPosition));
    benchmark::DoNotOptimize(mcr::AmountsOn(y, p));
  }
}
BENCHMARK(BM_McrPredict)->Unit(benchmark::kMillisecond);

}  // namespace
