#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/kernel/ini_file.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithms_functions.h"
#include "qem/drivers/pca/pca_options.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/transform_options_tr.h"
#include "solvarine/script/script_run.h"
#include "velmar/data/transform_options.h"

// A script that loads a 10,000-sample by 500-variable comma-separated table, takes SNV, runs an
// autoscaled PCA of 5 factors and saves the workspace, run through the script runner, beside the
// same qem calls written out here: the runner's reading, state and builders cost next to nothing.
namespace {

constexpr int kRows = 10000;
constexpr int kCols = 500;

std::string folder() {
  // Kept for the whole process, so the clean-up at exit can still read it.
  static const std::string* path = new std::string([] {
    auto p = std::filesystem::temp_directory_path() / ("slvscriptbench_" + std::to_string(getpid()));
    std::filesystem::create_directories(p / "config");
    std::filesystem::create_directories(p / "prefs");
    // The table is large: it goes with the process.
    std::atexit([] { std::filesystem::remove_all(folder()); });
    return p.string();
  }());
  return *path;
}

std::string table() { return folder() + "/table.csv"; }
std::string saved() { return folder() + "/out.slv2"; }

class QuietHost : public MvApplication {
 public:
  QuietHost() : MvApplication(nullptr, nullptr, nullptr, 0) {}
  void Update(char*, AppUpdateInfo*) override {}
  void UpdateMenuStates() override {}
};

class LoadingHost : public ScriptHost {
 public:
  ULONG LoadFile(const std::string& path) override {
    ULONG type = 0, sub = 0;
    return qemLoadFile(path.c_str(), &type, &sub, true);
  }
  void AfterLoad() override {}
  void PostExit() override {}
  void RebuildTree() override {}
};

bool theQemCalls();

void start() {
  static bool started = [] {
    setenv("MORVENHALE_REGISTRY", SOLVARINE_REGISTRY_FILE, 0);
    setenv("MORVENHALE_CONFIG", (folder() + "/config").c_str(), 1);
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (folder() + "/prefs").c_str(), "Morvenhale.ini");
    qemSetAppFString(APP_SOLVARINE);
    if (!qemInit()) return false;
    qemSetApplication(new QuietHost);
    std::mt19937 gen(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::ofstream out(table(), std::ios::binary);
    for (int j = 0; j < kCols; ++j) out << ",v" << j + 1;
    out << "\r\n";
    char cell[32];
    for (int i = 0; i < kRows; ++i) {
      out << "s" << i + 1;
      const float a = noise(gen), b = noise(gen);
      for (int j = 0; j < kCols; ++j) {
        std::snprintf(cell, sizeof cell, ",%.6g", 10.0f + a * (j % 7) + b * (j % 3) + 0.1f * noise(gen));
        out << cell;
      }
      out << "\r\n";
    }
    out.close();
    // Binding the components and the first reads of the file are paid once, before either side.
    return theQemCalls();
  }();
  if (!started) std::abort();
}

void BM_ScriptThroughTheRunner(benchmark::State& state) {
  start();
  const std::string script = folder() + "/run.sscript";
  std::ofstream(script, std::ios::binary) << "L " << table() << "\nv x\n! A\n# 5\nG PCA\nF " << saved() << "\n";
  LoadingHost host;
  for (auto _ : state) {
    ScriptReport report = RunScriptFile(script, host, false);
    if (report.outcome != ScriptOutcome::kEnded) state.SkipWithError("the script stopped");
  }
}

// The script's work as qem calls; false at the first that fails.
bool theQemCalls() {
  ULONG type = 0, sub = 0;
  if (qemLoadFile(table().c_str(), &type, &sub, true) != 1) return false;
  auto* options = new PCAOptions;
  options->AddRef();
  options->SetScaling(static_cast<SCALING>(1));
  options->SetComponents(5);
  auto* transforms = new TransformOptions;
  transforms->AddRef();
  transforms->SetArrayIdx(1);
  transforms->SetArray(1, XFM_SNV);
  Alg* pca = qemASMGet("PCA");
  AlgResultID* result = pca && pca->SetOptions(options) ? pca->AlgRun(qemXSMFullData(), options, transforms) : nullptr;
  if (result) {
    pca->ForceScriptBestI(result, 1);
    result->Release();
  }
  options->Release();
  transforms->Release();
  return result && qemSaveFile(saved().c_str(), 1, 0, false);
}

void BM_TheSameQemCalls(benchmark::State& state) {
  start();
  for (auto _ : state)
    if (!theQemCalls()) state.SkipWithError("a call failed");
}

BENCHMARK(BM_ScriptThroughTheRunner)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TheSameQemCalls)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
