// The edit bar above a grid in a window of its own, routed as the table view routes them: keys
// typed into the grid start the field, the field commits into the cursor cell, Escape restores,
// Tab moves on, the buttons exist only when there is room and the data may be edited.
#include "qem/table/info_bar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "grafon/windows/mv_window.h"
#include "grafon/windows/window_descriptor.h"
#include "platform/user/edit_control.h"
#include "platform/user/input.h"
#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "platform/user/scroll_bar.h"
#include "platform/user/window.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/table/data_table.h"
#include "qem/table/tests/table_result_fixture.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/view_info.h"
#include "velmar/numerics/matrix.h"
#include "velmar/system/sys_layer.h"

namespace {

// The right and bottom edges are outside, as for Win32 rectangles: with top 0 and bottom 20, y =
// 19 is in and y = 20 is not.
bool inside(const RECT& r, LONG x, LONG y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

// Holds a grid under its edit bar and routes the window's input between them.
class TableWindow : public MvWindow {
 public:
  TableWindow() : MvWindow(nullptr) {}
  void Paint(MvDC& dc) override {
    // Either part may still be absent, because the window is created before the bar and the grid
    // are built.
    if (grid) grid->Paint(dc);
    if (bar) bar->Paint(dc);
  }
  // Testing the grid alone is enough: open() builds the bar before it and TearDown() drops the
  // grid first, so a grid implies a bar. Moves off the bar are not passed to the grid.
  int PointerEvt(MvPointerEvent& e) override {
    if (!grid) return 0;
    bool overBar = inside(bar->GetRect(), e.x, e.y);
    if (e.kind == kPointerLeftDown) {
      pressOnBar = overBar;
      // The comma gives the grid's arm an int value, so both arms of the conditional have a usable
      // type.
      overBar ? bar->Press(e) : (grid->ButtonDown(e), 0);
    } else if (e.kind == kPointerLeftUp) {
      pressOnBar ? bar->Release(e) : (grid->ButtonUp(e), 0);
    } else if (e.kind == kPointerMove && overBar) {
      bar->Move(e);
    }
    return 1;
  }
  // The grid's focus is asked first, then the bar's editing state. When neither holds, the key is
  // dropped but still reported as handled.
  int TextEvt(MvTextEvent& e) override {
    if (!grid) return 0;
    if (grid->HasFocus()) {
      e.kind == kTextKeyDown ? grid->KeyDown(e) : e.kind == kTextKeyUp ? grid->KeyUp(e) : grid->Char(e);
    } else if (bar->IsEditing()) {
      e.kind == kTextKeyDown ? bar->KeyDown(e) : e.kind == kTextKeyUp ? bar->KeyUp(e) : bar->Char(e);
    }
    return 1;
  }
  void ScrollEvt(MvScrollEvent&) override {}
  void Timer(MvDC&) override {}
  void Activated() override {}
  void Deactivated() override {}
  void WindowClosing() override {}

  std::unique_ptr<InfoBar> bar;
  std::unique_ptr<DataTable> grid;
  // Set at each left press and read at the release, so the part that took the press also gets the
  // release, even if the pointer has since crossed the bar's edge.
  bool pressOnBar = false;
};


// Each test calls open() before it uses grid(), bar() or hwnd, since those are empty until then.
class InfoBarTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    // Four columns (2 + 1 + 1) by four rows. The tests rely on cells holding ten times the column
    // plus the row: row 3, column 2 holds 23.
    makeTable(2, 1, 1, 4);
    xcl = makeSet("All", {}, {});
    // An answer left queued by an earlier test would otherwise be given to a box shown here.
    platform::ClearMessageBoxAnswers();
  }
  void TearDown() override {
    // The grid goes first because it was built with pointers to the bar and the plot. The base
    // teardown comes last, as the result must be dropped while the workspace still stands.
    window.grid.reset();
    window.bar.reset();
    if (plot) plot->Release();
    result.Drop();
    ChartFixture::TearDown();
  }
  // The edited flag goes both to the bar and to the view's permission, so the two agree. The
  // default width of 320 leaves room for the buttons, which need 118.
  void open(bool edited, int width = 320) {
    WindowDescriptor d;
    d.Init(0, 0, width, 200, qemLibraryState().application->GetApp(), kMvWndChild);
    window.CreateClassWindow(&d, nullptr);
    hwnd = window.GetWindowHandle();
    ASSERT_TRUE(hwnd);
    RECT r{};
    GetClientRect(hwnd, &r);
    window.bar = std::make_unique<InfoBar>(qemHInstance(), &window, edited);
    // Layout takes its strip off the top of r and moves r.top down, so the grid built from r below
    // starts under the bar.
    window.bar->Layout(r);
    plot = new PlotDescriptor(xcl);
    // This reference is the fixture's own and is given back in TearDown().
    plot->AddRef();
    ViewInfo* view = new ViewInfo(1);
    view->AddRef();
    view->EditPermitted(edited);
    plot->SetViewInfo(view);
    view->Release();
    window.grid = std::make_unique<DataTable>(r.left, r.top, r.right, r.bottom, window.bar.get(), qemHInstance(), plot);
    window.bar->SetTable(window.grid.get());
    grid().SetData(nullptr, nullptr, nullptr, LNT_Variables, LNT_Samples, nullptr, nullptr, true, false);
    MvDC dc;
    dc.Create(hwnd);
    grid().Activate(dc, true);
    grid().SetCursor(&dc, 1, 1);
    dc.Destroy();
    // Pointer input finds only windows shown all the way up.
    for (HWND w = hwnd; w; w = GetParent(w)) {
      // The parents are made larger than the window, so that it is not clipped and clicks can
      // reach it.
      if (w != hwnd) MoveWindow(w, 0, 0, 900, 700, TRUE);
      ShowWindow(w, SW_SHOW);
    }
    UpdateWindow(hwnd);
    pump();
  }
  DataTable& grid() { return *window.grid; }
  InfoBar& bar() { return *window.bar; }
  std::string fieldText() {
    // Large enough for the 120 characters one test puts into the field, plus the zero byte.
    char text[128] = {0};
    GetWindowText(bar().Field()->GetWnd(), text, sizeof text);
    return text;
  }
  // A key going down and coming up, each taken before the next, as a user types.
  void key(int vk, const char* typed = "") {
    platform::InjectKey(vk, true, typed);
    pump();
    platform::InjectKey(vk, false);
    pump();
  }
  void click(POINT p) {
    POINT s = p;
    ClientToScreen(hwnd, &s);
    ASSERT_TRUE(platform::InjectMouse(s, MK_LBUTTON, platform::MouseKind::Press));
    pump();
    ASSERT_TRUE(platform::InjectMouse(s, MK_LBUTTON, platform::MouseKind::Release));
    pump();
  }
  // The middle of the cell in client coordinates; callers convert it to screen coordinates before
  // injecting input.
  POINT cellPoint(ULONG row, ULONG column) const {
    RECT c = window.grid->CellRect(row, column);
    return POINT{(c.left + c.right) / 2, (c.top + c.bottom) / 2};
  }
  void moveTo(ULONG row, ULONG column) {
    MvDC dc;
    dc.Create(hwnd);
    grid().ClearSelection(&dc, false);
    grid().SetCursor(&dc, row, column);
    dc.Destroy();
  }
  // Reads the stored data, not what the grid or field shows, so it tells whether a commit
  // happened. The matrix takes the column first, hence the swap.
  float value(ULONG row, ULONG column) const { return table()->GetMatrix()->Get(column, row); }
  // The cell's pixels inside its border, row by row.
  std::vector<COLORREF> cellPixels(ULONG row, ULONG column) {
    // Pending paints must reach the window before its pixels are read.
    pump();
    RECT c = window.grid->CellRect(row, column);
    HDC dc = GetDC(hwnd);
    std::vector<COLORREF> out;
    for (LONG y = c.top + 2; y < c.bottom - 1; ++y)
      for (LONG x = c.left + 2; x < c.right - 1; ++x) out.push_back(GetPixel(dc, x, y));
    ReleaseDC(hwnd, dc);
    return out;
  }

