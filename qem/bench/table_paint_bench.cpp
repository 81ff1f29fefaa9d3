#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "grafon/printing/mv_printer.h"
#include "platform/gdi/printer.h"
#include "platform/user/input.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/window.h"
#include "qem/library/library_state.h"
#include "qem/table/data_table.h"
#include "qem/table/table_drawing_set.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/matrix.h"

// The data grid painting one window of 1,000 x 800 pixels over tables of 10^3, 10^6 and 10^8
// cells (showing their middle rows), and printing the first and last page of the largest beside
// page 1 of the middle one; beside Cairo drawing the same visible grid alone.
namespace {

constexpr int kWidth = 1000;
constexpr int kHeight = 800;

struct Shape {
  ULONG rows, cols;
};

Shape shapeFor(int64_t cells) {
  if (cells <= 1000) return {50, 20};
  if (cells <= 1000000) return {1000, 1000};
  if (cells <= 100000000) return {100000, 1000};
  return {100000, 2000};
}

// One table per size, kept for every benchmark that shows it; values are written only where
// a window or page shows them (the rest stays 0).
struct Table {
  explicit Table(Shape s) : shape(s), matrix(new Matrix(s.cols, s.rows)) {
    matrix->AddRef();
    for (ULONG c = 1; c <= s.cols; ++c)
      for (ULONG r : {1ul, static_cast<unsigned long>(s.rows / 2), static_cast<unsigned long>(s.rows)})
        for (ULONG k = 0; k < 80 && r + k <= s.rows; ++k) matrix->Set(c, r + k, 0.001f * static_cast<float>(c * 7 + r + k));
  }
  ~Table() { matrix->Release(); }
  Shape shape;
  Matrix* matrix;
};

Table& tableOf(int64_t cells) {
  static std::map<int64_t, std::unique_ptr<Table>> tables;
  Shape s = shapeFor(cells);
  int64_t key = int64_t(s.rows) * s.cols;
  auto& t = tables[key];
  if (!t) {
    tables.clear();  // one large table at a time
    tables[key] = std::make_unique<Table>(s);
    return *tables[key];
  }
  return *t;
}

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

std::unique_ptr<DataTable> gridOver(Table& t, bool middle) {
  auto grid = std::make_unique<DataTable>(0, 0, kWidth, kHeight, nullptr, HINSTANCE(0), nullptr);
  // Without names the grid shows and keeps the default names of the rows and columns it draws.
  grid->SetData(t.matrix, nullptr, nullptr, LNT_Own, LNT_Own, nullptr, nullptr, false, false);
  grid->SetDecimalPlaces(4);
  ULONG first = middle ? t.shape.rows / 2 : 1;
  grid->SetShownCells(1, first, 1, first);
  grid->SetRect(0, 0, kWidth, kHeight);
  return grid;
}

void BM_TablePaint(benchmark::State& state) {
  Table& t = tableOf(state.range(0));
  auto grid = gridOver(t, t.shape.rows > 50);
  Surface s(kWidth, kHeight);
  for (auto _ : state) {
    grid->MakeLineBitmaps(s.mv);
    grid->Paint(s.mv);
    grid->FreeLineBitmaps();
  }
  state.counters["cells shown"] = static_cast<double>((grid->LastVisibleRow() - grid->FirstVisibleRow() + 1) *
                                                      (grid->LastVisibleColumn() - grid->FirstVisibleColumn() + 1));
}
BENCHMARK(BM_TablePaint)->Arg(1000)->Arg(1000000)->Arg(100000000)->Unit(benchmark::kMicrosecond);

// The least any drawing of this window must do: the cells' fills, the dotted lines between them
// and the same "%.4f" texts in the grid's face.
void BM_CairoTableGrid(benchmark::State& state) {
  Table& t = tableOf(1000000);
  auto grid = gridOver(t, true);
  Surface probe(8, 8);
  Font& font = TableDrawing().normalFont;
  font.Use(probe.mv);
  char family[64] = "monospace";
  GetTextFaceA(probe.dc, sizeof family, family);
  font.Return(probe.mv);

  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  cairo_select_font_face(cr, family, CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, 12);
  cairo_set_line_width(cr, 1);
  const double dash[] = {1, 1};
  const RECT area = grid->CellArea();
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
    cairo_paint(cr);
    for (ULONG r = grid->FirstVisibleRow(); r <= grid->LastVisibleRow(); ++r) {
      for (ULONG c = grid->FirstVisibleColumn(); c <= grid->LastVisibleColumn(); ++c) {
        RECT cell = grid->CellRect(r, c);
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_rectangle(cr, cell.left + 2, cell.top + 2, cell.right - cell.left - 3, cell.bottom - cell.top - 3);
        cairo_fill(cr);
        char text[32];
        std::snprintf(text, sizeof text, "%.4f", static_cast<double>(t.matrix->Get(c, r)));
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_save(cr);
        cairo_rectangle(cr, cell.left + 1, cell.top + 1, cell.right - cell.left - 1, cell.bottom - cell.top - 1);
        cairo_clip(cr);
        cairo_move_to(cr, cell.left + 4, cell.top + 3 + 9);
        cairo_show_text(cr, text);
        cairo_restore(cr);
      }
    }
    cairo_set_dash(cr, dash, 2, 0);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (ULONG c = grid->FirstVisibleColumn(); c <= grid->LastVisibleColumn(); ++c) {
      double x = grid->ColumnLeft(c) + grid->ColumnWidth(c) + 0.5;
      cairo_move_to(cr, x, area.top + 1);
      cairo_line_to(cr, x, area.bottom);
    }
    for (ULONG r = grid->FirstVisibleRow(); r <= grid->LastVisibleRow(); ++r) {
      double y = grid->RowTop(r) + grid->RowHeight(r) + 0.5;
      cairo_move_to(cr, area.left + 1, y);
      cairo_line_to(cr, area.right, y);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoTableGrid)->Unit(benchmark::kMicrosecond);

// Page 1 (range 1 = 0) or the last page (1) of a table, on the headless page printer.
void BM_TablePrintPage(benchmark::State& state) {
  Table& t = tableOf(state.range(0));
  auto grid = gridOver(t, false);
  MvPrinter* printer = new MvPrinter;
  printer->AddRef();
  MvPrinter* kept = qemLibraryState().printer;
  qemLibraryState().printer = printer;
  platform::PagePrinter page;
  page.width = 2480;
  page.height = 3508;
  platform::SetPagePrinter(page);
  grid->GetPrintRect();  // the print job starts as the view's does
  ULONG n = state.range(1) ? grid->PageCount() : 1;
  Surface s(grid->PageWidth() + 200, grid->PageHeight() + 200);
  for (auto _ : state) grid->PrintPage(s.mv, n, "Table");
  grid->EndPrint();
  state.counters["page"] = static_cast<double>(n);
  qemLibraryState().printer = kept;
  printer->Release();
  platform::SetPagePrinter(platform::PagePrinter{});
}
BENCHMARK(BM_TablePrintPage)
    ->Args({1000000, 0})
    ->Args({100000000, 0})
    ->Args({100000000, 1})
    ->Unit(benchmark::kMicrosecond);

// The grid in a shown window of 1,000 x 800 client pixels that paints what is invalid, so a
// scroll costs its pixel move and the strip's paint.
DataTable* g_windowGrid = nullptr;

LRESULT gridWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT || !g_windowGrid) return DefWindowProc(hwnd, message, wParam, lParam);
  PAINTSTRUCT ps;
  HDC hdc = BeginPaint(hwnd, &ps);
  MvDC dc;
  dc.Set(hwnd, hdc, 0);
  g_windowGrid->Paint(dc, ps.rcPaint);
  EndPaint(hwnd, &ps);
  return 0;
}

