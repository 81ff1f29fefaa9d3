// The grid in a window of its own, driven by injected keys and pointer input: the key table,
// pixel scrolling, the selection's repaint, the mouse regions and the paced auto-scroll.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "platform/kernel/local_time.h"
#include "platform/user/input.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/window.h"
#include "qem/library/library_state.h"
#include "qem/table/data_table.h"
#include "qem/table/table_drawing_set.h"
#include "qem/tests/table_fixture.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/containers/list.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

// Found by argument lookup, so they stand beside the range type.
static bool operator==(const TableRange& a, const TableRange& b) {
  // All five fields count, so ranges over the same cells but of different kinds are unequal.
  return a.firstCol == b.firstCol && a.firstRow == b.firstRow && a.lastCol == b.lastCol && a.lastRow == b.lastRow &&
         a.kind == b.kind;
}

// Lets a failed comparison print readable ranges: the header cell of column 3 appears as {3,0,3,0
// k3}.
static std::ostream& operator<<(std::ostream& o, const TableRange& r) {
  return o << "{" << r.firstCol << "," << r.firstRow << "," << r.lastCol << "," << r.lastRow << " k" << r.kind << "}";
}

namespace {

constexpr COLORREF kWhite = 0xFFFFFF;
// A COLORREF holds blue, green and red from the high byte down, so this is blue C0, green 80, red
// 40. It differs from the other two colours, so one pixel tells whether a cell is painted as
// selected.
constexpr COLORREF kPicked = 0xC08040;
constexpr COLORREF kSilver = 0xC0C0C0;
constexpr int kBar = 16;

// What the grid's window saw, for the test to read.
struct GridWindow {
  DataTable* grid = nullptr;
  std::vector<RECT> paints;
  std::vector<ULONG> vscrollTracks;  // the bar's whole track position at each thumb message
  int keysSeen = 0;
  // Stays at -1 until a mouse move returns with no drag active, then keeps the key count of that
  // moment.
  int keysSeenDuringMove = -1;
  std::function<void()> onPaint;
};
// The window procedure is a plain function with no object of its own, so it finds the current
// fixture's record through this pointer.
GridWindow* g_window = nullptr;

LRESULT gridProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  GridWindow* w = g_window;
  // Messages also arrive while the first window is being created, when there is no grid yet, and
  // after TearDown has cleared the pointer. Default handling takes those.
  if (!w || !w->grid) return DefWindowProc(hwnd, message, wParam, lParam);
  DataTable& t = *w->grid;
  // The halves are read as signed 16-bit numbers because a captured pointer can be left of or
  // above the client. A half of 0xFFFF must become -1, not 65535.
  POINT client{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))),
               static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam)))};
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      w->paints.push_back(ps.rcPaint);
      MvDC dc;
      dc.Set(hwnd, hdc, 0);
      t.Paint(dc, ps.rcPaint);
      EndPaint(hwnd, &ps);
      // The hook runs after EndPaint, so a test acting from it sees the grid with the paint
      // finished.
      if (w->onPaint) w->onPaint();
      return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR: {
      ++w->keysSeen;
      MvTextEvent e;
      e.key = static_cast<ULONG>(wParam);
      e.dc.Create(hwnd);
      message == WM_KEYDOWN ? t.KeyDown(e) : message == WM_KEYUP ? t.KeyUp(e) : t.Char(e);
      return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE: {
      // The scroll bars get the pointer first. What they handle must not reach the grid, or a
      // press on a bar would also select cells.
      if (platform::WindowScrollBarMouse(hwnd, message, client)) return 0;
      RECT area{};
      GetClientRect(hwnd, &area);
      // Only a press is confined to the client. Moves and releases outside it go through, because
      // a drag holds the capture and auto-scroll depends on a pointer beyond the edge.
      if (message == WM_LBUTTONDOWN && !PtInRect(&area, client)) return 0;
      MvPointerEvent e;
      e.x = client.x;
      e.y = client.y;
      e.dc.Create(hwnd);
      if (message == WM_LBUTTONDOWN) t.ButtonDown(e);
      if (message == WM_LBUTTONUP) t.ButtonUp(e);
      if (message == WM_MOUSEMOVE) {
        t.MouseMove(e);
        // MouseMove may run the whole auto-scroll loop before it returns. A drag mode of 0
        // afterwards means the release was taken inside that loop, so the count shows whether keys
        // were dispatched meanwhile.
        if (w->keysSeenDuringMove < 0 && t.DragMode() == 0) w->keysSeenDuringMove = w->keysSeen;
      }
      return 0;
    }
    case WM_VSCROLL:
    case WM_HSCROLL: {
      MvScrollEvent e;
      e.scrollCode = LOWORD(wParam);
      e.thumbPosition = HIWORD(wParam);
      e.dc.Create(hwnd);
      // The message carries only the low 16 bits of the position, so the full one is asked from
      // the bar and recorded for comparison with the row the grid chose.
      if (message == WM_VSCROLL && (e.scrollCode == SB_THUMBTRACK || e.scrollCode == SB_THUMBPOSITION)) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(hwnd, SB_VERT, &si);
        w->vscrollTracks.push_back(static_cast<ULONG>(si.nTrackPos));
      }
      message == WM_VSCROLL ? t.VerticalScroll(e) : t.HorizontalScroll(e);
      return 0;
    }
    default: break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs until the queue is empty, which includes pending paints. BeginPaint marks the area as
