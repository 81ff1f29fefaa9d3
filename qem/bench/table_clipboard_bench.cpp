/*
 * Measures copying table cells to the clipboard as text and pasting them back, each beside a plain
 * loop over the same cells or text. Every benchmark builds its own Grid, a table over repeatable
 * values with all cells selected and a window for clipboard access. The paste benchmarks first
 * copy that selection untimed, so the text they read is the table's own output.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/kernel/global_memory.h"
#include "platform/user/clipboard.h"
#include "platform/user/window.h"
#include "qem/table/data_table.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

// The grid's copy of 1,000 rows by 100 columns as clipboard text beside the same cells formatted
// by snprintf into one buffer, and the paste of that text beside strtof over its cells.
namespace {

constexpr ULONG kRows = 1000;
constexpr ULONG kCols = 100;

LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

struct Grid {
  Grid() : matrix(new Matrix(kCols, kRows)), colNames(new MvNames), rowNames(new MvNames) {
    matrix->AddRef();
    colNames->AddRef();
    rowNames->AddRef();
    uint32_t seed = 12345;
    for (ULONG c = 1; c <= kCols; ++c)
      for (ULONG r = 1; r <= kRows; ++r) {
        seed = seed * 1664525u + 1013904223u;
        // The top 24 bits over 16777.216 give values from 0 to just under 1,000, so a text has one
        // to three digits before the point.
        matrix->Set(c, r, static_cast<float>(seed >> 8) / 16777.216f);
      }
    for (ULONG c = 1; c <= kCols; ++c) colNames->Add(("c" + std::to_string(c)).c_str());
    for (ULONG r = 1; r <= kRows; ++r) rowNames->Add(("r" + std::to_string(r)).c_str());
    WNDCLASS wc{0, plainProc, 0, 0, 0, "ClipboardBenchWindow"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "ClipboardBenchWindow", "", 0, 0, 0, 640, 400, 0, 0, 0, nullptr);
    dc.Set(hwnd, 0, 0);
    table = new DataTable(0, 0, 640, 400, nullptr, 0, nullptr);
    table->SetData(matrix, colNames, rowNames, LNT_Own, LNT_Own, nullptr, nullptr, false, false);
    select(1, 1, kCols, kRows);
  }
  ~Grid() {
    // The table goes first, while the window, matrix and names it was set up with still exist.
    delete table;
    DestroyWindow(hwnd);
    matrix->Release();
    colNames->Release();
    rowNames->Release();
  }
  // Replaces the selection with one block, given by its first and last column and row, counted
  // from 1. The range is handed to the list together with the function that deletes it.
  void select(ULONG c0, ULONG r0, ULONG c1, ULONG r1) {
    table->ClearSelection(nullptr, false);
    table->Ranges()->Add(new TableRange{int32_t(c0), int32_t(r0), int32_t(c1), int32_t(r1), 3},
                         [](void* p) { delete static_cast<TableRange*>(p); });
  }
  // Copies the text out while the memory is locked and the clipboard open; the handle belongs to
  // the clipboard and is not freed here. The result is empty when the clipboard cannot be opened
  // or holds no text.
  std::string clipboardText() const {
    std::string out;
    if (!OpenClipboard(hwnd)) return out;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      out.assign(static_cast<const char*>(GlobalLock(h)));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return out;
  }
  Matrix* matrix;
  MvNames* colNames;
  MvNames* rowNames;
  HWND hwnd = 0;
  MvDC dc;
  DataTable* table = nullptr;
};

void BM_TableCopy(benchmark::State& state) {
  Grid g;
  for (auto _ : state) g.table->Copy(g.dc);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kCols);
}
BENCHMARK(BM_TableCopy)->Unit(benchmark::kMillisecond);

void BM_TableCopyReference(benchmark::State& state) {
  Grid g;
  std::vector<char> buffer;
  for (auto _ : state) {
    // A cell needs at most 3 digits, a point, 6 decimals and a separator, 11 bytes in all, so the
    // texts take about 1.1 MB of these 2.4 MB. After the first round the resize changes nothing.
    buffer.resize(size_t(kRows) * kCols * 24);
    size_t at = 0;
    for (ULONG r = 1; r <= kRows; ++r) {
      for (ULONG c = 1; c <= kCols; ++c) {
        at += size_t(std::snprintf(buffer.data() + at, buffer.size() - at, "%.*f", 6, double(g.matrix->Get(c, r))));
        // snprintf's count leaves out the terminating null, so the separator overwrites it. The
        // last cell's carriage return pairs with the line feed below to end the row.
        buffer[at++] = c < kCols ? '\t' : '\r';
      }
      buffer[at++] = '\n';
    }
    buffer[at] = 0;
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kCols);
}
BENCHMARK(BM_TableCopyReference)->Unit(benchmark::kMillisecond);

void BM_TablePaste(benchmark::State& state) {
  Grid g;
  g.table->Copy(g.dc);
  // Must follow the copy: the clipboard already holds all 1,000 by 100 cells, and with the calls
  // swapped it would hold only one.
  g.select(1, 1, 1, 1);
  for (auto _ : state) g.table->Paste(g.dc);
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kCols);
}
BENCHMARK(BM_TablePaste)->Unit(benchmark::kMillisecond);

void BM_TablePasteReference(benchmark::State& state) {
  Grid g;
  g.table->Copy(g.dc);
  std::string text = g.clipboardText();
  for (auto _ : state) {
    float sum = 0;
    const char* p = text.c_str();
    while (*p) {
      char* end = nullptr;
      // Each field must be a number, because strtof leaves end at p when it can convert nothing,
      // and p would then stop advancing.
      sum += std::strtof(p, &end);
      p = end;
      while (*p == '\t' || *p == '\r' || *p == '\n') ++p;
    }
    // Using the sum keeps the compiler from dropping the parsing.
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kCols);
}
BENCHMARK(BM_TablePasteReference)->Unit(benchmark::kMillisecond);

}  // namespace
