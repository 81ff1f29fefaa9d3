#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/com/com.h"
#include "qem/files/file.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/workspace/broadcast.h"
#include "qem/tests/table_core.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/numerics/matrix.h"

// Saving and loading a 10,000-sample by 1,000-variable table as comma-separated text through the
// file object and the data store. scripts/bench times pandas' read_csv and to_csv (C engine) on
// the file the save wrote, left where SOLVARINE_BENCH_CSV names.
namespace {

constexpr ULONG kRows = 10000;
constexpr ULONG kCols = 1000;

std::string folder() {
  static std::string path = [] {
    auto p = std::filesystem::temp_directory_path() / ("slvcsvbench_" + std::to_string(getpid()));
    std::filesystem::create_directories(p);
    return p.string();
  }();
  return path;
}

std::string csvPath() {
  const char* named = std::getenv("SOLVARINE_BENCH_CSV");
  return named && *named ? named : folder() + "/table.csv";
}

void buildWorkspace() {
  LibraryState& s = qemLibraryState();
  if (s.centralData) return;
  // The store is found as every caller finds it: through the build's registry file.
  setenv("MORVENHALE_REGISTRY", SOLVARINE_REGISTRY_FILE, 0);
  qemSetAppFString(APP_SOLVARINE);
  qemSvInterface();
  s.hub = new CentralBroadcastFacility;
  s.hub->AddRef();
  qemtest::WireTableCore(s);
}

// Values with a fractional part over five orders of magnitude, as measurements are.
void makeTable() {
  qemWorkspaceReset();
  DataInfo* info = new DataInfo(kCols, 0, 0, kRows);
  info->AddRef();
  qemCBFBroadcast(BCV_DATA_CREATED, info);
  info->Release();
  Matrix* m = qemLibraryState().centralData->GetMatrix();
  uint32_t seed = 12345;
  for (ULONG c = 0; c < kCols; ++c) {
    MatrixColumn col = m->Column(c);
    for (ULONG r = 0; r < kRows; ++r) col[r] = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 8) * 1e-3f;
  }
  qemCreateNewFullDataXclSet();
}

void BM_CsvSave(benchmark::State& state) {
  buildWorkspace();
  makeTable();
  File file(kFileTypeAscii, qemSvInterface());
  std::string path = csvPath();
  for (auto _ : state)
    if (!file.Save(path.c_str(), 0)) state.SkipWithError("save failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

void BM_CsvLoad(benchmark::State& state) {
  buildWorkspace();
  makeTable();
  File file(kFileTypeAscii, qemSvInterface());
  std::string path = csvPath();
  if (!file.Save(path.c_str(), 0)) state.SkipWithError("save failed");
  for (auto _ : state) {
    state.PauseTiming();
    qemWorkspaceReset();
    state.ResumeTiming();
    if (file.Load(path.c_str(), nullptr) != 1) state.SkipWithError("load failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(path)));
}

}  // namespace

BENCHMARK(BM_CsvSave)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvLoad)->Unit(benchmark::kMillisecond);
