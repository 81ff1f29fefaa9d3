/*
 * Exercises the window layer from creation to destruction: message order, painting, focus,
 * capture, show states, placement and coordinates, with short checks of the clipboard, scripted
 * message boxes and injected keys. The recording procedure appends each message to the shared seen
 * list before handling it, so an outer message stands before those it causes. Tests clear seen
 * just before the action they measure. Windows are not destroyed by the fixture, so the tests do
 * it themselves.
 */
#include "platform/user/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/last_error.h"
#include "platform/user/clipboard.h"
#include "platform/user/message_box.h"

namespace {

std::vector<UINT>* seen = new std::vector<UINT>;

LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  seen->push_back(message);
  if (message == WM_PAINT) {
    // Fills just the invalid rectangle with red, so a red pixel proves that it was painted. The
    // brush stays the procedure's to delete.
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, &ps.rcPaint, red);
    DeleteObject(red);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, recordingProc, 0, 0, 0, "WindowTestClass"};
    RegisterClass(&wc);
    seen->clear();
  }
  // Without WS_VISIBLE the window stays hidden, yet UpdateWindow still paints it, as that checks
  // the update rectangle and not visibility. With no parent, (10, 20) is a screen position.
  HWND make(HWND parent = 0) {
    return CreateWindowEx(0, "WindowTestClass", "t", WS_CHILD, 10, 20, 40, 30, parent, 0, 0, nullptr);
  }
};

TEST_F(WindowTest, CreateAndDestroyReachTheProcedureInOrderChildrenIncluded) {
  size_t before = platform::WindowCount();
  HWND parent = make();
  HWND child = make(parent);
  ASSERT_TRUE(IsWindow(child));
  EXPECT_EQ(GetParent(child), parent);
  RECT r;
  GetWindowRect(child, &r);
  // Both windows sit at (10, 20) in their parent: left is 10 + 10 = 20, and bottom is 20 + 20 plus
  // the height of 30 = 70.
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.bottom, 70);
  seen->clear();
  DestroyWindow(parent);
  // The parent hears WM_DESTROY while its child still exists, then the child gets both its
  // messages, and the parent's WM_NCDESTROY comes last.
  EXPECT_EQ(*seen, (std::vector<UINT>{WM_DESTROY, WM_DESTROY, WM_NCDESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(platform::WindowCount(), before);
  EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 1, 1, 0, 0, 0, nullptr), 0u);
}

TEST_F(WindowTest, PaintCoversOnlyTheInvalidPartAndValidates) {
  HWND w = make();
  UpdateWindow(w);
  EXPECT_TRUE(seen->empty() || seen->back() != WM_PAINT) << "nothing invalid yet";
  RECT part{5, 5, 10, 10};
  // Erasing is off, since BeginPaint would otherwise send WM_ERASEBKGND and WM_PAINT would no
  // longer be the last message.
  InvalidateRect(w, &part, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(seen->back(), WM_PAINT);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
  // The right and bottom edges are exclusive, so the filled pixels end at (9, 9).
  EXPECT_NE(GetPixel(dc, 10, 10), RGB(255, 0, 0));
  ReleaseDC(w, dc);
  RECT update;
  EXPECT_FALSE(GetUpdateRect(w, &update, FALSE));
  DestroyWindow(w);
}

TEST_F(WindowTest, ResizeSendsSizeAndMoveAndKeepsThePixels) {
  HWND w = make();
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  seen->clear();
  // No repaint is asked for, so the red pixels checked below can only have been carried over.
  MoveWindow(w, 0, 0, 60, 50, FALSE);
  EXPECT_EQ(*seen, (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 60);
  EXPECT_EQ(c.bottom, 50);
  HDC dc = GetDC(w);
  // The last pixel of the old 40 by 30 client area; the changed width makes resize copy into a
  // fresh surface.
  EXPECT_EQ(GetPixel(dc, 39, 29), RGB(255, 0, 0));
  ReleaseDC(w, dc);
  DestroyWindow(w);
}

TEST_F(WindowTest, FocusAndCaptureFollowTheWindowAndEndWithIt) {
  HWND a = make(), b = make();
  SetFocus(a);
  seen->clear();
  EXPECT_EQ(SetFocus(b), a);
  EXPECT_EQ(*seen, (std::vector<UINT>{WM_KILLFOCUS, WM_SETFOCUS}));
  // Gives b the capture on top of the focus, so its destruction has both to clear.
  SetCapture(b);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_EQ(GetCapture(), 0u);
  DestroyWindow(a);
}

TEST_F(WindowTest, MaximisedUntilRestoredMinimisedOrShownNormally) {
  HWND w = make();
  EXPECT_FALSE(IsZoomed(w));
  struct Case {
    int show;
    bool zoomed;
  };
  // From maximised: hiding and plain showing keep it; every other command ends it.
  const Case cases[] = {{SW_HIDE, true}, {SW_SHOW, true}, {SW_RESTORE, false}, {SW_SHOWNORMAL, false},
                        {SW_SHOWMINIMIZED, false}};
  for (const Case& c : cases) {
    // Maximises afresh for each case, so no case depends on the state the previous one left.
    ShowWindow(w, SW_SHOWMAXIMIZED);
    ASSERT_TRUE(IsZoomed(w));
    EXPECT_FALSE(IsIconic(w));
    ShowWindow(w, c.show);
    EXPECT_EQ(IsZoomed(w) != FALSE, c.zoomed) << c.show;
  }
  DestroyWindow(w);
  EXPECT_FALSE(IsZoomed(w));
}

TEST(Clipboard, HoldsBitmapsAndDeletesThemWhenEmptied) {
  ASSERT_TRUE(OpenClipboard(0));
  // Drops whatever an earlier user of the process-wide clipboard left there.
  EmptyClipboard();
  HBITMAP bmp = CreateBitmap(3, 2, 1, 32, nullptr);
  // From here the clipboard owns the bitmap, so the test must not delete it.
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bmp), bmp);
  CloseClipboard();
  EXPECT_EQ(GetClipboardData(CF_BITMAP), bmp);
  EXPECT_EQ(SetClipboardData(CF_BITMAP, bmp), 0u) << "closed";
  OpenClipboard(0);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_BITMAP));
  EXPECT_EQ(GetObjectType(bmp), 0u) << "the clipboard deleted its bitmap";
}

