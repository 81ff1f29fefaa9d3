// Appending to a typed buffer of the default size: growth by whole steps keeps the cost of one
// append the same whether the buffer ends at 4 KB, 400 KB or 4 MB (the 4 KB case is the
// reference), and reading every element back costs the same per element.
#include <benchmark/benchmark.h>

#include "ondrel/buffers/mem_buffer.h"

namespace {

void AppendDoubles(benchmark::State& state) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    ondrel::MemBuffer b;
    for (int64_t i = 0; i < count; ++i) b.Add(static_cast<double>(i));
    benchmark::DoNotOptimize(b.GetData());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AppendDoubles)->Arg(512)->Arg(51200)->Arg(512000);

void AppendTexts(benchmark::State& state) {
  const int64_t count = state.range(0);
  for (auto _ : state) {
    ondrel::MemBuffer b(5000, 5000);
    for (int64_t i = 0; i < count; ++i) b.Add("sample name");
    benchmark::DoNotOptimize(b.GetData());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(AppendTexts)->Arg(256)->Arg(25600)->Arg(256000);

void ReadDoubles(benchmark::State& state) {
  const int64_t count = state.range(0);
  ondrel::MemBuffer b;
  for (int64_t i = 0; i < count; ++i) b.Add(static_cast<double>(i));
  for (auto _ : state) {
    b.Rewind();
    double x = 0, sum = 0;
    for (int64_t i = 0; i < count && b.Get(x); ++i) sum += x;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(ReadDoubles)->Arg(512)->Arg(512000);

}  // namespace