struct GridWindow {
  GridWindow(Table& t, bool middle) : grid(gridOver(t, middle)) {
    WNDCLASS wc{0, gridWindowProc, 0, 0, 0, "TableBenchWindow"};
    RegisterClass(&wc);
    hwnd = CreateWindowEx(0, "TableBenchWindow", "", WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, 0, nullptr);
    g_windowGrid = grid.get();
    mv.Create(hwnd);
    grid->MakeLineBitmaps(mv);
    paintAll();
  }
  ~GridWindow() {
    grid->FreeLineBitmaps();
    mv.Destroy();
    g_windowGrid = nullptr;
    DestroyWindow(hwnd);
  }
  void paintAll() {
    InvalidateRect(hwnd, nullptr, FALSE);
    UpdateWindow(hwnd);
  }
  void scroll(WORD code) {
    MvScrollEvent e;
    e.scrollCode = code;
    e.dc = mv;
    grid->VerticalScroll(e);
    e.dc.Clear();
  }
  std::unique_ptr<DataTable> grid;
  HWND hwnd = 0;
  MvDC mv;
};

// 100 line downs and 10 page downs with the window updated, from row 1 (range 1 = 0) or the
// middle (1); the window goes back to its start row unpainted between rounds.
void BM_TableScroll(benchmark::State& state) {
  Table& t = tableOf(state.range(0));
  GridWindow w(t, state.range(1) != 0);
  ULONG start = w.grid->FirstVisibleRow();
  for (auto _ : state) {
    for (int i = 0; i < 100; ++i) w.scroll(SB_LINEDOWN);
    for (int i = 0; i < 10; ++i) w.scroll(SB_PAGEDOWN);
    w.grid->SetFirstRow(start);
    ValidateRect(w.hwnd, nullptr);
  }
  state.counters["rows"] = static_cast<double>(t.shape.rows);
}
BENCHMARK(BM_TableScroll)
    ->Args({1000000, 0})
    ->Args({1000000, 1})
    ->Args({200000000, 0})
    ->Args({200000000, 1})
    ->Unit(benchmark::kMicrosecond);

