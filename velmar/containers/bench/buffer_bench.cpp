/*
 * Times Buffer against std::vector in pairs: growth by one element at a time from empty, and
 * Buffer's own Sort against std::stable_sort. Both sides of a pair take the same sizes and, for
 * sorting, the same seeded input, so their items-per-second figures can be compared directly.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "velmar/containers/buffer.h"

// Single-element appends, as lists and texts grow, and the exchange sort against the
// standard library's.
namespace {

void BM_BufferAppend(benchmark::State& state) {
  const auto n = static_cast<INT>(state.range(0));
  for (auto _ : state) {
    // Made inside the loop so that each round grows from empty; construction and release are part
    // of the time.
    Buffer<UINT> b(0, 0, 64);
    for (INT i = 0; i < n; ++i) b[i] = static_cast<UINT>(i);
    benchmark::DoNotOptimize(&b[0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorPushBack(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<UINT> v;
    for (int i = 0; i < n; ++i) v.push_back(static_cast<UINT>(i));
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

std::vector<UINT> shuffled(int n) {
  std::vector<UINT> v(n);
  std::srand(7);
  for (auto& x : v) x = static_cast<UINT>(std::rand());
  return v;
}

// Compares rather than subtracts: 3000000000 - 0 turned into an int would be negative and put the
// larger value first.
int compareUInt(UINT* a, UINT* b) { return *a > *b ? 1 : (*a < *b ? -1 : 0); }

void BM_BufferSort(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const std::vector<UINT> input = shuffled(n);
  Buffer<UINT> b(n, 0, 0);
  for (auto _ : state) {
    // Sorting leaves the data in order, so it is refilled each round; the copy is timed here and
    // in the vector version alike.
    for (int i = 0; i < n; ++i) b[i] = input[i];
    b.Sort(compareUInt);
    benchmark::DoNotOptimize(&b[0]);
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_VectorStableSort(benchmark::State& state) {
  const auto n = static_cast<int>(state.range(0));
  const std::vector<UINT> input = shuffled(n);
  std::vector<UINT> v(n);
  for (auto _ : state) {
    std::copy(input.begin(), input.end(), v.begin());
    std::stable_sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}

}  // namespace

BENCHMARK(BM_BufferAppend)->Arg(1000)->Arg(100000);
BENCHMARK(BM_VectorPushBack)->Arg(1000)->Arg(100000);
BENCHMARK(BM_BufferSort)->Arg(16)->Arg(256)->Arg(2048);
BENCHMARK(BM_VectorStableSort)->Arg(16)->Arg(256)->Arg(2048);
