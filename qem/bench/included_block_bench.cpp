/*
 * Times the workspace's two block builders against Eigen doing comparable copies from the same
 * matrix. A single workspace, built on first use and kept until the process ends, puts a data
 * table and one set into the library state. Each benchmark calls workspace() before it reads that
 * state. The Eigen benchmarks map the matrix's own storage, so both sides start from the same
 * cells.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

#include "qem/library/library_state.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_info.h"
#include "qem/workspace/driver_block_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/xcl_set_manager.h"
#include "shared/n_vector_float.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"

// The included X block and the X block record of a 10,000-sample by 1,000-variable table with a
// tenth of the rows and columns left out, beside an Eigen indexed copy of the same cells.
namespace {

constexpr ULONG kRows = 10000;
constexpr ULONG kCols = 1000;
constexpr ULONG kEvery = 10;

struct Workspace {
  Workspace() {
    LibraryState& s = qemLibraryState();
    s.centralData = new CentralData;
    s.centralData->AddRef();
    DataInfo* info = new DataInfo(kCols, 0, 0, kRows);
    info->AddRef();
    s.centralData->CreateData(info);
    info->Release();
    Matrix* m = s.centralData->GetMatrix();
    uint32_t seed = 12345;
    for (ULONG c = 0; c < kCols; ++c) {
      MatrixColumn col = m->Column(c);
      for (ULONG r = 0; r < kRows; ++r) {
        // A linear congruential step in unsigned 32-bit arithmetic, where overflow wraps by
        // definition, so every run gets the same table. Dropping the low 8 bits leaves 24, which a
        // float holds exactly, and dividing by 2^24 gives values from 0 to just under 1.
        seed = seed * 1664525u + 1013904223u;
        col[r] = static_cast<float>(seed >> 8) / 16777216.0f;
      }
    }
    s.xclSets = new XclSetManager;
    s.xclSets->AddRef();
    DataBitmap* cols = new DataBitmap(kCols, false, 1);
    DataBitmap* rows = new DataBitmap(kRows, false, 1);
    cols->AddRef();
    rows->AddRef();
    // Bits count from 1, so this sets 1, 11, 21 and so on up to 991 for the columns and 9991 for
    // the rows. That marks 100 columns and 1,000 rows and leaves a block of 9,000 by 900.
    for (ULONG c = 1; c <= kCols; c += kEvery) cols->SetBit(c, true);
    for (ULONG r = 1; r <= kRows; r += kEvery) rows->SetBit(r, true);
    handle = qemXSMNew("bench", cols, rows);
    cols->Release();
    rows->Release();
  }
  ~Workspace() {
    LibraryState& s = qemLibraryState();
    // Released in the reverse of the order they were made in, and nulled so that the library state
    // keeps no pointer to a released object.
    s.xclSets->Release();
    s.xclSets = nullptr;
    s.centralData->Release();
    s.centralData = nullptr;
  }
  ULONG handle = 0;
};

Workspace& workspace() {
  static Workspace w;
  return w;
}

void BM_IncludedXBlock(benchmark::State& state) {
  ULONG h = workspace().handle;
  for (auto _ : state) {
    Matrix* x = qemGenIncludedXBlock(h);
    benchmark::DoNotOptimize(x);
    x->Shake();
  }
}
BENCHMARK(BM_IncludedXBlock)->Unit(benchmark::kMillisecond);

void BM_XBlockRecord(benchmark::State& state) {
  workspace();
  for (auto _ : state) {
    NVectorFloat* record = qemGenXBlockTR();
    benchmark::DoNotOptimize(record);
    // The caller owns the record, so each round's time includes freeing it as well as building it.
    delete record;
  }
}
BENCHMARK(BM_XBlockRecord)->Unit(benchmark::kMillisecond);

// The reference: the included cells gathered by Eigen from a map of the same store.
void BM_EigenIndexedCopy(benchmark::State& state) {
  workspace();
  Matrix* m = qemGetMainDataMatrix();
  // The outer stride is the allocated row count, which need not equal kRows; with kRows instead,
  // later columns could start at the wrong cell. Cell (1, 1) of the matrix is (0, 0) of the map.
  Eigen::Map<const Eigen::MatrixXf, 0, Eigen::OuterStride<>> table(m->ShareRef(1, 1), kRows, kCols,
                                                                  Eigen::OuterStride<>(m->AllocRows()));
  std::vector<int> rows, cols;
  // Eigen's indices count from 0, so skipping multiples of 10 drops the same cells as bits 1, 11,
  // 21 in the set: index 10 is row 11.
  for (ULONG r = 0; r < kRows; ++r)
    if (r % kEvery != 0) rows.push_back(static_cast<int>(r));
  for (ULONG c = 0; c < kCols; ++c)
    if (c % kEvery != 0) cols.push_back(static_cast<int>(c));
  for (auto _ : state) {
    // Naming the result type MatrixXf forces the copy; with auto this would stay an unevaluated
    // expression.
    Eigen::MatrixXf cut = table(rows, cols);
    benchmark::DoNotOptimize(cut.data());
  }
}
BENCHMARK(BM_EigenIndexedCopy)->Unit(benchmark::kMillisecond);

// The reference for the record, which holds the block's columns one after another: the whole
// block copied.
void BM_EigenBlockCopy(benchmark::State& state) {
  workspace();
  Matrix* m = qemGetMainDataMatrix();
  Eigen::Map<const Eigen::MatrixXf, 0, Eigen::OuterStride<>> table(m->ShareRef(1, 1), kRows, kCols,
                                                                  Eigen::OuterStride<>(m->AllocRows()));
  for (auto _ : state) {
    Eigen::MatrixXf copy = table;
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_EigenBlockCopy)->Unit(benchmark::kMillisecond);

}  // namespace