// valid; without that the paint message would keep coming back and the loop would not end.
// TranslateMessage supplies the WM_CHAR messages.
void pump() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

// A table of its own: cols x rows, names "c1".., "r1"...
struct OwnTable {
  // One reference is taken on each object here and given back in the destructor, so the data stays
  // alive for as long as this table does.
  OwnTable(ULONG cols, ULONG rows) : matrix(new Matrix(cols, rows)), colNames(new MvNames), rowNames(new MvNames) {
    matrix->AddRef();
    colNames->AddRef();
    rowNames->AddRef();
    for (ULONG c = 1; c <= cols; ++c) colNames->Add(("c" + std::to_string(c)).c_str());
    // Names stop at row 1000, which spares the table of 100000 rows the work of making them. Later
    // rows have no name.
    for (ULONG r = 1; r <= rows && r <= 1000; ++r) rowNames->Add(("r" + std::to_string(r)).c_str());
  }
  ~OwnTable() {
    matrix->Release();
    colNames->Release();
    rowNames->Release();
  }
  Matrix* matrix;
  MvNames* colNames;
  MvNames* rowNames;
};

// The flags follow the key code as Shift, then Ctrl: {VK_TAB, false, true} is Ctrl+Tab.
struct Key {
  int vk;
  bool shift = false, ctrl = false;
};

