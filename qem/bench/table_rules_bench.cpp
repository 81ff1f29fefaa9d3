/*
 * Times a row sort and a deletion check of the workspace against plain loops that do the core of
 * the same work. The two sorts start from the same seeded values. The two deletion benchmarks
 * share one workspace, built on first use, whose 100 sets hold 10 results each under an algorithm
 * server that agrees to every deletion. One lets the workspace search for invalidated results, the
 * other puts the question to each of the 1,000 results in turn.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/library/library_state.h"
#include "qem/table/data_mgr.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/rule_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "shared/alg_res_tr.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/mapping.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/matrix.h"

// The data manager's row sort by value over 100,000 rows beside a stable sort of the same floats
// with a plain comparison; the delete rule over 100 sets of 10 results beside asking each result
// the same question directly.
namespace {

constexpr ULONG kSortRows = 100000;
constexpr ULONG kSets = 100;
constexpr ULONG kResultsPerSet = 10;

std::vector<float> randomValues(ULONG n) {
  std::vector<float> v(n);
  uint32_t seed = 12345;
  for (float& x : v) {
    seed = seed * 1664525u + 1013904223u;
    x = static_cast<float>(seed >> 8) / 16777216.0f;
  }
  return v;
}

void BM_DataMgrSortRows(benchmark::State& state) {
  std::vector<float> values = randomValues(kSortRows);
  DataMgr mgr(kDataMatrixHeld);
  Matrix* m = new Matrix(1, kSortRows);
  for (ULONG r = 1; r <= kSortRows; ++r) m->Set(1, r, values[r - 1]);
  // The matrix is passed on with no reference taken here, and this function does not release it.
  mgr.SetData(m, nullptr, nullptr, nullptr, nullptr);
  Mapping* map = new Mapping(kSortRows, nullptr, 1);
  map->AddRef();
  for (auto _ : state) benchmark::DoNotOptimize(mgr.SortRows(1, 1, kSortRows, true, map));
  map->Release();
}
BENCHMARK(BM_DataMgrSortRows)->Unit(benchmark::kMillisecond);

void BM_StableSortFloats(benchmark::State& state) {
  std::vector<float> values = randomValues(kSortRows);
  for (auto _ : state) {
    // Each round sorts a fresh copy, since sorting the same vector again would meet data already
    // in order. The copying is part of the measured time.
    std::vector<float> copy = values;
    // A bare less-than is a valid ordering here because the values contain no NaN.
    std::stable_sort(copy.begin(), copy.end(), [](float a, float b) { return a < b; });
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StableSortFloats)->Unit(benchmark::kMillisecond);

// Every result keeps its validity, so each run walks every set and asks every result.
struct Agreeing : AlgorithmServer {
  bool AlgResOKWithExcludedXVarDelete(ULONG, AlgContext*) override { ++asked; return true; }
  // Static, so the count can be read without a pointer to the server, which is handed to the
  // algorithm manager. It runs on across benchmarks, so a count has to start by zeroing it.
  static inline unsigned long asked = 0;
};

struct Workspace {
  Workspace() {
    LibraryState& s = qemLibraryState();
    s.centralData = new CentralData;
    s.centralData->AddRef();
    // The 5 columns and 20 rows must match the sizes of the bitmaps made below and in addSet.
    DataInfo* info = new DataInfo(5, 0, 0, 20);
    info->AddRef();
    s.centralData->CreateData(info);
    info->Release();
    s.dataSets = new DataSetManager;
    s.dataSets->AddRef();
    s.xclSets = new XclSetManager;
    s.xclSets->AddRef();
    s.algorithms = new AlgSetManager;
    s.algorithms->AddRef();
    // Registered before any set is filled, because addSet creates its results under this same
    // name.
    MvName* name = new MvName("PCA", 0);
    name->AddRef();
    s.algorithms->Add(1, name, new Agreeing, 1);
    name->Release();
    for (ULONG k = 0; k < kSets; ++k) addSet(k);
    deleted = new DataBitmap(5, false, 1);
    deleted->AddRef();
    // Column 1 is also the column that addSet marks in every set, so the deletion concerns all 100
    // sets alike.
    deleted->SetBit(1, true);
  }
  void addSet(ULONG k) {
    DataBitmap* cols = new DataBitmap(5, false, 1);
    DataBitmap* rows = new DataBitmap(20, false, 1);
    cols->AddRef();
    rows->AddRef();
    cols->SetBit(1, true);
    ULONG set = qemXSMNew(("set" + std::to_string(k)).c_str(), cols, rows);
    cols->Release();
    rows->Release();
    for (ULONG r = 0; r < kResultsPerSet; ++r) {
      BaseRes* res = new BaseRes(new PCAResTR);
      // Set and result are linked both ways: the result carries its set's handle from here, and
      // the set gets the result's handle through AddAlgResRoot. The second link has to wait until
      // qemCreateDatum has returned that handle.
      res->SetHXcl(set);
      MvName* folder = new MvName(("PCA" + std::to_string(r + 1)).c_str(), 0);
      folder->AddRef();
      res->OMFolderName_Share(folder);  // the set keeps its results under distinct folder names
      folder->Release();
      ULONG h = qemCreateDatum("PCA", res);
      qemXSMGet(set)->AddAlgResRoot(h);
      results.push_back(qemDSMGet(h));
    }
  }
  ~Workspace() {
    LibraryState& s = qemLibraryState();
    deleted->Release();
    // The managers are released in the reverse of the order they were made in, with the central
    // data last.
    s.algorithms->Release();
    s.algorithms = nullptr;
    s.xclSets->Release();
    s.xclSets = nullptr;
    s.dataSets->Release();
    s.dataSets = nullptr;
    s.centralData->Release();
    s.centralData = nullptr;
  }
  DataBitmap* deleted = nullptr;
  // Looked up once from the handles, so the direct benchmark times the questions and not the
  // lookups. The vector owns nothing, and its pointers are good only while the data set manager
  // keeps the results.
  std::vector<Datum*> results;
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

void BM_DeleteRuleOverSets(benchmark::State& state) {
  Workspace& w = workspace();
  Agreeing::asked = 0;
  for (auto _ : state) benchmark::DoNotOptimize(qemFindAlgResInvalidatedByDelete(w.deleted, nullptr, false));
  // kAvgIterations divides the total by the iterations, so a run that asks every result once shows
  // 100 x 10 = 1,000.
  state.counters["asked"] = benchmark::Counter(static_cast<double>(Agreeing::asked), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DeleteRuleOverSets)->Unit(benchmark::kMicrosecond);

void BM_AskEachResultDirectly(benchmark::State& state) {
  Workspace& w = workspace();
  for (auto _ : state) {
    ULONG kept = 0;
    // The 1 is the same column that is marked in deleted. Summing the answers keeps each call's
    // result in use.
    for (Datum* r : w.results) kept += qemAlgResOKWithExcludedXVarDelete(r, 1);
    benchmark::DoNotOptimize(kept);
  }
}
BENCHMARK(BM_AskEachResultDirectly)->Unit(benchmark::kMicrosecond);

}  // namespace
