#include <benchmark/benchmark.h>

#include <memory>

#include "qem/library/library_state.h"
#include "qem/table/data_edit_view.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/data_info.h"
#include "velmar/numerics/matrix.h"

// The table view drawing one window of 1,000 x 800 pixels (the edit bar and the grid below it)
// over main tables of 10^3 (40 x 25) and 10^8 (100,000 x 1,000) cells, showing their middle rows; beside the view's grid
// painting the same window alone, as a user would measure the grid.
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

struct Shape {
  ULONG rows, cols;
};

// The small table about fills the window, so both sizes draw about as many cells.
Shape shapeFor(int64_t cells) { return cells <= 1000 ? Shape{40, 25} : Shape{100000, 1000}; }

struct Surface {
  Surface(int w, int h) : dc(CreateCompatibleDC(0)), bitmap(CreateCompatibleBitmap(dc, w, h)) {
    old = SelectObject(dc, bitmap);
    mv.Set(0, dc, 0);
  }
  ~Surface() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
  MvDC mv;
};

// A main table of that shape and a table view over it, made once per size; one at a time.
struct Chart {
  explicit Chart(Shape s) : surface(kWidth, kHeight) {
    LibraryState& state = qemLibraryState();
    state.centralData = new CentralData;
    state.centralData->AddRef();
    DataInfo* info = new DataInfo(s.cols, 0, 0, s.rows);
    info->AddRef();
    state.centralData->CreateData(info);
    info->Release();
    // Values where the window shows them; the rest stays 0.
    const ULONG first = s.rows > 50 ? s.rows / 2 : 1;
    Matrix* m = state.centralData->GetMatrix();
    for (ULONG c = 1; c <= s.cols; ++c)
      for (ULONG k = 0; k < 60 && first + k <= s.rows; ++k) m->Set(c, first + k, 0.001f * float(c * 7 + k));
    view = std::make_unique<DataEditView>(nullptr);
    view->SetSize(0, 0, kWidth, kHeight, 0);
    auto* record = new ViewVerbInfo;
    record->AddRef();
    record->SetMvDC(&surface.mv);
    view->InitPlot(record);
    record->Release();
    DataTable* grid = view->GetTable();
    grid->SetShownCells(1, first, 1, first);
    view->SetSize(0, 0, kWidth, kHeight, 0);
    grid->MakeLineBitmaps(surface.mv);
    // The widths the view sets at every drawing, in place for the grid measured alone too.
    view->Draw(&surface.mv);
  }
  ~Chart() {
    view.reset();
    LibraryState& state = qemLibraryState();
    state.centralData->Release();
    state.centralData = nullptr;
  }
  Surface surface;
  std::unique_ptr<DataEditView> view;
};

Chart& chartOf(int64_t cells) {
  static std::unique_ptr<Chart> chart;
  static int64_t shown = -1;
  if (shown != cells) {
    chart.reset();
    chart = std::make_unique<Chart>(shapeFor(cells));
    shown = cells;
  }
  return *chart;
}

void BM_TableViewDraw(benchmark::State& state) {
  Chart& c = chartOf(state.range(0));
  for (auto _ : state) c.view->Draw(&c.surface.mv);
  DataTable* g = c.view->GetTable();
  state.counters["cells shown"] = static_cast<double>((g->LastVisibleRow() - g->FirstVisibleRow() + 1) *
                                                      (g->LastVisibleColumn() - g->FirstVisibleColumn() + 1));
  state.counters["column width"] = g->ColumnWidth(1);
}

void BM_TableViewGridPaint(benchmark::State& state) {
  Chart& c = chartOf(state.range(0));
  for (auto _ : state) c.view->GetTable()->Paint(c.surface.mv);
}
// Each size's pair runs together, so the large table is made once.
BENCHMARK(BM_TableViewDraw)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableViewGridPaint)->Arg(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableViewDraw)->Arg(100000000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TableViewGridPaint)->Arg(100000000)->Unit(benchmark::kMicrosecond);

}  // namespace
