/*
 * Times qemMergeDataSets joining two equal data sets along either axis, with plain Eigen
 * concatenation as the yardstick. All four benchmarks draw on one static source, built on first
 * use and before their timed loops. The merge runs copy it into two fresh data sets per iteration
 * with the timer paused, while the Eigen runs read its matrix directly.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>
#include <string>

#include "qem/files/slv_data.h"
#include "qem/workspace/file_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

// Two 10,000-sample by 500-variable data sets merged in memory, as samples and as variables,
// beside an Eigen concatenation of the same values (which carries no names).
namespace {

constexpr ULONG kRows = 10000;
constexpr ULONG kCols = 500;

struct Source {
  Source() : matrix(new Matrix(kCols, kRows)), variables(new MvNames(kCols, 1)), samples(new MvNames(kRows, 1)) {
    for (RefClass* held : {static_cast<RefClass*>(matrix), static_cast<RefClass*>(variables),
                           static_cast<RefClass*>(samples)})
      held->AddRef();
    uint32_t seed = 12345;
    eigen.resize(kRows, kCols);
    for (ULONG c = 0; c < kCols; ++c) {
      MatrixColumn col = matrix->Column(c);
      for (ULONG r = 0; r < kRows; ++r) {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits and the divisor is 2^24, so values lie in [0, 1) and fit a
        // float exactly; a shifted seed of 8388608 gives 0.5. The fixed seed repeats the same
        // table each run.
        col[r] = eigen(r, c) = static_cast<float>(seed >> 8) / 16777216.0f;
      }
    }
    // Names count from 1, unlike the matrix columns and rows above.
    for (ULONG c = 1; c <= kCols; ++c) variables->Set(c, ("var" + std::to_string(c)).c_str());
    for (ULONG r = 1; r <= kRows; ++r) samples->Set(r, ("smp" + std::to_string(r)).c_str());
  }
  // A data set of its own over copies of the values and names.
  SlvData* DataSet() const {
    SlvData* d = new SlvData;
    // This reference passes to the caller, who must release it.
    d->AddRef();
    d->SetData(matrix, true);
    d->SetVariableNames(variables, true);
    d->SetSampleNames(samples, true);
    d->SetNumVars(kCols, 0, 0);
    return d;
  }
  Matrix* matrix;
  MvNames* variables;
  MvNames* samples;
  Eigen::MatrixXf eigen;
};

const Source& source() {
  static Source s;
  return s;
}

void merge(benchmark::State& state, bool asSamples) {
  const Source& s = source();
  for (auto _ : state) {
    state.PauseTiming();
    SlvData* first = s.DataSet();
    SlvData* second = s.DataSet();
    state.ResumeTiming();
    bool merged = qemMergeDataSets(first, second, asSamples);
    benchmark::DoNotOptimize(merged);
    // Releasing the sets is kept out of the measured time, as building them was.
    state.PauseTiming();
    first->Release();
    second->Release();
    state.ResumeTiming();
  }
}

void BM_MergeDataSetsAsSamples(benchmark::State& state) { merge(state, true); }
BENCHMARK(BM_MergeDataSetsAsSamples)->Unit(benchmark::kMillisecond);

void BM_MergeDataSetsAsVariables(benchmark::State& state) { merge(state, false); }
BENCHMARK(BM_MergeDataSetsAsVariables)->Unit(benchmark::kMillisecond);

void BM_EigenConcatenateRows(benchmark::State& state) {
  const Eigen::MatrixXf& a = source().eigen;
  for (auto _ : state) {
    Eigen::MatrixXf out(2 * kRows, kCols);
    // The shape of out decides the direction: 20,000 by 500 here stacks the copies, and 10,000 by
    // 1,000 below sets them side by side.
    out << a, a;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EigenConcatenateRows)->Unit(benchmark::kMillisecond);

void BM_EigenConcatenateColumns(benchmark::State& state) {
  const Eigen::MatrixXf& a = source().eigen;
  for (auto _ : state) {
    Eigen::MatrixXf out(kRows, 2 * kCols);
    out << a, a;
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_EigenConcatenateColumns)->Unit(benchmark::kMillisecond);

}  // namespace
