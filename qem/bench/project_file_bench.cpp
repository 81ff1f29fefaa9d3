/*
 * Measures saving and loading a project, with plain stdio on a float array of the table's size as
 * the yardstick. The project benchmarks wire the library state once, then reset the workspace and
 * fill the same table anew, so neither depends on what ran before. All files go into one temporary
 * directory, and throughput counts the raw float bytes alone, not what else a project file holds.
 */
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "qem/files/solvarine_file.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/broadcast.h"
#include "qem/tests/table_core.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/numerics/matrix.h"

// Saving and loading a project of a 10,000-sample by 1,000-variable table with one subset,
// beside a plain fwrite and fread of the same 40 MB of floats.
namespace {

constexpr ULONG kRows = 10000;
constexpr ULONG kCols = 1000;

std::string folder() {
  // The lambda runs on the first call only, so the directory exists before a path in it is used.
  // The process id keeps simultaneous runs apart.
  static std::string path = [] {
    auto p = std::filesystem::temp_directory_path() / ("slvbench_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return path;
}

void buildWorkspace() {
  LibraryState& s = qemLibraryState();
  // Central data already present is taken to mean that the wiring is done. The check matters
  // because the benchmark library may call a function several times while it settles on an
  // iteration count.
  if (s.centralData) return;
  s.hub = new CentralBroadcastFacility;
  s.hub->AddRef();
  qemtest::WireTableCore(s);
  qemSlvHomeDirPathSet(folder().c_str());
}

void makeTable() {
  qemWorkspaceReset();
  DataInfo* info = new DataInfo(kCols, 0, 0, kRows);
  info->AddRef();
  // The table is made by broadcast, so buildWorkspace must have set up the hub first, and the
  // matrix can be fetched only after this call.
  qemCBFBroadcast(BCV_DATA_CREATED, info);
  info->Release();
  Matrix* m = qemLibraryState().centralData->GetMatrix();
  uint32_t seed = 12345;
  for (ULONG c = 0; c < kCols; ++c) {
    MatrixColumn col = m->Column(c);
    for (ULONG r = 0; r < kRows; ++r) col[r] = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8);
  }
  qemCreateNewFullDataXclSet();
}

void BM_ProjectSave(benchmark::State& state) {
  buildWorkspace();
  makeTable();
  std::string path = folder() + "/save.slv";
  for (auto _ : state) {
    SolvarineFile file;
    if (!file.Save(path.c_str())) state.SkipWithError("save failed");
  }
  // Each iteration counts 10,000 x 1,000 x 4 = 40,000,000 bytes. Widening the iteration count
  // first keeps the product in 64 bits.
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * kCols * 4);
}

void BM_ProjectLoad(benchmark::State& state) {
  buildWorkspace();
  makeTable();
  std::string path = folder() + "/load.slv";
  if (!SolvarineFile().Save(path.c_str())) state.SkipWithError("save failed");
  for (auto _ : state) {
    // The reset stays out of the timing, and each load then meets a reset workspace instead of the
    // previous round's project.
    state.PauseTiming();
    qemWorkspaceReset();
    state.ResumeTiming();
    SolvarineFile file;
    if (!file.Load(path.c_str())) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * kCols * 4);
}

void BM_PlainFwrite(benchmark::State& state) {
  std::vector<float> values(size_t(kRows) * kCols, 1.5f);
  std::string path = folder() + "/plain.bin";
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(values.data(), sizeof(float), values.size(), f);
    // Closing is timed too, because fclose writes out what stdio still buffers. Nothing here
    // forces the data from the system's cache to the disk.
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * kCols * 4);
}

void BM_PlainFread(benchmark::State& state) {
  std::vector<float> values(size_t(kRows) * kCols, 1.5f);
  // Writes its own input, so it also works when a filter leaves BM_PlainFwrite out.
  std::string path = folder() + "/plain.bin";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  std::fwrite(values.data(), sizeof(float), values.size(), out);
  std::fclose(out);
  for (auto _ : state) {
    // A new vector each round puts its allocation and zero fill into the measured time.
    std::vector<float> back(values.size());
    std::FILE* f = std::fopen(path.c_str(), "rb");
    benchmark::DoNotOptimize(std::fread(back.data(), sizeof(float), back.size(), f));
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kRows * kCols * 4);
}

}  // namespace

BENCHMARK(BM_ProjectSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFwrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFread)->Unit(benchmark::kMillisecond);
