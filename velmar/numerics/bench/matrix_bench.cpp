/*
 * Times column means, standard deviations and autoscaling on one generated table of two million
 * values. Tables are built before the timed loop, result vectors are reused between rounds, and
 * reading one element through DoNotOptimize keeps the work from being dropped.
 */
#include <benchmark/benchmark.h>

#include <cstdint>

#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

// Column statistics and autoscaling of a 2000-row x 1000-column table, the size of a large
// spectral data set.
namespace {

constexpr ULONG kRows = 2000;
constexpr ULONG kCols = 1000;

// The shift leaves 24 bits, which a float holds exactly, and dividing by 2^24 gives 0 up to but
// not including 1. Adding c sets the column means apart, and the fixed seed repeats the same
// table.
void fillTable(Matrix& m) {
  uint32_t seed = 12345;
  for (ULONG c = 0; c < kCols; ++c) {
    MatrixColumn col = m.Column(c);
    for (ULONG r = 0; r < kRows; ++r) {
      seed = seed * 1664525u + 1013904223u;
      col[r] = static_cast<float>(seed >> 8) / 16777216.0f + c;
    }
  }
}

void BM_ColumnMeans(benchmark::State& state) {
  Matrix m(kCols, kRows, false);
  fillTable(m);
  Vector means;
  for (auto _ : state) {
    m.ColMean(&means);
    benchmark::DoNotOptimize(means.Get(1));
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void BM_ColumnStdDev(benchmark::State& state) {
  Matrix m(kCols, kRows, false);
  fillTable(m);
  Vector sd;
  for (auto _ : state) {
    m.ColStdDev(&sd);
    benchmark::DoNotOptimize(sd.Get(1));
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void BM_Autoscale(benchmark::State& state) {
  Matrix source(kCols, kRows, false), m(kCols, kRows, false);
  fillTable(source);
  Vector means, sd;
  for (auto _ : state) {
    state.PauseTiming();
    // Restores the raw values with the clock stopped, so each round scales the same input.
    m.Copy(&source);
    state.ResumeTiming();
    m.ColMeanCenter(&means);
    m.ColVarNorm(&sd);
    benchmark::DoNotOptimize(m.Get(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

void BM_UnscaleAndRescale(benchmark::State& state) {
  Matrix m(kCols, kRows, false);
  fillTable(m);
  Vector means, sd;
  m.ColMeanCenter(&means);
  m.ColVarNorm(&sd);
  for (auto _ : state) {
    // Undoes the steps in reverse: multiply by the deviation, then add the mean.
    m.InvColVarNorm(&sd);
    m.InvColMeanCenter(&means);
    m.ColMeanCenter(&means);
    m.ColVarNorm(&sd);
    benchmark::DoNotOptimize(m.Get(1, 1));
  }
  state.SetItemsProcessed(state.iterations() * kRows * kCols);
}

}  // namespace

BENCHMARK(BM_ColumnMeans)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnStdDev)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Autoscale)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UnscaleAndRescale)->Unit(benchmark::kMillisecond);