// The grid of a 410 x 182 client: corner 88 wide and 36 high, cells from (90, 38), 8 rows of 18
// and 5 columns of 64 in view.
class GridInputTest : public qemtest::TableFixture {
 protected:
  // The size fits whole cells exactly: 90 + 5 * 64 = 410 across and 38 + 8 * 18 = 182 down. The
  // row and column numbers expected in the tests rest on this.
  static constexpr int kW = 410, kH = 182;
  void SetUp() override {
    TableFixture::SetUp();
    TableDrawingSet& s = TableDrawing();
    // The colours and the selection manager are shared state, so the present ones are kept for
    // TearDown to put back.
    colours_ = {s.normalColour, s.selectedColour, s.excludedColour};
    s.SetColours(kWhite, kPicked, kSilver);
    keptSelections_ = qemLibraryState().selections;
    selections_ = new SelectionSetManager;
    selections_->AddRef();
    qemLibraryState().selections = selections_;
    g_window = &window_;
  }
  void TearDown() override {
    // The scripted source reads a script that lives in a test's body, so it must not stay
    // installed after that test.
    platform::SetTickSource(nullptr);
    // A modifier left down by a test that ended early would change the meaning of the next test's
    // clicks.
    for (int k : {VK_SHIFT, VK_CONTROL}) platform::SetKeyDown(k, false);
    if (hwnd_) {
      // The line bitmaps are freed and the window destroyed while the grid still exists, since
      // messages sent during destruction can still reach it through the window procedure.
      if (grid_) grid_->FreeLineBitmaps();
      DestroyWindow(hwnd_);
    }
    grid_.reset();
    g_window = nullptr;
    qemLibraryState().selections = keptSelections_;
    selections_->Release();
    TableDrawingSet& s = TableDrawing();
    s.SetColours(colours_[0], colours_[1], colours_[2]);
    TableFixture::TearDown();
  }
  // The grid over a table of its own, in a shown window with both bars, painted once.
  DataTable& open(ULONG cols, ULONG rows) {
    table_.reset(new OwnTable(cols, rows));
    WNDCLASS wc{0, gridProc, 0, 0, 0, "GridInputTestClass"};
    // The class stays registered after the first call. Later attempts fail and change nothing, so
    // the result is not looked at.
    RegisterClass(&wc);
    // The window is larger than the wanted client by one bar in each direction. The two checks
    // below confirm that exactly kW by kH is left.
    hwnd_ = CreateWindowEx(0, "GridInputTestClass", "", WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 20, 10, kW + kBar,
                           kH + kBar, 0, 0, 0, nullptr);
    RECT c{};
    GetClientRect(hwnd_, &c);
    EXPECT_EQ(c.right, kW);
    EXPECT_EQ(c.bottom, kH);
    grid_.reset(new DataTable(0, 0, kW, kH, nullptr, 0, nullptr));
    grid_->SetData(table_->matrix, table_->colNames, table_->rowNames, LNT_Own, LNT_Own, nullptr, nullptr, false,
                   false);
    window_.grid = grid_.get();
    MvDC dc;
    dc.Create(hwnd_);
    grid_->MakeLineBitmaps(dc);
    grid_->Activate(dc, true);
    dc.Destroy();
    // Injected keys go to the window with the focus, so it must be set before a test types.
    SetFocus(hwnd_);
    InvalidateRect(hwnd_, nullptr, FALSE);
    UpdateWindow(hwnd_);
    pump();
    // The opening paint is dropped from the record, so a test finds only the paints its own
    // actions caused.
    window_.paints.clear();
    return *grid_;
  }
  // Injection works in screen coordinates while the tests think in client ones, and the window
  // does not stand at the screen's origin.
  POINT screen(int x, int y) const {
    POINT p{x, y};
    ClientToScreen(hwnd_, &p);
    return p;
  }
  void mouse(int x, int y, platform::MouseKind kind) {
    // Press and release carry the left button flag and a move carries none, even in the middle of
    // a drag.
    ASSERT_TRUE(platform::InjectMouse(screen(x, y), kind == platform::MouseKind::Move ? 0 : MK_LBUTTON, kind));
    pump();
  }
  // The modifiers go down before the press and come up after the release. mouse() pumps after each
  // step, so the grid handles both messages while they are held.
  void click(int x, int y, bool ctrl = false, bool shift = false) {
    if (ctrl) platform::InjectKey(VK_CONTROL, true);
    if (shift) platform::InjectKey(VK_SHIFT, true);
    mouse(x, y, platform::MouseKind::Press);
    mouse(x, y, platform::MouseKind::Release);
    if (shift) platform::InjectKey(VK_SHIFT, false);
    if (ctrl) platform::InjectKey(VK_CONTROL, false);
    pump();
  }
  // Unlike a click, the whole chord is queued before anything is dispatched. The handler therefore
  // has to see the modifier as it stood at the key's place in the queue, not as it stands after
  // the last injection.
  void press(const Key& k) {
    if (k.ctrl) platform::InjectKey(VK_CONTROL, true);
    if (k.shift) platform::InjectKey(VK_SHIFT, true);
    platform::InjectKey(k.vk, true);
    platform::InjectKey(k.vk, false);
    if (k.shift) platform::InjectKey(VK_SHIFT, false);
    if (k.ctrl) platform::InjectKey(VK_CONTROL, false);
    pump();
  }
  // Cell and header positions from the grid's geometry.
  POINT cellAt(ULONG row, ULONG col) const {
    RECT r = grid_->CellRect(row, col);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // The column band has two lines, the number above and the name one row height below. An offset
  // of 8 falls in the number line.
  POINT columnNumber(ULONG col) const { return POINT{cellAt(1, col).x, grid_->ColumnBand().top + 8}; }
  POINT rowNumber(ULONG row) const { return POINT{grid_->RowBand().left + 10, cellAt(row, 1).y}; }
  // The number part of the row band is 24 wide with row 99 last in view and 32 with row 100, so 10
  // falls on the number and 50 on the name.
  POINT rowName(ULONG row) const { return POINT{grid_->RowBand().left + 50, cellAt(row, 1).y}; }
  void clickAt(POINT p, bool ctrl = false, bool shift = false) { click(p.x, p.y, ctrl, shift); }
  // A pixel of a cell's background away from its text and border.
  COLORREF cellPixel(ULONG row, ULONG col) {
    RECT r = grid_->CellRect(row, col);
    HDC dc = GetDC(hwnd_);
    COLORREF c = GetPixel(dc, r.right - 3, r.bottom - 3);
    ReleaseDC(hwnd_, dc);
    return c;
  }
  COLORREF pixel(int x, int y) {
    HDC dc = GetDC(hwnd_);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd_, dc);
    return c;
  }
  // Copies the ranges out in list order. The copies stay comparable after the grid changes or
  // deletes its own.
  std::vector<TableRange> ranges() const {
    std::vector<TableRange> out;
    for (ListNode* n = grid_->Ranges()->FirstListNode(); n; n = n->NxtNode())
      out.push_back(*static_cast<TableRange*>(n->Content()));
    return out;
  }
  std::vector<ULONG> selectedColumns() const {
    std::vector<ULONG> out;
    for (ULONG c = 1; c <= grid_->Columns(); ++c)
      if (grid_->IsColumnSelected(c)) out.push_back(c);
    return out;
  }
  std::vector<ULONG> selectedRows() const {
    std::vector<ULONG> out;
    for (ULONG r = 1; r <= grid_->Rows(); ++r)
      if (grid_->IsRowSelected(r)) out.push_back(r);
    return out;
  }
  // Gives the numbers of the set bits, counted from 1. A set that does not exist, or is not a
  // bitmap, gives an empty list just as a cleared one does.
  static std::vector<ULONG> stored(const char* name) {
    std::vector<ULONG> out;
    auto* bits = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name));
    for (ULONG i = 1; bits && i <= bits->NumBits(); ++i)
      if (bits->TestBit(i)) out.push_back(i);
    return out;
  }
  // Takes a reference that is held until the fixture's destructor. That runs after TearDown, so
  // the name outlives the grid that was given it.
  MvName* name(const char* text) {
    names_.emplace_back(new MvName(text, 0));
    names_.back()->AddRef();
    return names_.back();
  }
  ~GridInputTest() override {
    for (MvName* n : names_) n->Release();
  }

  GridWindow window_;
  std::unique_ptr<OwnTable> table_;
  std::unique_ptr<DataTable> grid_;
  HWND hwnd_ = 0;
  std::vector<ULONG> colours_;
  std::vector<MvName*> names_;
  SelectionSetManager* keptSelections_ = nullptr;
  SelectionSetManager* selections_ = nullptr;
};

enum Place { kCell, kColumnNumber, kRowNumber, kRowName };
// A header click uses only one of the two positions; the other is written as 0 and not read.
struct Click {
  Place place;
  ULONG row, col;
  bool ctrl = false, shift = false;
};

// Holds the clicks that set the scene, the keys, and then the expected cursor, ranges and first
// visible row and column. Row 0 or column 0 means the header.
struct KeyCase {
  const char* what;
  std::vector<Click> clicks;
  std::vector<Key> keys;
  ULONG cursorRow, cursorCol;
  // The kinds are 1 for whole columns, 2 for whole rows and 3 for a block of cells. The whole
  // table, kind 4, does not occur in these cases.
  std::vector<TableRange> ranges;
  ULONG firstRow, firstCol;
};

