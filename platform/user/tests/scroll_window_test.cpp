/*
 * Checks scrolling by reading back pixels that were set beforehand. The fixture gives each row a
 * colour of its own, so a row's colour after a scroll tells where it came from. The tests then
 * compare the uncovered strip, as an update box or as a returned region, and the positions of
 * child windows.
 */
#include "platform/user/scroll_window.h"

#include <gtest/gtest.h>

namespace {

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    BeginPaint(hwnd, &ps);
    EndPaint(hwnd, &ps);  // leaves the pixels as they are
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Red rises and green falls with y, so no two of the 100 rows share a colour.
COLORREF rowColour(int y) { return RGB(static_cast<BYTE>(y), static_cast<BYTE>(255 - y), 7); }

// A 60 x 100 window whose row y has its own colour.
class ScrollWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, plainProc, 0, 0, 0, "ScrollWindowTestClass"};
    RegisterClass(&wc);
    w = CreateWindowEx(0, "ScrollWindowTestClass", "", WS_VISIBLE, 0, 0, 60, 100, 0, 0, 0, nullptr);
    HDC dc = GetDC(w);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 60; ++x) SetPixel(dc, x, y, rowColour(y));
    ReleaseDC(w, dc);
    // Drawing does not validate a window, so the box left from creation is cleared here; otherwise
    // it would hide the strip a scroll uncovers.
    ValidateRect(w, nullptr);
  }
  void TearDown() override { DestroyWindow(w); }
  COLORREF at(int x, int y) {
    HDC dc = GetDC(w);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(w, dc);
    return c;
  }
  HWND w = 0;
};

TEST_F(ScrollWindowTest, RowsMoveUpAndOnlyTheUncoveredStripIsInvalid) {
  ASSERT_TRUE(ScrollWindow(w, 0, -18, nullptr, nullptr));
  // Of 100 rows, 100 - 18 = 82 still have a source row to take from; rows 82 to 99 are the
  // uncovered strip.
  for (int y = 0; y < 82; ++y) EXPECT_EQ(at(30, y), rowColour(y + 18)) << y;
  RECT update;
  ASSERT_TRUE(GetUpdateRect(w, &update, FALSE));
  EXPECT_EQ(update.left, 0);
  EXPECT_EQ(update.top, 82);
  EXPECT_EQ(update.right, 60);
  EXPECT_EQ(update.bottom, 100);
}

TEST_F(ScrollWindowTest, ScrollDcKeepsToTheClipAndReturnsTheStrip) {
  HDC dc = GetDC(w);
  // Rows 28 to 99 move to 10 to 81, all within the clip, so the strip again starts at 82 although
  // the first ten rows stay put.
  RECT clip{0, 10, 60, 100}, strip{};
  // Made empty for ScrollDC to fill; it stays the test's own and is deleted below.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  ASSERT_TRUE(ScrollDC(dc, 0, -18, nullptr, &clip, region, &strip));
  ReleaseDC(w, dc);
  EXPECT_EQ(at(30, 5), rowColour(5));     // outside the clip: untouched
  EXPECT_EQ(at(30, 10), rowColour(28));   // the first row inside takes the one 18 below
  EXPECT_EQ(strip.top, 82);
  EXPECT_EQ(strip.bottom, 100);
  EXPECT_EQ(strip.right, 60);
  RECT box;
  GetRgnBox(region, &box);
  EXPECT_EQ(box.top, 82);
  DeleteObject(region);
  EXPECT_FALSE(GetUpdateRect(w, &box, FALSE));  // a DC scroll invalidates nothing
}

TEST_F(ScrollWindowTest, ChildrenMoveWithTheWholeClientOnly) {
  HWND child = CreateWindowEx(0, "ScrollWindowTestClass", "", WS_CHILD | WS_VISIBLE, 5, 40, 10, 10, w, 0, 0, nullptr);
  RECT r;
  // The child goes from 40 to 40 - 18 = 22.
  ScrollWindowEx(w, 0, -18, nullptr, nullptr, 0, &r, SW_SCROLLCHILDREN);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.top, 22);
  RECT part{0, 0, 60, 20};
  // A scroll limited to a rectangle leaves children where they are; had it moved this one, its top
  // would be 17.
  ScrollWindow(w, 0, -5, &part, nullptr);
  GetWindowRect(child, &r);
  EXPECT_EQ(r.top, 22);
  EXPECT_EQ(ScrollWindowEx(0, 0, 1, nullptr, nullptr, 0, nullptr, 0), ERROR);
}

}  // namespace
