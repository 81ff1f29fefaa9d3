// Every linkage on 2000 samples of 10 and of 100 variables. The reference is the agglomeration a
// user would otherwise pick, SciPy's linkage with the same method and the Euclidean metric on the
// same data (scripts/bench_reference/hca_linkage.py); flexible linkage has none there.
#include <benchmark/benchmark.h>

#include <cstdint>

#include "components/algservers/hca/hca_linkage.h"

namespace {

// Five groups along the first variable over uniform noise, from a 64-bit linear congruential
// generator the reference script repeats bit for bit.
Eigen::MatrixXd BenchData(Eigen::Index n, Eigen::Index d) {
  Eigen::MatrixXd x(n, d);
  uint64_t state = 12345;
  for (Eigen::Index i = 0; i < n; ++i)
    for (Eigen::Index k = 0; k < d; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      x(i, k) = static_cast<double>(state >> 11) * 0x1.0p-53 + (k == 0 ? 3.0 * static_cast<double>(i % 5) : 0.0);
    }
  return x;
}

void BM_Linkage(benchmark::State& state) {
  const auto linkage = static_cast<hca::Linkage>(state.range(0));
  const Eigen::MatrixXd x = BenchData(2000, state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(hca::Agglomerate(x, linkage));
}

const char* const kNames[] = {"single", "centroid", "complete", "ward", "median", "average", "flexible"};

void Linkages(benchmark::internal::Benchmark* b) {
  for (int64_t d : {10, 100})
    for (int64_t l = 0; l < hca::kLinkageCount; ++l) b->Args({l, d});
  b->ArgNames({"linkage", "vars"});
}

}  // namespace

BENCHMARK(BM_Linkage)->Apply(Linkages)->Unit(benchmark::kMillisecond);