TEST_F(GridInputTest, TheKeyTableOverTenRowsAndEightColumns) {
  // Page Down brings the last row in view, 8, to the top. Three Downs from row 8 reach 11, one
  // past the last row, and the view becomes 4 to 11. In the block of rows 2-3 and columns 1-2,
  // written as row, column, Tab goes (2, 1), (2, 2), (3, 1), (3, 2). Enter at the foot of column 1
  // goes on at the top of column 2.
  const std::vector<KeyCase> cases = {
      {"Up from row 1 reaches the header", {{kCell, 1, 3}}, {{VK_UP}}, 0, 3, {{3, 0, 3, 0, 3}}, 1, 1},
      {"Up in column 0 stays", {{kRowName, 1, 0}}, {{VK_UP}}, 1, 0, {{0, 1, 0, 1, 3}}, 1, 1},
      {"Down past the last row", {{kCell, 8, 2}}, {{VK_DOWN}, {VK_DOWN}, {VK_DOWN}}, 11, 2, {{2, 11, 2, 11, 3}}, 4, 1},
      {"Page Down", {{kCell, 1, 1}}, {{VK_NEXT}}, 8, 1, {{1, 8, 1, 8, 3}}, 8, 1},
      {"Shift+Page Down extends rows", {{kRowNumber, 2, 0}}, {{VK_NEXT, true}}, 2, 1, {{1, 2, 8, 8, 2}}, 8, 1},
      {"Shift+Page Down leaves columns", {{kColumnNumber, 0, 2}}, {{VK_NEXT, true}}, 1, 2, {{2, 1, 2, 10, 1}}, 1, 1},
      {"Ctrl+Tab wraps to the first range",
       {{kCell, 2, 2}, {kCell, 4, 4, true}, {kCell, 6, 1, true}},
       {{VK_TAB, false, true}},
       2,
       2,
       {{2, 2, 2, 2, 3}, {4, 4, 4, 4, 3}, {1, 6, 1, 6, 3}},
       1,
       1},
      {"Enter walks the block by columns",
       {{kCell, 4, 1}, {kCell, 2, 2, false, true}},
       {{VK_RETURN}},
       2,
       2,
       {{1, 2, 2, 4, 3}},
       1,
       1},
      {"Ctrl+Shift+Down makes a block from row 1 its columns",
       {{kCell, 1, 2}, {kCell, 3, 3, false, true}},
       {{VK_DOWN, true, true}},
       1,
       2,
       {{2, 1, 3, 10, 1}},
       1,
       1},
      {"Tab walks a block by rows",
       {{kCell, 2, 1}, {kCell, 3, 2, false, true}},
       {{VK_TAB}, {VK_TAB}, {VK_TAB}},
       3,
       2,
       {{1, 2, 2, 3, 3}},
       1,
       1},
      {"Shift+Tab before a block's start goes to its end",
       {{kCell, 2, 1}, {kCell, 3, 2, false, true}},
       {{VK_TAB, true}},
       3,
       2,
       {{1, 2, 2, 3, 3}},
       1,
       1},
      {"Ctrl+Home", {{kCell, 5, 4}}, {{VK_NEXT}, {VK_HOME, false, true}}, 1, 1, {{1, 1, 1, 1, 3}}, 1, 1},
      {"Shift+Tab from column 1 reaches the row header", {{kCell, 3, 1}}, {{VK_TAB, true}}, 3, 0, {{0, 3, 0, 3, 3}}, 1, 1},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.what);
    DataTable& t = open(8, 10);
    // The expected results hold only for a view of rows 1 to 8 and columns 1 to 5, so a change of
    // geometry stops here and does not show up as a wrong key.
    ASSERT_EQ(t.FirstVisibleRow(), 1u);
    ASSERT_EQ(t.LastVisibleRow(), 8u);
    ASSERT_EQ(t.LastVisibleColumn(), 5u);
    for (const Click& c : k.clicks) {
      POINT p = c.place == kCell            ? cellAt(c.row, c.col)
                : c.place == kColumnNumber ? columnNumber(c.col)
                : c.place == kRowNumber    ? rowNumber(c.row)
                                           : rowName(c.row);
      clickAt(p, c.ctrl, c.shift);
    }
    for (const Key& key : k.keys) press(key);
    EXPECT_EQ(t.CursorRow(), k.cursorRow);
    EXPECT_EQ(t.CursorColumn(), k.cursorCol);
    EXPECT_EQ(ranges(), k.ranges);
    EXPECT_EQ(t.FirstVisibleRow(), k.firstRow);
    EXPECT_EQ(t.FirstVisibleColumn(), k.firstCol);
    // Each case gets a window of its own. Clearing the handle keeps TearDown from destroying the
    // same window again.
    grid_->FreeLineBitmaps();
    DestroyWindow(hwnd_);
    hwnd_ = 0;
  }
}