  TableWindow window;
  HWND hwnd = 0;
  PlotDescriptor* plot = nullptr;
  ULONG xcl = 0;
  tabletest::ResultOnData result;
};

TEST_F(InfoBarTest, DigitsTypedIntoTheGridCommitWithEnter) {
  open(true);
  // By the table's pattern this cell would already hold 12, the number typed below, and the commit
  // could not be told from no change.
  table()->GetMatrix()->Set(1, 2, 99.f);
  moveTo(2, 1);
  EXPECT_EQ(fieldText(), "99.000000") << "the field follows the cursor";
  // The press is injected without key(), so that the state can be checked before the key comes up.
  platform::InjectKey('1', true, "1");
  pump();
  EXPECT_EQ(fieldText(), "1") << "the first digit starts the field";
  EXPECT_TRUE(bar().IsEditing());
  EXPECT_FALSE(grid().HasFocus());
  platform::InjectKey('1', false);
  pump();
  key('2', "2");
  EXPECT_EQ(fieldText(), "12");
  EXPECT_EQ(value(2, 1), 99.f) << "nothing stored before the commit";
  key(VK_RETURN);
  EXPECT_EQ(value(2, 1), 12.f);
  EXPECT_EQ(fieldText(), "12.000000");
  EXPECT_TRUE(grid().HasFocus());
  EXPECT_FALSE(bar().IsEditing());
  EXPECT_EQ(GetFocus(), hwnd);
  int low = 0, high = 0;
  GetScrollRange(hwnd, SB_VERT, &low, &high);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 4) << "the grid's scroll bars are back";
}

