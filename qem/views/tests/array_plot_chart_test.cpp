/*
 * Drives array and matrix plots through the host's windows and compares what they leave behind:
 * rectangles, pixels, cell records and update regions. One fixture opens a registered chart of
 * four cells, injects mouse and key input at screen points and pumps messages, so the view has
 * reacted before the checks run. Printing goes through a printer the fixture lends to the library,
 * with a counter in place of the print dialog. A second fixture works without a chart and draws
 * into memory canvases, with the window minimised and then restored.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "grafon/printing/mv_printer.h"
#include "grafon/windows/mv_window.h"
#include "platform/gdi/printer.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/views/tests/array_plot_fixture.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/mv_canvas.h"
#include "velmar/data/mv_name.h"

namespace arraytest {
namespace {

// A chart of the host over an array of four cells, driven by input injected into its pane.
class ArrayPlotChartTest : public ArrayPlotFixture {
 protected:
  void SetUp() override {
    ArrayPlotFixture::SetUp();
    // A shown host with room for the chart, so input finds it.
    HWND main = host().GetFrame()->GetHandle();
    ShowWindow(main, SW_SHOWNORMAL);
    MoveWindow(main, 0, 0, 1000, 720, TRUE);
    MoveWindow(host().GetClientWindowHandle(), 0, 0, 990, 700, TRUE);
    // Charts print on the page printer (A4 at 96 an inch) through the library's printer.
    platform::SetPagePrinter(platform::PagePrinter{});
    keptPrinter_ = qemLibraryState().printer;
    qemLibraryState().printer = &printer_;
    TPrinter::SetDialogUser(countDialog);
    dialogs = 0;
  }
  // The base class is torn down while the lent printer is still in place. The library holds a bare
  // pointer to printer_, so the earlier printer is put back last, yet before the member is
  // destroyed with the fixture.
  void TearDown() override {
    TPrinter::SetDialogUser(nullptr);
    platform::SetKeyDown(VK_SHIFT, false);
    ArrayPlotFixture::TearDown();
    qemLibraryState().printer = keptPrinter_;
  }
  // The comma operator counts the call and then answers true, so the count rises without a dialog
  // waiting for input.
  static bool countDialog(TPrintData&) { return ++dialogs, true; }
  // Makes a node, sets its display mode and title, and registers it under that title. The
  // reference on the name spans the add call, so n stays alive until Release.
  Datum* registered(ULONG viewID, ULONG viewClass, const char* title, ULONG mode = 4) {
    ViewInfo* settings = nullptr;
    Datum* d = node(viewID, viewClass, kNoHandle, &settings);
    settings->DspModeArrySet(mode);
    static_cast<PlotDescriptor*>(d->GetData())->SetUserChartTitle(title);
    MvName* n = new MvName(title, 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(d, d->GetData(), n), kNoHandle);
    n->Release();
    return d;
  }
  // The root is registered first and the four cells are added to it by handle. Opening it gives a
  // chart handle, and a negative one becomes null for the caller's ASSERT_NE.
  MvChart* open(ULONG mode = 4) {
    Datum* root = registered(3, 1, "Four", mode);
    for (const char* name : {"A", "B", "C", "D"}) root->Add(registered(4, 2, name)->GetHandle(), nullptr);
    INT h = qemOpenPlotDatum(root->GetHandle());
    return h >= 0 ? charts()->GetChart(h) : nullptr;
  }
  static POINT screenOf(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
  }
  // An ASSERT in here leaves only this helper, not the test. Press and release are both injected
  // before pumping, so the pane sees a whole click.
  void click(HWND pane, POINT at, UINT button = MK_LBUTTON) {
    ASSERT_TRUE(platform::InjectMouse(screenOf(pane, at.x, at.y), button, platform::MouseKind::Press));
    ASSERT_TRUE(platform::InjectMouse(screenOf(pane, at.x, at.y), button, platform::MouseKind::Release));
    pump();
  }
  static POINT centre(MvPlot* p) {
    const _IRC& r = p->GetRect();
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  void repaint(HWND pane) {
    InvalidateRect(pane, nullptr, FALSE);
    UpdateWindow(pane);
    pump();
  }
  void doubleClick(HWND pane, POINT at) {
    click(pane, at);
    click(pane, at);
    pump();
  }
  static inline int dialogs = 0;

 private:
  MvPrinter printer_;
  MvPrinter* keptPrinter_ = nullptr;
};

TEST_F(ArrayPlotChartTest, AClickFramesTheCellAndADoubleClickExpandsIt) {
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  MvPlot* root = chart->GetRootPlot();
  auto* a = dynamic_cast<ArrayPlot*>(root->GetViewObjectPtrForThisPlot());
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(root->NumSubPlots(), 4u);
  HWND pane = chart->GetPaneWindow()->GetWindowHandle();
  repaint(pane);
  ASSERT_FALSE(a->IsBusy()) << "drawn, so the input is taken";

  MvPlot* third = root->GetSubPlot(2);
  click(pane, centre(third));
  EXPECT_EQ(a->GetFocusIndex(), 2);
  // The click has already put the focus on index 2; the frame is looked for only after sub-focus
  // is enabled and the pane repainted.
  a->EnableSubFocus();
  repaint(pane);
  // The focus frame is two pixels wide, its inner edge one pixel outside the cell.
  const _IRC c = third->GetRect();
  HDC dc = GetDC(pane);
  const COLORREF red = a->GetHighlightColor();
  EXPECT_EQ(GetPixel(dc, c.left - 1, (c.top + c.bottom) / 2), red);
  EXPECT_EQ(GetPixel(dc, (c.left + c.right) / 2, c.top - 1), red);
  EXPECT_NE(GetPixel(dc, c.left - 4, (c.top + c.bottom) / 2), red) << "the gap between cells stays background";
  ReleaseDC(pane, dc);

  // Two clicks at one place in quick succession: the pane's class takes double clicks. With
  // Shift held they expand nothing.
  MvPlot* second = root->GetSubPlot(1);
  POINT at = centre(second);
  SetFocus(pane);
  // The key stays down until the matching call with false; TearDown lifts it too, in case an
  // assertion ends the test between them.
  ASSERT_TRUE(platform::InjectKey(VK_SHIFT, true));
  doubleClick(pane, at);
  ASSERT_TRUE(platform::InjectKey(VK_SHIFT, false));
  pump();
  EXPECT_EQ(a->GetExpandedIndex(), -1) << "Shift keeps the cells as they are";
  doubleClick(pane, at);
  ASSERT_EQ(a->GetExpandedIndex(), 1) << "a double-click expands the cell under it";
  EXPECT_EQ(second->GetRect().right - second->GetRect().left, a->GetPlotRect().right - a->GetPlotRect().left);
  const std::vector<std::string>& heard = cells[second].verbs;
  EXPECT_NE(std::find(heard.begin(), heard.end(), "Expand"), heard.end());
}

// The array of four laid out 2 x 2 over 640 x 480 prints and previews through its chart. The
// print rectangle is 640 square (480 + 3 x 12 for the title, squared on the tall page) with
// margins of 32; the cells are laid out over (32, 32 + 36, 672, 512 + 36), under the title.
TEST_F(ArrayPlotChartTest, PrintAndPreviewLayTheCellsOutUnderTheTitleThenGiveTheViewItsRectangleBack) {
  MvChart* chart = open(7);
  ASSERT_NE(chart, nullptr);
  qemSetActiveChart(chart);
  MvPlot* root = chart->GetRootPlot();
  auto* a = dynamic_cast<ArrayPlot*>(root->GetViewObjectPtrForThisPlot());
  ASSERT_NE(a, nullptr);
  HWND pane = chart->GetPaneWindow()->GetWindowHandle();
  const _IRC page{32, 68, 672, 548};
  // A cell is 314 by 234: (640 - 4) / 2 - 4 wide and (480 - 4) / 2 - 4 high, which leaves a gap of
  // 4 before, between and after the cells.
  const LONG w = (640 - 4) / 2 - 4, h = (480 - 4) / 2 - 4;
  struct Case {
    const char* verb;
    int dialogs;
  };
  for (const Case& c : {Case{"Print", 1}, Case{"PrintPreview", 0}}) {
    // Both passes start from the same 640 by 480 layout, and UpdateWindow flushes the pending
    // paint, so the update region found at the end comes from the verb.
    a->SetSize(0, 0, 640, 480, 0);
    a->Layout(a->GetPlotRect(), nullptr);
    UpdateWindow(pane);
    std::vector<size_t> sizesBefore;
    for (ULONG k = 0; k < 4; ++k) {
      cells[root->GetSubPlot(k)].printedAt.clear();
      sizesBefore.push_back(cells[root->GetSubPlot(k)].displaySizes.size());
    }
    // Asked to draw while its cell prints, the view draws only when it is not printing.
    testkit::MvCanvas screen(640, 480);
    ViewVerbInfo* onScreen = new ViewVerbInfo;
    onScreen->AddRef();
    onScreen->SetMvDC(&screen.dc);
    int drawsWhilePrinting = -1;
    Cell& first = cells[root->GetSubPlot(0)];
    // Runs while the first cell is printing and sends the view a Draw from inside. It holds
    // references to locals, so it is reset to null once the verb returns.
    first.whilePrinted = [&] {
      const int before = first.draws;
      if (DataType* drawn = a->DoVerb("Draw", onScreen)) drawn->Shake();
      drawsWhilePrinting = first.draws - before;
    };
    dialogs = 0;
    DataType* answer = root->DoVerb(c.verb, nullptr);
    if (answer) answer->Shake();
    first.whilePrinted = nullptr;
    onScreen->Release();
    EXPECT_EQ(dialogs, c.dialogs) << c.verb;
    for (ULONG k = 0; k < 4; ++k) {
      const Cell& cell = cells[root->GetSubPlot(k)];
      ASSERT_FALSE(cell.printedAt.empty()) << c.verb << " " << k;
      // For k = 3 the column and row are both 1: left is 32 + 318 + 4 = 354 and top is 68 + 238 +
      // 4 = 310, so the cell ends at (668, 544), 4 short of the page rectangle.
      const LONG left = page.left + (w + 4) * static_cast<LONG>(k % 2) + 4;
      const LONG top = page.top + (h + 4) * static_cast<LONG>(k / 2) + 4;
      for (const _IRC& r : cell.printedAt)
        EXPECT_TRUE(r.left == left && r.top == top && r.right == left + w && r.bottom == top + h)
            << c.verb << " cell " << k << " at " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
      if (c.dialogs) {
        EXPECT_EQ(cell.displaySizes.size(), sizesBefore[k]) << "no display sizes while printing " << k;
      }
    }
    if (c.dialogs) {
      EXPECT_EQ(drawsWhilePrinting, 0) << "no drawing while printing";
    }
    const _IRC& kept = a->GetPlotRect();
    EXPECT_TRUE(kept.left == 0 && kept.top == 0 && kept.right == 640 && kept.bottom == 480) << c.verb;
    RECT dirty{};
    EXPECT_TRUE(GetUpdateRect(pane, &dirty, FALSE)) << c.verb << ": the view is drawn again";
  }
}

// A minimised window gets the view's icon at (2, 2) and nothing else; the cells are still laid out.
class ArrayPlotIconTest : public ScatterMatrixFixture {
 protected:
  // Restores the frame before the base teardown, so a failed assertion cannot leave it minimised.
  void TearDown() override {
    ShowWindow(host().GetFrame()->GetHandle(), SW_SHOWNORMAL);
    ScatterMatrixFixture::TearDown();
  }
};

TEST_F(ArrayPlotIconTest, AMinimisedWindowShowsOnlyTheIconOfTheKind) {
  HWND window = host().GetFrame()->GetHandle();
  for (const char* icon : {"ARRAY_ICON_REGULAR", "MULTI_ICON_REGULAR"}) {
    testkit::MvCanvas first(640, 480);
    ArrayPlot* a = std::string(icon) == "ARRAY_ICON_REGULAR" ? makeArray(4, 7) : makeMatrix(&first.dc);
    ASSERT_NE(a, nullptr);
    for (ULONG k = 0; k < plot->NumSubPlots(); ++k) cell(k).draws = 0;
    a->SetSize(0, 0, 640, 480, 0);
    HICON picture = a->LoadIcon(icon);
    ASSERT_NE(picture, 0u) << icon;
    // Both canvases start white; iconOnly is the reference picture, and equal pixels mean that
    // nothing visible but the icon was drawn.
    testkit::MvCanvas drawn(300, 300, 0xFFFFFF), iconOnly(300, 300, 0xFFFFFF);
    DrawIcon(iconOnly.hdc(), 2, 2, picture);
    DestroyIcon(picture);
    MvDC on;
    on.Set(window, drawn.hdc(), 0);
    ShowWindow(window, SW_SHOWMINIMIZED);
    ASSERT_TRUE(IsIconic(window));
    a->Draw(&on);
    EXPECT_EQ(drawn.pixels(), iconOnly.pixels()) << icon;
    EXPECT_EQ(cell(0).draws, 0) << icon;
    const _IRC& r = plot->GetSubPlot(0)->GetRect();
    EXPECT_GT(r.right - r.left, 0) << icon << ": laid out all the same";
    ShowWindow(window, SW_SHOWNORMAL);
    a->Draw(&on);
    EXPECT_EQ(cell(0).draws, 1) << icon << ": restored, the cells are drawn";
    // The cell records are keyed by plot pointer, so they go with the plots; a plot of the next
    // kind could get an old address and inherit its counts.
    delete plot;
    plot = nullptr;
    cells.clear();
  }
}

}  // namespace
}  // namespace arraytest