// After a line down the window shows what a fresh paint of the scrolled grid shows, and only
// the strip the moved pixels left was painted.
TEST_F(GridInputTest, ALineDownMovesThePixelsAndPaintsOnlyTheUncoveredStrip) {
  DataTable& t = open(8, 30);
  HDC dc = GetDC(hwnd_);
  // The picture is kept row by row, so pixel (x, y) is at y * kW + x.
  std::vector<COLORREF> before(kW * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) before[y * kW + x] = GetPixel(dc, x, y);
  platform::ScrollBarParts bar{};
  ASSERT_TRUE(platform::GetScrollBarParts(hwnd_, SB_VERT, &bar));
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  // The bar's parts are relative to the window's corner, so adding the window's screen position
  // gives the point to inject.
  POINT arrow{outer.left + (bar.moreArrow.left + bar.moreArrow.right) / 2,
              outer.top + (bar.moreArrow.top + bar.moreArrow.bottom) / 2};
  platform::InjectMouse(arrow, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(arrow, MK_LBUTTON, platform::MouseKind::Release);
  pump();
  ASSERT_EQ(t.FirstVisibleRow(), 2u);
  ASSERT_FALSE(window_.paints.empty());
  // With a row height of 18 the uncovered strip starts at 182 - 1 - 18 = 163. A paint that begins
  // higher would mean the grid redrew cells it could have moved.
  for (const RECT& p : window_.paints) {
    EXPECT_GE(p.top, kH - 1 - 18) << "only the strip the scroll uncovered is painted";
    EXPECT_LE(p.bottom, kH);
  }
  // The moving part: the row band and the visible columns, below the cell area's top line.
  int moved = 0;
  // A pixel now at y must be the one that stood at y + 18. Here y runs from 39 to 162, so 124
  // lines of 409 pixels are compared and all of them must match.
  for (int y = 39; y + 18 < kH - 1; ++y)
    for (int x = 0; x < kW - 1; ++x) moved += before[(y + 18) * kW + x] == GetPixel(dc, x, y);
  EXPECT_EQ(moved, (kH - 1 - 18 - 39) * (kW - 1)) << "every pixel moved up exactly 18";
  // The whole window against a fresh paint of the scrolled grid, where that paint draws.
  testkit::MvCanvas fresh(kW, kH, 0x00FF00);
  t.MakeLineBitmaps(fresh.dc);
  t.Paint(fresh.dc);
  int differ = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      differ += fresh.at(x, y) != 0x00FF00 && fresh.at(x, y) != GetPixel(dc, x, y);
  EXPECT_EQ(differ, 0);
  ReleaseDC(hwnd_, dc);

  window_.paints.clear();
  // The events go straight to the grid, not through the window. The first moves from row 2 to row
  // 1, and the second finds nothing above.
  MvScrollEvent up;
  up.scrollCode = SB_LINEUP;
  up.dc.Create(hwnd_);
  t.VerticalScroll(up);
  t.VerticalScroll(up);
  EXPECT_EQ(t.FirstVisibleRow(), 1u) << "a line up at row 1 changes nothing more";
}

TEST_F(GridInputTest, TheRowNumberColumnWidensWhenRowOneHundredComesIntoView) {
  DataTable& t = open(8, 200);
  MvDC dc;
  dc.Create(hwnd_);
  // With row 92 at the top, eight rows end at 99, the last number of two digits. One line down
  // brings in 100 and the column grows from 24 to 32.
  t.ScrollRowsTo(dc, 92);
  ASSERT_EQ(t.LastVisibleRow(), 99u);
  EXPECT_EQ(t.RowNumberWidth(), 24);
  window_.paints.clear();
  MvScrollEvent down;
  down.scrollCode = SB_LINEDOWN;
  down.dc.Create(hwnd_);
  t.VerticalScroll(down);
  EXPECT_EQ(t.LastVisibleRow(), 100u);
  EXPECT_EQ(t.RowNumberWidth(), 32);
  ASSERT_FALSE(window_.paints.empty());
  // A wider number column shifts the cells to the right, so moving pixels up is not enough. The
  // last paint has to cover the entire client.
  RECT whole = window_.paints.back();
  EXPECT_EQ(whole.left, 0);
  EXPECT_EQ(whole.top, 0);
  EXPECT_EQ(whole.right, kW);
  EXPECT_EQ(whole.bottom, kH);
  dc.Destroy();
}

// The message holds the thumb's low 16 bits only; the grid reads the bar's whole position.
TEST_F(GridInputTest, TheThumbReachesRowsAboveSixtyFiveThousand) {
  DataTable& t = open(2, 100000);
  platform::ScrollBarParts bar{};
  ASSERT_TRUE(platform::GetScrollBarParts(hwnd_, SB_VERT, &bar));
  RECT outer{};
  GetWindowRect(hwnd_, &outer);
  int x = outer.left + (bar.thumb.left + bar.thumb.right) / 2;
  int y0 = outer.top + (bar.thumb.top + bar.thumb.bottom) / 2;
  // The thumb's track is what lies between the two arrow buttons. Seven tenths of it over 100000
  // rows lands near row 70000, beyond what 16 bits hold; 70000 would arrive as 4464.
  int track = bar.moreArrow.top - bar.lessArrow.bottom;
  platform::InjectMouse(POINT{x, y0}, MK_LBUTTON, platform::MouseKind::Press);
  pump();
  platform::InjectMouse(POINT{x, y0 + track * 7 / 10}, 0, platform::MouseKind::Move);
  pump();
  ASSERT_FALSE(window_.vscrollTracks.empty());
  // The position the bar itself reported during the drag is the reference, so the test does not
  // depend on the rounding of the thumb's pixels.
  ULONG track70 = window_.vscrollTracks.back();
  EXPECT_GT(track70, 65535u);
  EXPECT_EQ(t.FirstVisibleRow(), track70);
  platform::InjectMouse(POINT{x, y0 + track * 7 / 10}, MK_LBUTTON, platform::MouseKind::Release);
  pump();
  EXPECT_EQ(t.FirstVisibleRow(), track70);

}

TEST_F(GridInputTest, ShiftArrowsGrowAndShrinkAColumnRangeAndRepaintWhatLeft) {
  DataTable& t = open(8, 10);
  // Column 3 is the fixed end. Two steps right move the other end to 5, and three left take it
  // through 4 and 3 to 2, across the fixed end, which leaves 2 and 3.
  clickAt(columnNumber(3));
  press({VK_RIGHT, true});
  press({VK_RIGHT, true});
  EXPECT_EQ(selectedColumns(), (std::vector<ULONG>{3, 4, 5}));
  for (ULONG c : {3u, 4u, 5u}) EXPECT_EQ(cellPixel(4, c), kPicked) << c;
  press({VK_LEFT, true});
  press({VK_LEFT, true});
  press({VK_LEFT, true});
  EXPECT_EQ(selectedColumns(), (std::vector<ULONG>{2, 3}));
  EXPECT_EQ(ranges(), (std::vector<TableRange>{{2, 1, 3, 10, 1}}));
  for (ULONG c : {2u, 3u}) EXPECT_EQ(cellPixel(4, c), kPicked) << c;
  // The columns that left the range have to be painted again, though no scroll or other paint
  // touches them.
  for (ULONG c : {4u, 5u}) EXPECT_EQ(cellPixel(4, c), kWhite) << c;
  // The header of the column left selected, and no separator between two selected headers.
  int between = t.ColumnLeft(3), nameY = t.ColumnBand().top + DataTable::kRowHeight + 4;
  EXPECT_NE(pixel(between, nameY), COLORREF{0}) << "no grid line between two selected headers";
  EXPECT_EQ(pixel(t.ColumnLeft(4), nameY), COLORREF{0}) << "the range's right edge keeps its line";
  MvDC dc;
  dc.Create(hwnd_);
  // The fixed end is still column 3, so an end at column 1 gives 1 to 3.
  t.ExtendColumns(&dc, 0);
  EXPECT_EQ(selectedColumns(), (std::vector<ULONG>{1, 2, 3})) << "an end of 0 is column 1";
  dc.Destroy();
}

TEST_F(GridInputTest, RangesRebuiltFromTheSetsAndFromAnArrivingBitmap) {
  DataTable& t = open(3, 7);
  DataBitmap* rows = new DataBitmap(7, false, 1);
  rows->AddRef();
  // Neighbouring bits join into one range: 2 and 3 become rows 2 to 3, and 7 stands alone. Both
  // ways of building give the same ranges but differ in the cursor, which goes to the first range
  // at row 2 here and to the last at row 7 from the bitmap.
  for (ULONG r : {2u, 3u, 7u}) rows->SetBit(r, true);
  qemSSMUnmarshalledSelSet("Rows", rows);
  // The second argument tells which set is named: 0 for the rows, and 1 for the columns as in the
  // column test below.
  ASSERT_TRUE(t.SetSelectionName(name("Rows"), 0));
  t.RebuildRanges();
  EXPECT_EQ(ranges(), (std::vector<TableRange>{{1, 2, 3, 3, 2}, {1, 7, 3, 7, 2}}));
  EXPECT_EQ(t.CursorRow(), 2u);
  EXPECT_EQ(t.CursorColumn(), 1u);
  t.ClearSelection(nullptr, false);
  EXPECT_TRUE(t.RowRangesFromBitmap(rows));
  EXPECT_EQ(ranges(), (std::vector<TableRange>{{1, 2, 3, 3, 2}, {1, 7, 3, 7, 2}}));
  EXPECT_EQ(t.CursorRow(), 7u);
  EXPECT_EQ(t.CursorColumn(), 1u);
  rows->ClearAll();
  t.ClearSelection(nullptr, false);
  t.RebuildRanges();
  rows->Release();
  EXPECT_EQ(ranges(), (std::vector<TableRange>{{1, 1, 1, 1, 3}})) << "no set bits: the cursor's own cell";
}

TEST_F(GridInputTest, EveryRowAndColumnSelectedOneByOneIsTheWholeTable) {
  DataTable& t = open(4, 3);
  MvDC dc;
  dc.Create(hwnd_);
  // The first row starts the selection and the others are added to it. With three rows and three
  // of four columns the table is not yet complete; column 4 completes it.
  t.SelectRowHeader(&dc, 1);
  for (ULONG r = 2; r <= 3; ++r) t.SelectRow(&dc, r);
  for (ULONG c = 1; c <= 3; ++c) t.SelectColumn(&dc, c);
  EXPECT_FALSE(t.IsAllSelected());
  t.SelectColumn(&dc, 4);
  EXPECT_TRUE(t.IsAllSelected());
  ASSERT_NE(t.CurrentRange(), nullptr);
  // The range of the whole table starts at 0, 0, so it takes in the headers, and has kind 4.
  EXPECT_EQ(*t.CurrentRange(), (TableRange{0, 0, 4, 3, 4}));
  t.DeselectRow(&dc, 2);
  EXPECT_FALSE(t.IsAllSelected());
  dc.Destroy();
}

TEST_F(GridInputTest, AColumnDeselectedOutOfViewPaintsUnselectedWhenItComesBack) {
  DataTable& t = open(12, 10);
  clickAt(columnNumber(2));
  ASSERT_EQ(cellPixel(5, 2), kPicked);
  MvDC dc;
  dc.Create(hwnd_);
  // Column 2 is scrolled out of view before it is deselected, so nothing on screen can be
  // repainted at that moment. Coming back, it must be drawn from the current selection, header
  // included.
  t.ScrollColumnsTo(dc, 6);
  t.DeselectColumn(&dc, 2);
  EXPECT_FALSE(t.IsColumnSelected(2));
  t.ScrollColumnsTo(dc, 1);
  pump();
  EXPECT_EQ(cellPixel(5, 2), kWhite);
  EXPECT_NE(pixel(cellAt(1, 2).x + 20, t.ColumnBand().top + DataTable::kRowHeight + 4), kPicked);
  dc.Destroy();
}

TEST_F(GridInputTest, DraggingOverColumnNumbersAndBackLeavesTheSpanUnderThePointer) {
  DataTable& t = open(8, 10);
  POINT from = columnNumber(2), far = columnNumber(5), back = columnNumber(4);
  mouse(from.x, from.y, platform::MouseKind::Press);
  // The press starts the drag and takes the capture, which lets the grid follow a pointer that
  // leaves the window. The release must undo both.
  EXPECT_EQ(t.DragMode(), 1u);
  EXPECT_EQ(GetCapture(), hwnd_);
  mouse(far.x, far.y, platform::MouseKind::Move);
  EXPECT_EQ(selectedColumns(), (std::vector<ULONG>{2, 3, 4, 5}));
  // Going back from column 5 to 4 must drop column 5 and repaint it. A drag that only added
  // columns would leave it selected.
  mouse(back.x, back.y, platform::MouseKind::Move);
  mouse(back.x, back.y, platform::MouseKind::Release);
  EXPECT_EQ(selectedColumns(), (std::vector<ULONG>{2, 3, 4}));
  EXPECT_EQ(ranges(), (std::vector<TableRange>{{2, 1, 4, 10, 1}}));
  EXPECT_EQ(cellPixel(3, 5), kWhite);
  EXPECT_EQ(t.DragMode(), 0u);
  EXPECT_EQ(GetCapture(), HWND{0});
}

TEST_F(GridInputTest, APlainCellClickClearsTheColumnsAtOnceAndTheStoredSetAtRelease) {
  DataTable& t = open(8, 10);
  ASSERT_TRUE(t.SetSelectionName(name("Cols"), 1));
  clickAt(columnNumber(2));
  EXPECT_EQ(stored("Cols"), (std::vector<ULONG>{2}));
  POINT cell = cellAt(3, 4);
  // Press and release are sent apart here because the grid answers them differently: the highlight
  // changes at the press, the stored set at the release.
  mouse(cell.x, cell.y, platform::MouseKind::Press);
  EXPECT_EQ(cellPixel(5, 2), kWhite) << "the highlight goes with the press";
  EXPECT_EQ(stored("Cols"), (std::vector<ULONG>{2})) << "the set waits for the release";
  mouse(cell.x, cell.y, platform::MouseKind::Release);
  EXPECT_TRUE(stored("Cols").empty());
}

TEST_F(GridInputTest, CtrlClicksOnRowNumbersAddAndRemoveExactlyThatRow) {
  DataTable& t = open(8, 10);
  ASSERT_TRUE(t.SetSelectionName(name("Rows"), 0));
  clickAt(rowNumber(3));
  // Five steps with Shift stretch the range from row 3 to row 8, one range that the Ctrl click
  // must then split.
  press({VK_DOWN, true});
  press({VK_DOWN, true});
  press({VK_DOWN, true});
  press({VK_DOWN, true});
  press({VK_DOWN, true});
  ASSERT_EQ(selectedRows(), (std::vector<ULONG>{3, 4, 5, 6, 7, 8}));
  clickAt(rowNumber(5), true);
  EXPECT_EQ(selectedRows(), (std::vector<ULONG>{3, 4, 6, 7, 8}));
  EXPECT_EQ(ranges(), (std::vector<TableRange>{{1, 3, 8, 4, 2}, {1, 6, 8, 8, 2}}));
  // Adding the new selection to the old set would leave row 5 in it, so the removal has to
  // overwrite the set.
  EXPECT_EQ(stored("Rows"), (std::vector<ULONG>{3, 4, 6, 7, 8})) << "the row removed replaces, no merge";
  EXPECT_EQ(cellPixel(5, 2), kWhite);
  clickAt(rowNumber(1), true);
  EXPECT_EQ(stored("Rows"), (std::vector<ULONG>{1, 3, 4, 6, 7, 8})) << "an unselected row is added";
}

TEST_F(GridInputTest, TheCornerButtonSelectsTheTableAndTheCornerBesideItNothing) {
  DataTable& t = open(8, 10);
  RECT corner = t.Corner();
  // The button covers only part of the corner. This point near the upper left misses it, and the
  // one near the lower right hits it.
  click(corner.left + 10, corner.top + 5);
  EXPECT_FALSE(t.IsAllSelected());
  EXPECT_TRUE(selectedColumns().empty());
  click(corner.right - 20, corner.bottom - 8);
  EXPECT_TRUE(t.IsAllSelected());
  EXPECT_EQ(selectedColumns().size(), 8u);
  EXPECT_EQ(selectedRows().size(), 10u);
  EXPECT_EQ(cellPixel(4, 3), kPicked);
  clickAt(cellAt(2, 2));
  EXPECT_FALSE(t.IsAllSelected());
  EXPECT_EQ(cellPixel(4, 3), kWhite);
}

TEST_F(GridInputTest, APressThatShowedABoxStartsNoDragAndNoCapture) {
  DataTable& t = open(8, 10);
  // Sets the flag that a message box was shown, without showing one. The next press must use the
  // flag up and begin no drag, and the press after that must work as usual.
  t.SetBoxShown(true);
  POINT p = columnNumber(2);
  mouse(p.x, p.y, platform::MouseKind::Press);
  EXPECT_EQ(t.DragMode(), 0u);
  EXPECT_EQ(GetCapture(), HWND{0});
  mouse(p.x, p.y, platform::MouseKind::Release);
  mouse(p.x, p.y, platform::MouseKind::Press);
  EXPECT_EQ(t.DragMode(), 1u) << "the flag lasts one press";
  mouse(p.x, p.y, platform::MouseKind::Release);
}

// The tick source steps by `step` per reading. A user lets go, with a key typed first, once the
// grid shows the wanted first column (seen when it paints) or after so many readings.
struct TickScript {
  DWORD now = 0, step = 0;
  int readings = 0, releaseAfter = 0;
  // A value of 0 here or in releaseAfter switches off that way of letting go, since columns and
  // readings count from 1.
  ULONG releaseAtFirst = 0;
  POINT releasePoint{0, 0};
  bool released = false;
  std::vector<std::pair<DWORD, ULONG>> log;  // tick read, first visible column then
};
// The tick source is a plain function, so it finds the running script here.
TickScript* g_ticks = nullptr;

void letGo(TickScript& s) {
  if (s.released) return;
  // Paints and tick readings can both get here repeatedly, and the button must be released only
  // once.
  s.released = true;
  // The key goes into the queue ahead of the release. The scroll loop has to find the release
  // without dispatching the key, which the test proves from the key counts.
  platform::InjectKey('A', true);
  platform::InjectMouse(s.releasePoint, MK_LBUTTON, platform::MouseKind::Release);
}

DWORD scriptedTicks() {
  TickScript& s = *g_ticks;
  s.now += s.step;
  // The column is logged as it stands when the clock is read, before the grid acts on that
  // reading. A scroll caused by it shows in the next entry.
  s.log.emplace_back(s.now, g_window->grid->FirstVisibleColumn());
  if (++s.readings == s.releaseAfter) letGo(s);
  return s.now;
}

TEST_F(GridInputTest, AutoScrollTurnsOncePerIntervalStopsAtTheLastColumnAndEndsAtTheRelease) {
  struct Case {
    ULONG columns;
    DWORD step;
    ULONG releaseAtFirst;
    int releaseAfter;
    ULONG firstAfter;
  };
  // The first two cases let go when a given column has come to the front, with ticks of 10 and 50.
  // The third has 7 columns and runs on for 40 readings, so the scroll must stop by itself at
  // column 7.
  const Case cases[] = {{20, 10, 4, 0, 4}, {20, 50, 6, 0, 6}, {7, 50, 0, 40, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.columns * 100 + k.step);
    DataTable& t = open(k.columns, 10);
    window_.keysSeen = 0;
    window_.keysSeenDuringMove = -1;
    TickScript script;
    script.step = k.step;
    script.releaseAfter = k.releaseAfter;
    script.releaseAtFirst = k.releaseAtFirst;
    // The point is 4 pixels beyond the right edge, level with the header band, so the drag stays
    // on the columns while it asks for scrolling.
    script.releasePoint = screen(kW + 4, 20);
    g_ticks = &script;
    window_.onPaint = [&] {
      if (k.releaseAtFirst && t.FirstVisibleColumn() == k.releaseAtFirst) letGo(script);
    };
    POINT from = columnNumber(2);
    mouse(from.x, from.y, platform::MouseKind::Press);
    // The script starts after the press and ends after the move. The scroll loop runs inside that
    // one move, and the call returns when the release has ended it.
    platform::SetTickSource(scriptedTicks);
    mouse(kW + 4, 20, platform::MouseKind::Move);
    platform::SetTickSource(nullptr);
    window_.onPaint = nullptr;
    EXPECT_EQ(t.FirstVisibleColumn(), k.firstAfter);
    EXPECT_EQ(t.DragMode(), 0u);
    EXPECT_EQ(window_.keysSeenDuringMove, 0) << "the key waited until the loop ended";
    EXPECT_GE(window_.keysSeen, 1);
    std::vector<ULONG> expected;
    // The selection runs from the pressed column 2 to the last one in view: first column 4 with
    // five in view gives 2 to 8. The cap matters in the third case, where the view starting at
    // column 7 extends past the table.
    for (ULONG c = 2; c <= std::min(t.LastVisibleColumn(), k.columns); ++c) expected.push_back(c);
    EXPECT_EQ(selectedColumns(), expected);
    // A turn follows the reading before the first column changed: one column, 50 ticks apart.
    std::vector<DWORD> turns;
    // Two entries with different columns enclose one turn, and its time is that of the earlier
    // reading. With steps of 10 at least five readings must pass between turns, and with steps of
    // 50 one is enough.
    for (size_t i = 1; i < script.log.size(); ++i)
      if (script.log[i].second != script.log[i - 1].second) {
        EXPECT_EQ(script.log[i].second, script.log[i - 1].second + 1);
        turns.push_back(script.log[i - 1].first);
      }
    for (size_t i = 1; i < turns.size(); ++i) EXPECT_GE(turns[i] - turns[i - 1], 50u);
    // The script pressed the key but did not lift it, so it is lifted here before the next case.
    platform::InjectKey('A', false);
    pump();
    g_ticks = nullptr;
    grid_->FreeLineBitmaps();
    DestroyWindow(hwnd_);
    hwnd_ = 0;
  }
}

}  // namespace
