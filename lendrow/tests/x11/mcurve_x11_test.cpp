// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include "lendrow/tests/mcurve_host.h"
#include "platform/kernel/module.h"
#include "platform/user/cursor.h"
#include "platform/user/x11/cursors.h"
#include "platform/user/x11/tests/x11_test_support.h"

namespace lendrow_test {
namespace {

using x11test::Ours;

// Null outside the span from SetUp to TearDown; chartProc then still answers its messages but
// draws and forwards nothing.
IMvViewServer* shown = nullptr;  // the server the host window draws through

Bytes dcOf(HDC hdc) {
  Bytes b;
  b.u32(3);
  b.u32(static_cast<uint32_t>(hdc));
  return b;
}

// The line-plot window of a host: it paints through the server and hands it its mouse messages.
LRESULT chartProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Begin and end run even without a server, because only they validate the update region;
      // otherwise WM_PAINT would keep coming.
      HDC hdc = BeginPaint(hwnd, &ps);
      Bytes dc = dcOf(hdc);
      if (shown) shown->Draw(dc.data());
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      if (shown) {
        // The halves of lParam are signed: a drag that leaves the window at the left gives 0xFFFF,
        // which must become -1 and not 65535.
        Bytes e = eventBlock(message, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)),
                             static_cast<uint32_t>(wParam));
        shown->Process(e.data());
      }
      return 0;
    default: return DefWindowProc(hwnd, message, wParam, lParam);
  }
}

class McurveX11 : public McurveHost {
 protected:
  void SetUp() override {
    // Comes first, so that a skipped test creates nothing and chart stays 0, which TearDown takes
    // as nothing to undo.
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    McurveHost::SetUp();
    ShowWindow(hwnd, SW_HIDE);  // the fixture's own window stays out of the chart's way
    WNDCLASS wc{0, chartProc, 0, 0, 0, "McurveChart"};
    RegisterClass(&wc);
    chart = CreateWindowEx(0, "McurveChart", "chart", WS_VISIBLE, kLeft, kTop, 400, 300, 0, 0, 0, nullptr);
    platform::ClearInjectedCounter();
    // Three columns of 11 equal values, so a plotted column is a flat line and the first test can
    // look for the value 20 at x 5.
    std::vector<std::vector<float>> columns = {std::vector<float>(11, 10), std::vector<float>(11, 20),
                                               std::vector<float>(11, 30)};
    s = make(columns);
    Bytes specs = specsBlock(chart, "T", 1, 11);
    s->SetViewSpecs(specs.data());
    shown = s;
    // The window was created visible while shown was still null, so an earlier paint had nothing
    // to draw; this asks for one through the server.
    InvalidateRect(chart, nullptr, FALSE);
    x11test::Settle();
  }
  void TearDown() override {
    if (!chart) return;
    ReleaseCapture();
    // Cleared before the window goes, so messages sent during its destruction no longer reach the
    // server. The base fixture is taken down last.
    shown = nullptr;
    DestroyWindow(chart);
    x11test::Settle();
    McurveHost::TearDown();
  }
  // Takes chart coordinates; XTest wants positions on the screen, so the window's origin is added:
  // (10, 5) is sent as (50, 35).
  void fakeMove(int x, int y) {
    XTestFakeMotionEvent(Ours(), DefaultScreen(Ours()), kLeft + x, kTop + y, CurrentTime);
    x11test::Settle();
  }
  void fakeButton(bool press) {
    XTestFakeButtonEvent(Ours(), 1, press, CurrentTime);
    x11test::Settle();
  }
  // The same plot drawn into a memory DC of this back end, admitted at once: the counter is put
  // just past the spacing and then left to run on.
  x11test::Image headless() {
    // Same size as the chart window, so the two images can be compared pixel by pixel.
    testkit::Canvas memory(400, 300, 0);
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    platform::InjectPerformanceCounter(now.QuadPart + 1000);
    Bytes dc = dcOf(memory.hdc());
    s->Draw(dc.data());
    platform::ClearInjectedCounter();
    x11test::Image out;
    out.width = 400, out.height = 300;
    // Drops the top byte, which carries no colour, so it cannot make equal pictures differ.
    for (uint32_t p : memory.pixels()) out.pixels.push_back(p & 0xFFFFFF);
    return out;
  }

  static constexpr int kLeft = 40, kTop = 30;
  HWND chart = 0;
  IMvViewServer* s = nullptr;
};

TEST_F(McurveX11, TheChartOnTheServerShowsWhatTheHeadlessBackEndDraws) {
  x11test::Image onScreen = x11test::Shown(chart);
  EXPECT_TRUE(x11test::SameImage(onScreen, x11test::Composed(chart)));
  EXPECT_TRUE(x11test::SameImage(onScreen, headless()));
  EXPECT_EQ(onScreen.at(xPixel(s, 5), yPixel(s, 20)), kGreen);
}

TEST_F(McurveX11, AZoomDragShowsItsBandLeavesNoTraceAndZooms) {
  // The old limits and picture must be taken before the drag: the expected zoom is computed from
  // l, and the band is found by comparing with before.
  RECT p = plotRect(s);
  Limits l = limits(s);
  x11test::Image before = x11test::Shown(chart);
  s->Execute(kCmdZoomTool);
  POINT a{p.left + 40, p.top + 30}, b{p.left + 160, p.top + 110};
  fakeMove(a.x, a.y);
  HCURSOR zoom = LoadCursor(GetModuleHandle(LENDROW_FILE), "#134");
  ASSERT_NE(zoom, HCURSOR{0});
  EXPECT_EQ(platform::x11::DefinedCursor(), platform::x11::XCursorOf(zoom)) << "Lendrow's zoom cursor over the plot";

  fakeButton(true);
  // Stops halfway first, so the band is shown at one size and then at another; remains of either
  // would spoil the final comparison.
  fakeMove((a.x + b.x) / 2, (a.y + b.y) / 2);
  fakeMove(b.x, b.y);
  x11test::Image moving = x11test::Shown(chart);
  int bandX = (a.x + b.x) / 2;
  // Looks at the middle of the band's top and bottom edges. One changed pixel is enough, since the
  // other may happen to match the picture beneath.
  bool band = moving.at(bandX, a.y) != before.at(bandX, a.y) || moving.at(bandX, b.y) != before.at(bandX, b.y);
  EXPECT_TRUE(band) << "the rubber band shows while the pointer moves";

  fakeButton(false);
  x11test::Settle();
  double w = p.right - p.left, h = p.bottom - p.top;
  Limits z = limits(s);
  // Pixel offsets become shares of the old range: in a plot 320 wide with limits 0 to 10, offsets
  // 40 and 160 give 1.25 and 5.
  EXPECT_DOUBLE_EQ(z.x0, (a.x - p.left) / w * (l.x1 - l.x0) + l.x0);
  EXPECT_DOUBLE_EQ(z.x1, (b.x - p.left) / w * (l.x1 - l.x0) + l.x0);
  // Rows grow downwards but values upwards, so the lower corner b gives the low limit: with h 200
  // and limits 0 to 50, offset 110 gives 22.5 and offset 30 gives 42.5.
  EXPECT_DOUBLE_EQ(z.y0, (h - (b.y - p.top)) / h * (l.y1 - l.y0) + l.y0);
  EXPECT_DOUBLE_EQ(z.y1, (h - (a.y - p.top)) / h * (l.y1 - l.y0) + l.y0);
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(chart), headless())) << "no trace of the band";
}

}  // namespace
}  // namespace lendrow_test
