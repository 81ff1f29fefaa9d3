/*
 * Checks that a DC leads back to its window and that client points convert to the screen.
 * WindowFromDC compares the bitmap a DC holds with the windows' surfaces, so DCs from GetDC,
 * GetWindowDC and BeginPaint give a window, while a memory DC gives 0. The fixture's parent and
 * child have no frame or caption, so client and window origins coincide.
 */
#include "platform/user/window_from_dc.h"

#include <gtest/gtest.h>

#include "platform/user/window.h"

namespace {

class WindowLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, DefWindowProc, 0, 0, 0, "WindowLookupTestClass"};
    RegisterClass(&wc);
    parent = CreateWindowEx(0, "WindowLookupTestClass", "", WS_VISIBLE, 100, 50, 200, 100, 0, 0, 0, nullptr);
    child = CreateWindowEx(0, "WindowLookupTestClass", "", WS_CHILD | WS_VISIBLE, 10, 20, 40, 30, parent, 0, 0,
                           nullptr);
  }
  // The child goes with its parent.
  void TearDown() override { DestroyWindow(parent); }
  HWND parent = 0, child = 0;
};

TEST_F(WindowLookupTest, EveryKindOfWindowDCNamesItsWindowAndAMemoryDCNone) {
  HDC fromGet = GetDC(child), fromWindow = GetWindowDC(parent);
  EXPECT_EQ(WindowFromDC(fromGet), child);
  EXPECT_EQ(WindowFromDC(fromWindow), parent);
  ReleaseDC(child, fromGet);
  ReleaseDC(parent, fromWindow);
  InvalidateRect(child, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC painting = BeginPaint(child, &ps);
  EXPECT_EQ(WindowFromDC(painting), child);
  EndPaint(child, &ps);
  HDC memory = CreateCompatibleDC(0);
  EXPECT_EQ(WindowFromDC(memory), 0u);
  DeleteDC(memory);
  EXPECT_EQ(WindowFromDC(0x7777), 0u);
}

// A view measures text through GetDC while it paints: both DCs draw on the window's surface.
TEST_F(WindowLookupTest, AWindowDCCanBeHadWhileTheWindowPaints) {
  InvalidateRect(child, nullptr, FALSE);
  PAINTSTRUCT ps;
  HDC painting = BeginPaint(child, &ps);
  HDC measuring = GetDC(child);
  ASSERT_NE(measuring, 0u);
  // Written through one DC and read through the other, which works because both hold the same
  // surface rather than copies.
  SetPixel(measuring, 1, 1, 0x0000FF);
  EXPECT_EQ(GetPixel(painting, 1, 1), 0x0000FFu);
  ReleaseDC(child, measuring);
  SetPixel(painting, 2, 1, 0x00FF00);
  EndPaint(child, &ps);
  HDC after = GetDC(child);
  EXPECT_EQ(GetPixel(after, 2, 1), 0x00FF00u);
  ReleaseDC(child, after);
}

TEST_F(WindowLookupTest, ClientPointsMoveByTheWindowsPlaceOnTheScreenThroughItsParents) {
  // Parent, child and point add up: 100 + 10 + 5 = 115 across and 50 + 20 + 6 = 76 down.
  POINT p{5, 6};
  ASSERT_TRUE(ClientToScreen(child, &p));
  EXPECT_EQ(p.x, 115);
  EXPECT_EQ(p.y, 76);
  EXPECT_EQ(WindowFromPoint(p), child) << "the converted point lies over the window";
  POINT q{1, 1};
  EXPECT_FALSE(ClientToScreen(0x7777, &q));
  EXPECT_EQ(q.x, 1) << "a refused conversion leaves the point as it was";
  EXPECT_FALSE(ClientToScreen(child, nullptr));
}

}  // namespace