TEST_F(InfoBarTest, EscapeRestoresAndTabCommitsAndMovesOn) {
  open(true);
  moveTo(3, 2);
  // Taken before typing, as the picture that Escape has to bring back.
  const std::vector<COLORREF> shown = cellPixels(3, 2);
  key('9', "9");
  EXPECT_EQ(fieldText(), "9");
  EXPECT_NE(cellPixels(3, 2), shown) << "the typed text is echoed in the cell";
  key(VK_ESCAPE);
  EXPECT_EQ(fieldText(), "23.000000");
  EXPECT_EQ(value(3, 2), 23.f);
  EXPECT_EQ(cellPixels(3, 2), shown) << "the cell shows its value again";
  EXPECT_TRUE(grid().HasFocus());

  moveTo(1, 1);
  key('5', "5");
  key(VK_TAB);
  EXPECT_EQ(value(1, 1), 5.f);
  EXPECT_EQ(grid().CursorRow(), 1u);
  EXPECT_EQ(grid().CursorColumn(), 2u);
  EXPECT_EQ(fieldText(), "21.000000");

  // With one decimal the grid's own format would give 22.0. The cursor then moves from row 1 to
  // row 2 of column 2, which makes the field load a new value.
  grid().SetDecimalPlaces(1);
  key(VK_DOWN);
  EXPECT_EQ(fieldText(), "22.000000") << "6 decimals whatever the grid shows";
}

TEST_F(InfoBarTest, AReadOnlyBarHasNoButtonsAndBeepsAtTyping) {
  // At 400 wide there is ample room, so the missing buttons come from the read-only state and not
  // from the width.
  open(false, 400);
  EXPECT_EQ(bar().Parts(), 5u);
  EXPECT_FALSE(bar().HasButtons());
  const RECT f = bar().Field()->GetRect();
  click(POINT{(f.left + f.right) / 2, (f.top + f.bottom) / 2});
  ASSERT_TRUE(bar().IsEditing());
  // Counted after the click, so only the typed key can add to it.
  const ULONG beeps = platform::MessageBeepCalls();
  key('4', "4");
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);
  EXPECT_EQ(fieldText(), "11.000000") << "read-only";
}

TEST_F(InfoBarTest, ButtonsNeedTheirWidth) {
  open(true);
  // The buttons begin at 80 and take 38, so 118 is the first width that holds them and 117 is one
  // short. The loop ends on 118, which leaves them in place for the checks below.
  for (LONG width : {117, 118}) {
    RECT r{10, 5, 10 + width, 100};
    bar().Layout(r);
    EXPECT_EQ(r.top, 5 + InfoBar::kHeight);
    EXPECT_EQ(bar().HasButtons(), width == 118) << width;
  }
  const RECT area = bar().ButtonArea();
  EXPECT_EQ(area.left, 10 + 80);
  EXPECT_EQ(area.right, 10 + 80 + 38);
  const RECT f = bar().Field()->GetRect();
  EXPECT_EQ(f.left, 10 + 118);

  // Laid out across the window again: a click on OK (left + 99, 19 wide) commits, one on
  // Cancel (left + 80) restores.
  RECT whole{};
  GetClientRect(hwnd, &whole);
  bar().Layout(whole);
  const LONG mid = bar().GetRect().top + InfoBar::kHeight / 2;
  moveTo(1, 1);
  key('8', "8");
  // Cancel spans 80 to 98 and OK 99 to 117 from the left edge, so adding 9 hits the middle of
  // each.
  click(POINT{whole.left + 80 + 9, mid});
  EXPECT_EQ(fieldText(), "11.000000");
  EXPECT_EQ(value(1, 1), 11.f);
  key('8', "8");
  click(POINT{whole.left + 99 + 9, mid});
  EXPECT_EQ(value(1, 1), 8.f);
  EXPECT_TRUE(grid().HasFocus());
}

