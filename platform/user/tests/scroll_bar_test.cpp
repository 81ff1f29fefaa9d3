/*
 * Tests scroll bars, both those in a window's own border strip and the stand-alone control. Each
 * test shows or creates a bar, sets its range and position, injects mouse events at the centres of
 * its parts, and compares the scroll requests that barProc has recorded. The window never answers
 * a request by moving the bar, so a position changes only where a test sets it or where a new
 * range or page limits it.
 */
#include "platform/user/scroll_bar.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/sys_color.h"
#include "platform/user/window.h"

namespace {

struct Seen {
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};
// The vector is never freed, so barProc can still push into it while static objects are being
// destroyed at exit.
std::vector<Seen>* seen = new std::vector<Seen>;

LRESULT barProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_SIZE || message == WM_VSCROLL || message == WM_HSCROLL)
    seen->push_back(Seen{message, wParam, lParam});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

void drain() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// Parts are relative to the window, while InjectMouse takes screen points. The fixture's window
// has no frame, so its client origin is also its corner and the conversion holds for bars outside
// the client area too.
POINT centre(HWND hwnd, const RECT& r) {
  POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ClientToScreen(hwnd, &p);
  return p;
}

// Each event is dispatched before the next one is injected, so a drag has to keep its state
// between messages; a press that waited for its release inside the handler would never return.
void mouse(POINT p, platform::MouseKind kind) {
  platform::InjectMouse(p, MK_LBUTTON, kind);
  drain();
}

// The request is in the low word of wParam. Recorded WM_SIZE messages are passed over, so showing
// a bar does not disturb the list.
std::vector<WORD> codes() {
  std::vector<WORD> out;
  for (const Seen& s : *seen)
    if (s.message == WM_VSCROLL || s.message == WM_HSCROLL) out.push_back(LOWORD(s.wParam));
  return out;
}

class ScrollBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, barProc, 0, 0, 0, "ScrollBarTestClass"};
    RegisterClass(&wc);
    w = CreateWindowEx(0, "ScrollBarTestClass", "", WS_VISIBLE, 40, 30, 200, 100, 0, 0, 0, nullptr);
    // Messages from creation are drained and dropped, so the counts in the tests start at zero.
    drain();
    seen->clear();
  }
  void TearDown() override { DestroyWindow(w); }
  platform::ScrollBarParts parts(int bar = SB_VERT) {
    platform::ScrollBarParts p{};
    // EXPECT and not ASSERT, because a fatal assertion cannot return from a function that has a
    // result.
    EXPECT_TRUE(platform::GetScrollBarParts(w, bar, &p));
    return p;
  }
  HWND w = 0;
};

TEST_F(ScrollBarTest, ShowingABarShrinksTheClientAndSendsWmSize) {
  ASSERT_TRUE(ShowScrollBar(w, SB_VERT, TRUE));
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].message, WM_SIZE);
  // The bar takes 16 of the 200 columns, which leaves 184.
  EXPECT_EQ((*seen)[0].lParam, MAKELPARAM(184, 100));
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 184);
  ShowScrollBar(w, SB_VERT, TRUE);  // no change, no message
  EXPECT_EQ(seen->size(), 1u);
  // The bar is drawn in the strip: the arrow's face and the track's colour.
  HDC dc = GetWindowDC(w);
  platform::ScrollBarParts p = parts();
  // At position 0 the thumb is at the top of the track, so row 50 shows the bare track.
  EXPECT_EQ(GetPixel(dc, p.bar.left + 8, 50), GetSysColor(COLOR_SCROLLBAR));
  EXPECT_EQ(GetPixel(dc, p.moreArrow.right - 1, p.moreArrow.bottom - 1), GetSysColor(COLOR_3DDKSHADOW));
  EXPECT_EQ(GetPixel(dc, p.thumb.left + 1, p.thumb.top + 1), GetSysColor(COLOR_3DHILIGHT));
  ReleaseDC(w, dc);
  ShowScrollBar(w, SB_VERT, FALSE);
  EXPECT_EQ(seen->back().lParam, MAKELPARAM(200, 100));
}

TEST_F(ScrollBarTest, AFrameChangeAfterAStyleChangeResizesTheClient) {
  SetWindowLong(w, GWL_STYLE, GetWindowLong(w, GWL_STYLE) | static_cast<LONG>(WS_HSCROLL));
  EXPECT_TRUE(seen->empty());
  // The style bit alone changes nothing on the screen; SWP_FRAMECHANGED makes the window work out
  // its client area again, 100 - 16 = 84 rows high. The other flags cause the zero position and
  // size to be ignored.
  SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
  ASSERT_EQ(seen->size(), 1u);
  EXPECT_EQ((*seen)[0].lParam, MAKELPARAM(200, 84));
}

