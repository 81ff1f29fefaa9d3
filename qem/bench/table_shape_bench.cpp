/*
 * Times CentralData's own column edits against Eigen copies that give a result of the same shape.
 * Each edit benchmark builds a map with one entry per old column and hands it to runEdit, which
 * restores the table with the clock paused and times the edit alone. The Eigen benchmarks turn the
 * same pattern into a list of source columns for gather, whose timing includes allocating the
 * result. Map entries are one-based new positions, while source lists hold zero-based old ones.
 */
#include <benchmark/benchmark.h>

#include <Eigen/Dense>

#include <cstdint>
#include <vector>

#include "qem/workspace/central_data.h"
#include "qem/workspace/data_info.h"
#include "velmar/containers/mapping.h"
#include "velmar/numerics/matrix.h"

// Deleting, inserting and reordering a tenth of the columns of a 10,000-sample by 1,000-variable
// table, beside an Eigen column gather that builds the same result.
namespace {

constexpr ULONG kRows = 10000;
constexpr ULONG kCols = 1000;
constexpr ULONG kEvery = 10;  // one column in ten is touched

void fill(Matrix& m) {
  uint32_t seed = 12345;
  for (ULONG c = 0; c < m.GetCols(); ++c) {
    MatrixColumn col = m.Column(c);
    for (ULONG r = 0; r < kRows; ++r) {
      seed = seed * 1664525u + 1013904223u;
      // The fixed seed gives each table the same values. Dropping 8 bits leaves at most 16777215,
      // which a float holds exactly, so the results lie in [0, 1).
      col[r] = static_cast<float>(seed >> 8) / 16777216.0f;
    }
  }
}

CentralData* newTable() {
  CentralData* table = new CentralData;
  table->AddRef();
  DataInfo* info = new DataInfo(kCols, 0, 0, kRows);
  info->AddRef();
  table->CreateData(info);
  info->Release();
  fill(*table->GetMatrix());
  return table;
}

Mapping* mapOf(const std::vector<UINT>& e, bool divisions) {
  Mapping* map = new Mapping(static_cast<UINT>(e.size()), e.data(), 1);
  if (divisions) map->SetDivisions(3, kCols, 0u, 0u);
  map->AddRef();
  return map;
}

std::vector<UINT> deleteMap() {
  std::vector<UINT> e(kCols);
  UINT next = 1;
  // Column 0 is dropped, columns 1 to 9 take positions 1 to 9, column 10 is dropped and column 11
  // takes position 10; 900 columns remain.
  for (ULONG i = 0; i < kCols; ++i) e[i] = i % kEvery == 0 ? kMappingDropped : next++;
  return e;
}

std::vector<UINT> insertMap() {
  std::vector<UINT> e(kCols);
  UINT at = 0;
  // A step of 2 leaves a free position before each tenth column: columns 0 to 9 go to 2 to 11 and
  // column 10 to 13, so positions 1 and 12 are new and the table grows to 1,100.
  for (ULONG i = 0; i < kCols; ++i) e[i] = (at += i % kEvery == 0 ? 2 : 1);
  return e;
}

// Neighbouring pairs of every tenth column change places.
std::vector<UINT> reorderMap() {
  std::vector<UINT> e(kCols);
  for (ULONG i = 0; i < kCols; ++i) e[i] = i + 1;
  // Fifty swaps, at 0, 20, 40 and so on, move 100 columns; the first sends column 0 to position 2
  // and column 1 to position 1.
  for (ULONG i = 0; i + 1 < kCols; i += 2 * kEvery) std::swap(e[i], e[i + 1]);
  return e;
}

template <class Edit>
void runEdit(benchmark::State& state, const std::vector<UINT>& entries, bool divisions, Edit edit) {
  CentralData* table = newTable();
  Matrix master(table->GetMatrix());
  for (auto _ : state) {
    state.PauseTiming();
    table->GetMatrix()->Copy(&master);
    table->SetDefaultVarNames();
    table->SetVarCounts(kCols, 0, 0);
    Mapping* map = mapOf(entries, divisions);
    state.ResumeTiming();
    benchmark::DoNotOptimize(edit(*table, map));
    state.PauseTiming();
    map->Release();
    // A delete or an insert changes the column count, so the table is built anew. A reorder keeps
    // 1,000 columns, and the next round only has to restore values, names and counts.
    if (table->GetNumVars() != kCols) {
      table->Reset();
      table->Release();
      table = newTable();
    }
    state.ResumeTiming();
  }
  table->Release();
}

void BM_DeleteColumns(benchmark::State& state) {
  runEdit(state, deleteMap(), false, [](CentralData& t, Mapping* m) { return t.DeleteColumns(m); });
}

void BM_InsertColumns(benchmark::State& state) {
  runEdit(state, insertMap(), false, [](CentralData& t, Mapping* m) { return t.InsertColumns(m); });
}

void BM_ReorderColumns(benchmark::State& state) {
  runEdit(state, reorderMap(), true, [](CentralData& t, Mapping* m) { return t.ReorderColumns(m); });
}

// The same results by gathering whole columns into a new Eigen matrix.
void gather(benchmark::State& state, const std::vector<long>& source) {
  Eigen::MatrixXf from = Eigen::MatrixXf::Random(kRows, kCols);
  for (auto _ : state) {
    Eigen::MatrixXf to(kRows, static_cast<long>(source.size()));
    for (size_t j = 0; j < source.size(); ++j) {
      if (source[j] < 0) to.col(j).setConstant(kMissingValue);
      else to.col(j) = from.col(source[j]);
    }
    benchmark::DoNotOptimize(to.data());
  }
}

void BM_EigenGatherDelete(benchmark::State& state) {
  std::vector<long> source;
  for (ULONG i = 0; i < kCols; ++i)
    if (i % kEvery) source.push_back(i);
  gather(state, source);
}

void BM_EigenGatherInsert(benchmark::State& state) {
  std::vector<long> source;
  for (ULONG i = 0; i < kCols; ++i) {
    if (i % kEvery == 0) source.push_back(-1);
    source.push_back(i);
  }
  gather(state, source);
}

void BM_EigenGatherReorder(benchmark::State& state) {
  std::vector<long> source;
  // An entry says where a column goes, while gather wants where it comes from. For swapped pairs
  // both lists are the same, so taking off 1 is enough.
  for (UINT e : reorderMap()) source.push_back(static_cast<long>(e) - 1);
  gather(state, source);
}

}  // namespace

BENCHMARK(BM_DeleteColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenGatherDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenGatherInsert)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReorderColumns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EigenGatherReorder)->Unit(benchmark::kMillisecond);