TEST_F(InfoBarTest, ThePositionBoxShowsRowCommaColumn) {
  open(true);
  MvDC dc;
  dc.Create(hwnd);
  // The table has only four columns; column 5 serves purely as a number to draw.
  bar().ShowCell(dc, 3, 5, "", true);
  dc.Destroy();
  // The same text drawn on white at (1, 1) of a box of the same size.
  const RECT box = bar().BoxRect();
  const int w = box.right - box.left, h = box.bottom - box.top;
  HDC screen = GetDC(hwnd);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP bm = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(mem, bm);
  RECT all{0, 0, w, h};
  HBRUSH white = CreateSolidBrush(0xFFFFFF);
  FillRect(mem, &all, white);
  TextOutA(mem, 1, 1, "3,5", 3);
  // The count of differing pixels proves the match, while ink makes sure that two blank white
  // boxes do not pass.
  int differ = 0, ink = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      COLORREF want = GetPixel(mem, x, y), got = GetPixel(screen, box.left + x, box.top + y);
      differ += want != got;
      ink += got != 0xFFFFFF;
    }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(ink, 0);
  // The bitmap has to leave the device context before it can be deleted.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteObject(white);
  DeleteDC(mem);
  ReleaseDC(hwnd, screen);
}

TEST_F(InfoBarTest, TheFieldHoldsAtMost79Characters) {
  open(true);
  EXPECT_EQ(SendMessage(bar().Field()->GetWnd(), EM_GETLIMITTEXT, 0, 0), 79);
  moveTo(1, 1);
  key('7', "7");
  const std::string longer(120, '7');
  // The edit control's limit holds for typed text, not for text set by a call, so all 120
  // characters get in and the bar's own copy must do the cutting.
  SetWindowText(bar().Field()->GetWnd(), longer.c_str());
  key(VK_END);
  EXPECT_LE(std::string(bar().Field()->Text()).size(), 79u) << "the copy keeps its zero byte";
}

TEST_F(InfoBarTest, AnInvalidatingCommitAsksFirst) {
  // The result's server claims to use every range of values, so a change to any cell invalidates
  // it.
  result.Add(xcl);
  open(true);
  moveTo(2, 2);
  key('7', "7");
  // Queued before the key, because the box opens and needs its answer while Enter is being
  // handled.
  platform::QueueMessageBoxAnswer(IDNO);
  key(VK_RETURN);
  EXPECT_EQ(platform::LastMessageBoxRequest().caption, "Please Confirm");
  EXPECT_EQ(value(2, 2), 22.f) << "No keeps the cell";
  EXPECT_TRUE(result.Present()) << "and the result";
  EXPECT_EQ(fieldText(), "22.000000") << "the field cancels";

  key('7', "7");
  platform::QueueMessageBoxAnswer(IDYES);
  // A press on the grid commits; the box it shows starts no drag.
  POINT s = cellPoint(3, 2);
  ClientToScreen(hwnd, &s);
  // Press and release are injected apart, since drag mode and capture must be checked between
  // them. The press lands on row 3, but the value committed belongs to row 2, where the edit
  // began.
  platform::InjectMouse(s, MK_LBUTTON, platform::MouseKind::Press);
  pump();
  EXPECT_EQ(grid().DragMode(), 0u);
  EXPECT_EQ(GetCapture(), HWND(0));
  platform::InjectMouse(s, MK_LBUTTON, platform::MouseKind::Release);
  pump();
  EXPECT_EQ(value(2, 2), 7.f);
  EXPECT_FALSE(result.Present());
}

}  // namespace
