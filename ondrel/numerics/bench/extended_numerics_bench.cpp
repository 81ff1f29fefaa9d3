// Mahalanobis distances of 10000 x 50, cross-correlation of two 200 x 1000 tables over 201
// lags, and a Duplex split of 2000 x 100 into 500 + 500, on uniform data from the 64-bit linear
// congruential generator the reference script repeats (scripts/bench_reference/ondrel_numerics.py).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "ondrel/numerics/cross_correlation.h"
#include "ondrel/numerics/mahalanobis.h"
#include "ondrel/selection/duplex.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Row after row, as the reference reshapes its stream.
std::unique_ptr<Matrix> Uniform(ULONG n, ULONG d, uint64_t state) {
  auto x = std::make_unique<Matrix>(d, n);
  for (ULONG i = 1; i <= n; ++i)
    for (ULONG k = 1; k <= d; ++k) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      x->Set(k, i, static_cast<float>(static_cast<double>(state >> 11) * 0x1.0p-53));
    }
  return x;
}

void BM_Mdist1(benchmark::State& state) {
  auto x = Uniform(10000, 50, 12345);
  Vector d;
  for (auto _ : state) benchmark::DoNotOptimize(ondrel::Mdist1(x.get(), &d));
}
BENCHMARK(BM_Mdist1)->Unit(benchmark::kMillisecond);

void BM_MatrixCrossCorrelation(benchmark::State& state) {
  auto a = Uniform(200, 1000, 12345), b = Uniform(200, 1000, 777);
  for (auto _ : state) {
    std::unique_ptr<Vector> r(ondrel::MatrixCrossCorrelation(a.get(), b.get(), 100, 1));
    benchmark::DoNotOptimize(r.get());
  }
}
BENCHMARK(BM_MatrixCrossCorrelation)->Unit(benchmark::kMillisecond);

void BM_SelectDuplex(benchmark::State& state) {
  auto x = Uniform(2000, 100, 12345);
  for (auto _ : state) {
    std::unique_ptr<Matrix> r(ondrel::SelectDuplex(x.get(), 500, 500));
    benchmark::DoNotOptimize(r.get());
  }
}
BENCHMARK(BM_SelectDuplex)->Unit(benchmark::kMillisecond);

}  // namespace