TEST(MessageBoxScript, AnswersInOrderThenCloses) {
  platform::ClearMessageBoxAnswers();
  platform::QueueMessageBoxAnswer(IDYES);
  // The count runs on through the process, so the difference is compared and not the total.
  ULONG shown = platform::MessageBoxCount();
  EXPECT_EQ(MessageBox(0, "text", "cap", MB_YESNO), IDYES);
  EXPECT_EQ(platform::MessageBoxCount() - shown, 1u);
  EXPECT_EQ(platform::LastMessageBoxRequest().caption, "cap");
  const struct { UINT style; int closed; } cases[] = {
      {MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}};
  // With no answers queued, a box replies as if closed: Cancel where it has one, No for yes and
  // no, OK when that is the sole button.
  for (const auto& c : cases) EXPECT_EQ(MessageBox(0, "", "", c.style), c.closed) << c.style;
}

TEST(KeysAndScreen, InjectedStateIsReported) {
  platform::SetKeyDown(VK_SHIFT, true);
  // A held key sets the top bit of the result, which makes it negative.
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
  // Key state is shared by the process, so Shift is let go again.
  platform::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1024);
}

}  // namespace

namespace {

TEST_F(WindowTest, TheWindowAtAPointIsTheDeepestVisibleNewestOne) {
  RECT r{10, 20, 50, 50};
  EXPECT_TRUE(PtInRect(&r, POINT{10, 20}));
  EXPECT_FALSE(PtInRect(&r, POINT{50, 30})) << "the right edge is outside";
  EXPECT_FALSE(PtInRect(&r, POINT{20, 50})) << "the bottom edge is outside";
  EXPECT_FALSE(PtInRect(nullptr, POINT{20, 30}));

  // Two overlapping top-level windows at (500, 500) and (520, 500); a child inside the second.
  HWND below = CreateWindowEx(0, "WindowTestClass", "a", WS_VISIBLE, 500, 500, 100, 100, 0, 0, 0, nullptr);
  HWND above = CreateWindowEx(0, "WindowTestClass", "b", WS_VISIBLE, 520, 500, 100, 100, 0, 0, 0, nullptr);
  // Placed in the parent's client area, so on the screen it covers 530 to 550 across and 510 to
  // 530 down, which holds (535, 515).
  HWND child = CreateWindowEx(0, "WindowTestClass", "c", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, above, 0, 0, nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{505, 505}), below);
  EXPECT_EQ(WindowFromPoint(POINT{525, 505}), above) << "the newer window is on top";
  EXPECT_EQ(WindowFromPoint(POINT{535, 515}), child);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{535, 515}), above) << "hidden windows are passed through";
  // The search goes down from the top levels, so hiding this one cuts off its child as well.
  ShowWindow(above, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{535, 515}), below);
  EXPECT_EQ(WindowFromPoint(POINT{700, 700}), 0u);
  DestroyWindow(above);
  DestroyWindow(below);
}

}  // namespace

