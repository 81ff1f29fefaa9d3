// A table chart on a real X server: the server shows what the window layer drew, and a click of
// the server's own input selects a column.
#include <gtest/gtest.h>

#include "platform/user/window.h"
#include "qem/table/tests/data_edit_view_fixture.h"
#include "qem/workspace/selection_functions.h"
#include "velmar/containers/data_bitmap.h"
// Last: the X headers' macros would meet our names, and their Font type our class of that name.
#define Font XServerFont
#include <X11/extensions/XTest.h>

#include "platform/user/x11/tests/x11_test_support.h"
#undef Font

namespace {

using x11test::Ours;

class DataEditViewOnX11 : public tabletest::DataEditViewFixture {
 protected:
  void SetUp() override {
    // The server is chosen before the fixture makes any window.
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    DataEditViewFixture::SetUp();
  }
  void TearDown() override {
    if (x11test::Server().Available()) DataEditViewFixture::TearDown();
  }
};

void fakeClick(POINT screen) {
  ::Display* d = Ours();
  XTestFakeMotionEvent(d, DefaultScreen(d), screen.x, screen.y, CurrentTime);
  XTestFakeButtonEvent(d, 1, True, CurrentTime);
  XTestFakeButtonEvent(d, 1, False, CurrentTime);
  XSync(d, False);
  platform::x11::ReadEvents();
}

TEST_F(DataEditViewOnX11, TheServerShowsTheChartAndAClickSelectsAColumn) {
  HWND top = host().GetFrame()->GetHandle();
  SetWindowPos(top, 0, 0, 0, 900, 700, SWP_NOZORDER);
  ShowWindow(top, SW_SHOWNORMAL);
  ASSERT_NE(openChart(), nullptr);
  HWND pane = chart->GetRootPlot()->GetWindowHandle();
  ASSERT_NE(pane, HWND{});
  InvalidateRect(pane, nullptr, FALSE);
  x11test::Settle();
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), x11test::Composed(top)));

  // Column 3's number cell, left of its label.
  const RECT band = grid().ColumnBand();
  POINT cell{grid().ColumnLeft(3) + 4, band.top + 4};
  POINT screen = cell;
  ClientToScreen(pane, &screen);
  fakeClick(screen);
  x11test::Settle();
  EXPECT_TRUE(grid().IsColumnSelected(3));
  DataBitmap* stored = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel("Variable"));
  ASSERT_NE(stored, nullptr);
  EXPECT_TRUE(stored->TestBit(stored->GetBaseIndex() + 2));
  EXPECT_EQ(stored->TotalSet(), 1u);
  // The number cell shows dark grey on the server.
  RECT topRect, paneRect;
  GetWindowRect(top, &topRect);
  GetWindowRect(pane, &paneRect);
  POINT inTop{0, 0};
  ClientToScreen(pane, &inTop);
  x11test::Image shown = x11test::Shown(top);
  EXPECT_EQ(shown.at(inTop.x - topRect.left + cell.x, inTop.y - topRect.top + cell.y), 0x808080u);
}

}  // namespace
