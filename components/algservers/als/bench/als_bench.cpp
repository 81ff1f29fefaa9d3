// One ALS solution at three sources on 500 x 300 non-negative spectra (non-negativity of both,
// 60 iterations), and the amounts of 2000 new samples against three profiles. The references are
// what a user would otherwise pick on the same data (scripts/bench_reference/als.py): a
// coordinate-descent NMF of 60 iterations, and one non-negative least squares per sample.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "components/algservers/als/als_numerics.h"
#include "components/algservers/als/als_prediction.h"

namespace {

// Three Gaussian bands mixed in amounts from a 64-bit linear congruential generator, with a
// little uniform noise so the fit never becomes exact; the reference script repeats it.
struct Spectra {
  Eigen::MatrixXd x, profiles;
};

Spectra BenchSpectra(Eigen::Index n, Eigen::Index m) {
  uint64_t state = 12345;
  auto next = [&state] {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(state >> 11) * 0x1.0p-53;
  };
  Spectra s;
  s.profiles.resize(m, 3);
  const double centres[] = {0.25, 0.5, 0.75};
  for (Eigen::Index v = 0; v < m; ++v)
    for (Eigen::Index k = 0; k < 3; ++k) {
      const double u = (double(v) / double(m) - centres[k]) / 0.08;
      s.profiles(v, k) = std::exp(-0.5 * u * u);
    }
  Eigen::MatrixXd amounts(n, 3);
  for (Eigen::Index j = 0; j < n; ++j)
    for (Eigen::Index k = 0; k < 3; ++k) amounts(j, k) = next();
  s.x = amounts * s.profiles.transpose();
  for (Eigen::Index v = 0; v < m; ++v)
    for (Eigen::Index j = 0; j < n; ++j) s.x(j, v) += 0.01 * next();
  return s;
}

void BM_ResolveThreeSources(benchmark::State& state) {
  const Spectra s = BenchSpectra(500, 300);
  const als::Constraints both{true, true, false, false, als::kClosureNone};
  const als::StopRule sixty{60, 0.0};
  for (auto _ : state) {
    als::Solution out;
    std::string error;
    als::InitialEstimates(s.x, als::PureColumns(s.x, 3), true, out.initialProfiles, out.initialAmounts);
    als::Resolve(s.x, true, both, sixty, out, error);
    benchmark::DoNotOptimize(out.amounts.data());
  }
}

void BM_PredictAmounts(benchmark::State& state) {
  const Spectra s = BenchSpectra(2000, 300);
  als::PredictionModel model;
  model.profiles = s.profiles;
  model.nonNegAmounts = true;
  for (auto _ : state) benchmark::DoNotOptimize(als::NewAmounts(model, s.x).data());
}

}  // namespace

BENCHMARK(BM_ResolveThreeSources)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PredictAmounts)->Unit(benchmark::kMillisecond);