TEST_F(ScrollBarTest, RangeAndPositionAreKeptWithinThePage) {
  ShowScrollBar(w, SB_VERT, TRUE);
  int min = -1, max = -1;
  GetScrollRange(w, SB_VERT, &min, &max);
  EXPECT_EQ(min, 0);
  EXPECT_EQ(max, 100);
  SetScrollRange(w, SB_VERT, 0, 50, TRUE);
  // The result is the previous position, 0, while the requested 80 is cut to the range's end, 50.
  EXPECT_EQ(SetScrollPos(w, SB_VERT, 80, TRUE), 0);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 50);
  // SIF_PAGE alone leaves the range as it was, but a page of 11 lowers the highest position, and
  // the call returns the position after that cut.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_PAGE, 0, 0, 11, 0, 0};
  EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), 40);  // 50 - 11 + 1
  SCROLLINFO got{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &got));
  EXPECT_EQ(got.nMax, 50);
  EXPECT_EQ(got.nPage, 11u);
  EXPECT_EQ(got.nPos, 40);
  EXPECT_FALSE(SetScrollRange(w, SB_CTL, 0, 1, FALSE));  // a window has no control bar
  EXPECT_FALSE(ShowScrollBar(0, SB_VERT, TRUE));
}

TEST_F(ScrollBarTest, AnArrowClickSendsOneLineRequestThenEndScroll) {
  ShowScrollBar(w, SB_VERT, TRUE);
  POINT down = centre(w, parts().moreArrow);
  seen->clear();
  mouse(down, platform::MouseKind::Press);
  mouse(down, platform::MouseKind::Release);
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_LINEDOWN, SB_ENDSCROLL}));
  seen->clear();
  // The position is still 0, so the thumb is at the top, and a point 20 below its centre falls on
  // the track between thumb and lower arrow.
  POINT below{down.x, centre(w, parts().thumb).y + 20};
  mouse(below, platform::MouseKind::Press);
  mouse(below, platform::MouseKind::Release);
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_PAGEDOWN, SB_ENDSCROLL}));
  // Only the lower arrow is disabled; a click on it must send nothing, not even SB_ENDSCROLL.
  EnableScrollBar(w, SB_VERT, ESB_DISABLE_RTDN);
  seen->clear();
  mouse(down, platform::MouseKind::Press);
  mouse(down, platform::MouseKind::Release);
  EXPECT_TRUE(codes().empty());
}

TEST_F(ScrollBarTest, ADragTracksPerMoveAndCarriesTheLowWordOfA32BitPosition) {
  ShowScrollBar(w, SB_VERT, TRUE);
  SetScrollRange(w, SB_VERT, 0, 100000, FALSE);
  SetScrollPos(w, SB_VERT, 70000, TRUE);
  POINT thumb = centre(w, parts().thumb);
  seen->clear();
  mouse(thumb, platform::MouseKind::Press);
  mouse(POINT{thumb.x, thumb.y + 6}, platform::MouseKind::Move);
  // Back at the point of the press the bar must report 70000 exactly, not a value rounded to the
  // nearest pixel of track.
  mouse(thumb, platform::MouseKind::Move);
  mouse(thumb, platform::MouseKind::Release);
  EXPECT_EQ(codes(), (std::vector<WORD>{SB_THUMBTRACK, SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}));
  ASSERT_EQ(seen->size(), 4u);
  // The low word of 70000 is 70000 - 65536 = 4464. The comparison works as long as the move adds
  // fewer than 61072, beyond which the low word would wrap.
  EXPECT_GT(HIWORD((*seen)[0].wParam), 70000 & 0xFFFF);  // moved down: further on
  EXPECT_EQ(HIWORD((*seen)[2].wParam), 70000 & 0xFFFF);
  // The message has room for 16 bits only; the whole 70000 has to be fetched through SIF_TRACKPOS.
  SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
  GetScrollInfo(w, SB_VERT, &si);
  EXPECT_EQ(si.nTrackPos, 70000);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 70000);  // the bar leaves its position to the window
}

TEST_F(ScrollBarTest, TheControlNotifiesItsParentWithItsHandle) {
  RegisterScrollBarControlClass();
  HWND bar = CreateWindowEx(0, kScrollBarClassName, "", WS_CHILD | WS_VISIBLE | SBS_HORZ, 10, 10, 120, 16, w, 0, 0, nullptr);
  SetScrollRange(bar, SB_CTL, 0, 10, TRUE);
  platform::ScrollBarParts p{};
  ASSERT_TRUE(platform::GetScrollBarParts(bar, SB_CTL, &p));
  EXPECT_EQ(p.lessArrow.right, 16);
  POINT left = centre(bar, p.lessArrow);
  mouse(left, platform::MouseKind::Press);
  mouse(left, platform::MouseKind::Release);
  // The control's parent is w, so its requests land in barProc. Its handle in lParam tells the
  // parent which bar sent them.
  ASSERT_EQ(seen->size(), 2u);
  EXPECT_EQ((*seen)[0].message, WM_HSCROLL);
  EXPECT_EQ(LOWORD((*seen)[0].wParam), SB_LINELEFT);
  EXPECT_EQ((*seen)[0].lParam, static_cast<LPARAM>(bar));
}

}  // namespace