// One line down against a full paint of the same window (range 1: 0 line down, 1 full paint).
void BM_TableLineDown(benchmark::State& state) {
  Table& t = tableOf(state.range(0));
  GridWindow w(t, true);
  ULONG start = w.grid->FirstVisibleRow();
  for (auto _ : state) {
    if (state.range(1)) {
      w.paintAll();
      continue;
    }
    w.scroll(SB_LINEDOWN);
    if (w.grid->FirstVisibleRow() > start + 1000) w.grid->SetFirstRow(start);
  }
}
BENCHMARK(BM_TableLineDown)->Args({1000000, 0})->Args({1000000, 1})->Unit(benchmark::kMicrosecond);

// Ctrl+Shift+Down from a row range at row 1 over 100,000 rows: every row selected, the
// all-selected test answered by set-bit counts, and the window brought to the last row.
void BM_TableExtendRows(benchmark::State& state) {
  Table& t = tableOf(100000000);
  GridWindow w(t, false);
  for (auto _ : state) {
    state.PauseTiming();
    w.grid->ClearSelection(nullptr, false);
    w.grid->SetFirstRow(1);
    w.grid->SelectRowHeader(&w.mv, 1);
    ValidateRect(w.hwnd, nullptr);
    platform::SetKeyDown(VK_CONTROL, true);
    platform::SetKeyDown(VK_SHIFT, true);
    MvTextEvent e;
    e.key = VK_DOWN;
    e.dc = w.mv;
    state.ResumeTiming();
    w.grid->KeyDown(e);
    e.dc.Clear();
    platform::SetKeyDown(VK_CONTROL, false);
    platform::SetKeyDown(VK_SHIFT, false);
  }
  state.counters["rows selected"] = static_cast<double>(w.grid->RowSelection()->TotalSet());
}
BENCHMARK(BM_TableExtendRows)->Unit(benchmark::kMicrosecond);

// A full paint of the middle of 100,000 rows with 10,000 ranges (range 1) away from the window
// beside none: row ranges (range 0 = 2) or one-cell blocks (3).
void BM_TablePaintRanges(benchmark::State& state) {
  Table& t = tableOf(100000000);
  auto grid = gridOver(t, true);
  ULONG n = static_cast<ULONG>(state.range(1));
  if (state.range(0) == 2 && n) {
    DataBitmap every(t.shape.rows, false, 1);
    for (ULONG r = 1; r <= 2 * n; r += 2) every.SetBit(r, true);
    grid->RowSelection()->Copy(&every);
    grid->RowRangesFromBitmap(&every);
  }
  for (ULONG k = 1; state.range(0) == 3 && k <= n; ++k) grid->SetCursor(nullptr, 2 * k, 1 + k % 5);
  grid->SetShownCells(1, t.shape.rows / 2, 1, t.shape.rows / 2);
  grid->SetRect(0, 0, kWidth, kHeight);
  Surface s(kWidth, kHeight);
  grid->MakeLineBitmaps(s.mv);
  for (auto _ : state) grid->Paint(s.mv);
  grid->FreeLineBitmaps();
  state.counters["ranges"] = static_cast<double>(grid->Ranges()->GetNodeCount());
}
BENCHMARK(BM_TablePaintRanges)
    ->Args({2, 0})
    ->Args({2, 10000})
    ->Args({3, 10000})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
