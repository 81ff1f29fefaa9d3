#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/kernel/ini_file.h"
#include "platform/owl/module.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/run_elem.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/frame/run_commands.h"
#include "solvarine/resources/solvarine_resources.h"

// Ten PCA runs on wine (1 to 10 factors) through the batch loop with its status window, beside
// the same ten qem calls written out: the window, its rows and the messages let through between
// runs cost next to nothing beside the runs. No plots are shown (the preference's default).
namespace {

std::string folder() {
  static const std::string* path = new std::string([] {
    auto p = std::filesystem::temp_directory_path() / ("slvrunbench_" + std::to_string(getpid()));
    std::filesystem::create_directories(p / "config");
    std::filesystem::create_directories(p / "prefs");
    std::atexit([] { std::filesystem::remove_all(folder()); });
    return p.string();
  }());
  return *path;
}

class QuietHost : public MvApplication {
 public:
  QuietHost() : MvApplication(nullptr, nullptr, nullptr, 0) {}
  void Update(char*, AppUpdateInfo*) override {}
  void UpdateMenuStates() override {}
};

TModule* start() {
  static TModule* module = [] () -> TModule* {
    setenv("MORVENHALE_REGISTRY", SOLVARINE_REGISTRY_FILE, 0);
    setenv("MORVENHALE_CONFIG", (folder() + "/config").c_str(), 1);
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (folder() + "/prefs").c_str(), "Morvenhale.ini");
    qemSetAppFString(APP_SOLVARINE);
    if (!qemInit()) return nullptr;
    qemSetApplication(new QuietHost);
    auto* m = new TModule("solvarine", qemHInstance());
    RegisterSolvarineResources(m);
    return m;
  }();
  if (!module) std::abort();
  return module;
}

// A fresh workspace, so no run is a repeat of the last round's.
void freshWine(benchmark::State& state) {
  state.PauseTiming();
  ULONG type = 0, sub = 0;
  if (qemLoadFile(SOLVARINE_WINE_FILE, &type, &sub, true) != 1) state.SkipWithError("wine did not load");
  state.ResumeTiming();
}

PCAOptions* options(ULONG factors) {
  auto* o = dynamic_cast<PCAOptions*>(qemAlgOptGenCopy("PCA", false));
  if (!o) std::abort();
  o->AddRef();
  o->SetComponents(factors);
  return o;
}

void BM_TenPcaRunsThroughTheBatchLoop(benchmark::State& state) {
  TModule* module = start();
  for (auto _ : state) {
    freshWine(state);
    RunElemBuffer runs;
    for (ULONG f = 1; f <= 10; ++f) {
      PCAOptions* o = options(f);
      runs.Add(new RunElem("PCA", qemXSMFullData(), o, nullptr));
      o->Release();
    }
    if (SlvRunAlgorithms(nullptr, runs, module) != 0) state.SkipWithError("a run did not finish");
  }
}

void BM_TenPcaRunsAsQemCalls(benchmark::State& state) {
  start();
  for (auto _ : state) {
    freshWine(state);
    for (ULONG f = 1; f <= 10; ++f) {
      PCAOptions* o = options(f);
      AlgResultID* result = qemAlgorithmRun("PCA", qemXSMFullData(), o, nullptr);
      o->Release();
      if (!result) state.SkipWithError("a run failed");
      else result->Release();
    }
  }
}

// The loop's own share: its window, rows and releases over ten items whose run hands back one
// result kept from before, so no run's memory comes between the window's.
void BM_TheBatchLoopAroundTenKeptResults(benchmark::State& state) {
  TModule* module = start();
  ULONG type = 0, sub = 0;
  if (qemLoadFile(SOLVARINE_WINE_FILE, &type, &sub, true) != 1) state.SkipWithError("wine did not load");
  PCAOptions* first = options(3);
  AlgResultID* kept = qemAlgorithmRun("PCA", qemXSMFullData(), first, nullptr);
  first->Release();
  if (!kept) state.SkipWithError("the run failed");
  BatchCalls calls = DefaultBatchCalls(false);
  calls.run = [kept](const RunElem&, RunStatusDlg&) {
    kept->AddRef();
    return kept;
  };
  for (auto _ : state) {
    if (!kept) break;
    RunElemBuffer runs;
    for (ULONG f = 1; f <= 10; ++f) {
      PCAOptions* o = options(f);
      runs.Add(new RunElem("PCA", qemXSMFullData(), o, nullptr));
      o->Release();
    }
    if (SlvRunBatch(nullptr, runs, module, false, calls) != 0) state.SkipWithError("an item did not finish");
  }
  if (kept) kept->Release();
}

BENCHMARK(BM_TenPcaRunsAsQemCalls)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TenPcaRunsThroughTheBatchLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TheBatchLoopAroundTenKeptResults)->Unit(benchmark::kMillisecond);

}  // namespace
