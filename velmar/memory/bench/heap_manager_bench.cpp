/*
 * Times batches of 256 allocations followed by 256 releases, once through i_malloc and i_free and
 * once through std::malloc and std::free. Both run at the same five sizes, so their results can be
 * set side by side.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "velmar/memory/heap_manager.h"

// Allocation and release in batches, as containers and records use the heap.
namespace {
constexpr int kBatch = 256;

void BM_IMalloc(benchmark::State& state) {
  const auto size = static_cast<ULONG>(state.range(0));
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (auto& b : blocks) b = i_malloc(size, 0);
    // Keeps the optimizer from dropping allocations whose memory is never used.
    benchmark::DoNotOptimize(blocks.data());
    for (auto* b : blocks) i_free(b);
  }
  // Counts allocate-and-release pairs, not batches.
  state.SetItemsProcessed(state.iterations() * kBatch);
}

void BM_Malloc(benchmark::State& state) {
  const auto size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(kBatch);
  for (auto _ : state) {
    for (auto& b : blocks) b = std::malloc(size);
    benchmark::DoNotOptimize(blocks.data());
    for (auto* b : blocks) std::free(b);
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
}  // namespace

BENCHMARK(BM_IMalloc)->Arg(16)->Arg(100)->Arg(240)->Arg(4096)->Arg(65536);
BENCHMARK(BM_Malloc)->Arg(16)->Arg(100)->Arg(240)->Arg(4096)->Arg(65536);