namespace {

TEST_F(WindowTest, PlacementRoundTripsAndRefusesAnotherLength) {
  HWND w = CreateWindowEx(0, "WindowTestClass", "p", WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
  // The last rectangle holds edges, not a size: 10, 20, 410, 320 is a window of 400 by 300.
  WINDOWPLACEMENT want{sizeof(WINDOWPLACEMENT), 0, SW_SHOWMAXIMIZED, {1, 2}, {3, 4}, {10, 20, 410, 320}};
  ASSERT_TRUE(SetWindowPlacement(w, &want));
  EXPECT_TRUE(IsZoomed(w));
  WINDOWPLACEMENT got{};
  got.length = sizeof got;
  ASSERT_TRUE(GetWindowPlacement(w, &got));
  EXPECT_EQ(got.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(got.ptMinPosition.x, 1);
  EXPECT_EQ(got.ptMaxPosition.y, 4);
  EXPECT_EQ(got.rcNormalPosition.left, 10);
  EXPECT_EQ(got.rcNormalPosition.top, 20);
  EXPECT_EQ(got.rcNormalPosition.right, 410);
  EXPECT_EQ(got.rcNormalPosition.bottom, 320);
  // SetWindowPos records the normal place only while the window is neither minimised nor
  // maximised, so this move leaves it alone.
  MoveWindow(w, 0, 0, 900, 700, TRUE);
  GetWindowPlacement(w, &got);
  EXPECT_EQ(got.rcNormalPosition.right, 410) << "a maximised window's own place is not its normal one";
  ShowWindow(w, SW_RESTORE);
  // No longer maximised, so the move becomes the normal place, with its bottom at 6 + 100 = 106.
  MoveWindow(w, 5, 6, 100, 100, TRUE);
  GetWindowPlacement(w, &got);
  EXPECT_EQ(got.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  EXPECT_EQ(got.rcNormalPosition.left, 5);
  EXPECT_EQ(got.rcNormalPosition.bottom, 106);

  // The length must be exactly 44: three UINTs, two POINTs and a RECT, 12 + 16 + 16 bytes. The
  // first three cases break that; the last two have the right length but a show command that is
  // not accepted.
  struct Case {
    UINT length;
    UINT show;
  } refused[] = {{43, SW_SHOWNORMAL}, {0, SW_SHOWNORMAL}, {48, SW_SHOWNORMAL}, {44, 4}, {44, 12}};
  for (const Case& c : refused) {
    WINDOWPLACEMENT bad = want;
    bad.length = c.length;
    bad.showCmd = c.show;
    // Clears the error of the previous pass, so each refusal has to set its own.
    SetLastError(0);
    EXPECT_FALSE(SetWindowPlacement(w, &bad)) << c.length << " " << c.show;
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  got.length = 40;
  EXPECT_FALSE(GetWindowPlacement(w, &got));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

  struct Shown {
    UINT show;
    bool visible, iconic, zoomed;
  } shown[] = {{SW_HIDE, false, false, false}, {SW_SHOWNORMAL, true, false, false},
               {SW_SHOWMINIMIZED, true, true, false}, {SW_SHOWMAXIMIZED, true, false, true},
               {SW_SHOWMINNOACTIVE, true, true, false}};
  for (const Shown& s : shown) {
    // SetWindowPlacement drops the minimised and maximised states before showing, so the cases do
    // not depend on their order.
    WINDOWPLACEMENT p = want;
    p.showCmd = s.show;
    ASSERT_TRUE(SetWindowPlacement(w, &p));
    EXPECT_EQ(IsWindowVisible(w) != FALSE, s.visible) << s.show;
    EXPECT_EQ(IsIconic(w) != FALSE, s.iconic) << s.show;
    EXPECT_EQ(IsZoomed(w) != FALSE, s.zoomed) << s.show;
  }
  DestroyWindow(w);
}

TEST_F(WindowTest, ClientAndScreenPointsConvertThroughTheParents) {
  HWND top = CreateWindowEx(0, "WindowTestClass", "t", 0, 20, 30, 300, 200, 0, 0, 0, nullptr);
  HWND child = make(top);  // at (10, 20)
  POINT p{5, 7};
  ASSERT_TRUE(ClientToScreen(child, &p));
  // Outwards the origins add up, 20 + 10 + 5 = 35 and 30 + 20 + 7 = 57; going back into top takes
  // off just its own 20 and 30.
  EXPECT_EQ(p.x, 35);
  EXPECT_EQ(p.y, 57);
  ASSERT_TRUE(ScreenToClient(top, &p));
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 27);
  EXPECT_FALSE(ScreenToClient(0x7FFFFFF0u, &p));
  EXPECT_EQ(GetDoubleClickTime(), 500u);
  DestroyWindow(top);
}

TEST_F(WindowTest, DisablingTellsTheWindowAndTakesItsFocus) {
  HWND w = make();
  SetFocus(w);
  EXPECT_TRUE(IsWindowEnabled(w));
  seen->clear();
  EXPECT_FALSE(EnableWindow(w, FALSE)) << "it was enabled";
  EXPECT_FALSE(IsWindowEnabled(w));
  EXPECT_EQ(GetFocus(), 0u);
  EXPECT_TRUE(EnableWindow(w, FALSE)) << "it was disabled; nothing changes";
  EXPECT_TRUE(EnableWindow(w, TRUE));
  // Focus is taken away before the window hears that it is disabled. The repeated disabling adds
  // nothing, and enabling does not bring the focus back.
  EXPECT_EQ(*seen, (std::vector<UINT>{WM_KILLFOCUS, WM_ENABLE, WM_ENABLE}));
  DestroyWindow(w);
}

}  // namespace
