#include <gtest/gtest.h>

#include <algorithm>

#include "grafon/windows/mv_window.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/views/tests/array_plot_fixture.h"
#include "qem/workspace/workspace_functions.h"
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
  }
  Datum* registered(ULONG viewID, ULONG viewClass, const char* title) {
    Datum* d = node(viewID, viewClass);
    static_cast<PlotDescriptor*>(d->GetData())->SetUserChartTitle(title);
    MvName* n = new MvName(title, 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(d, d->GetData(), n), kNoHandle);
    n->Release();
    return d;
  }
  MvChart* open() {
    Datum* root = registered(3, 1, "Four");
    for (const char* name : {"A", "B", "C", "D"}) root->Add(registered(4, 2, name)->GetHandle(), nullptr);
    INT h = qemOpenPlotDatum(root->GetHandle());
    return h >= 0 ? charts()->GetChart(h) : nullptr;
  }
  static POINT screenOf(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
  }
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

  // Two clicks at one place in quick succession: the pane's class takes double clicks.
  MvPlot* second = root->GetSubPlot(1);
  POINT at = centre(second);
  click(pane, at);
  click(pane, at);
  pump();
  ASSERT_EQ(a->GetExpandedIndex(), 1) << "a double-click expands the cell under it";
  EXPECT_EQ(second->GetRect().right - second->GetRect().left, a->GetPlotRect().right - a->GetPlotRect().left);
  const std::vector<std::string>& heard = cells[second].verbs;
  EXPECT_NE(std::find(heard.begin(), heard.end(), "Expand"), heard.end());
}

}  // namespace
}  // namespace arraytest
