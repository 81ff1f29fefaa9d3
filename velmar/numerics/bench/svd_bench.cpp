#include <benchmark/benchmark.h>

#include <Eigen/SVD>

#include <cstdint>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/svd.h"

// The decomposition of tables of the shapes the factor methods meet (few samples and many
// variables, and the other way round), against a divide-and-conquer decomposition in float that
// computes the same thin U and V.
namespace {

void fillTable(Matrix& m, ULONG cols, ULONG rows) {
  uint32_t seed = 4711;
  for (ULONG c = 0; c < cols; ++c) {
    MatrixColumn col = m.Column(c);
    for (ULONG r = 0; r < rows; ++r) {
      seed = seed * 1664525u + 1013904223u;
      col[r] = static_cast<float>(seed >> 8) / 16777216.0f;
    }
  }
}

void BM_Svd(benchmark::State& state) {
  ULONG rows = static_cast<ULONG>(state.range(0)), cols = static_cast<ULONG>(state.range(1));
  Matrix x(cols, rows, false);
  fillTable(x, cols, rows);
  for (auto _ : state) {
    SVD svd(&x, 0);
    benchmark::DoNotOptimize(svd.Run(false));
    benchmark::DoNotOptimize(svd.GetS()->Get(1, 1));
  }
}

void BM_EigenBdcSvd(benchmark::State& state) {
  ULONG rows = static_cast<ULONG>(state.range(0)), cols = static_cast<ULONG>(state.range(1));
  Matrix x(cols, rows, false);
  fillTable(x, cols, rows);
  Eigen::MatrixXf e(rows, cols);
  for (ULONG c = 0; c < cols; ++c)
    for (ULONG r = 0; r < rows; ++r) e(r, c) = x.Get(c + 1, r + 1);
  for (auto _ : state) {
    Eigen::BDCSVD<Eigen::MatrixXf> svd(e, Eigen::ComputeThinU | Eigen::ComputeThinV);
    benchmark::DoNotOptimize(svd.singularValues()(0));
  }
}

void shapes(benchmark::internal::Benchmark* b) {
  b->Args({100, 400})->Args({500, 200})->Args({2000, 100})->Unit(benchmark::kMillisecond);
}

}  // namespace

BENCHMARK(BM_Svd)->Apply(shapes);
BENCHMARK(BM_EigenBdcSvd)->Apply(shapes);
