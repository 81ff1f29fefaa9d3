#include "platform/user/window.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/user/clipboard.h"
#include "platform/user/message_box.h"

namespace {

std::vector<UINT>* seen = new std::vector<UINT>;

LRESULT recordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  seen->push_back(message);
  if (message == WM_PAINT) {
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
  EXPECT_EQ(r.left, 20);
  EXPECT_EQ(r.bottom, 70);
  seen->clear();
  DestroyWindow(parent);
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
  InvalidateRect(w, &part, FALSE);
  UpdateWindow(w);
  EXPECT_EQ(seen->back(), WM_PAINT);
  HDC dc = GetDC(w);
  EXPECT_EQ(GetPixel(dc, 5, 5), RGB(255, 0, 0));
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
  MoveWindow(w, 0, 0, 60, 50, FALSE);
  EXPECT_EQ(*seen, (std::vector<UINT>{WM_MOVE, WM_SIZE}));
  RECT c;
  GetClientRect(w, &c);
  EXPECT_EQ(c.right, 60);
  EXPECT_EQ(c.bottom, 50);
  HDC dc = GetDC(w);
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
  EmptyClipboard();
  HBITMAP bmp = CreateBitmap(3, 2, 1, 32, nullptr);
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
  ULONG shown = platform::MessageBoxCount();
  EXPECT_EQ(MessageBox(0, "text", "cap", MB_YESNO), IDYES);
  EXPECT_EQ(platform::MessageBoxCount() - shown, 1u);
  EXPECT_EQ(platform::LastMessageBoxRequest().caption, "cap");
  const struct { UINT style; int closed; } cases[] = {
      {MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNO, IDNO}, {MB_YESNOCANCEL, IDCANCEL}};
  for (const auto& c : cases) EXPECT_EQ(MessageBox(0, "", "", c.style), c.closed) << c.style;
}

TEST(KeysAndScreen, InjectedStateIsReported) {
  platform::SetKeyDown(VK_SHIFT, true);
  EXPECT_LT(GetKeyState(VK_SHIFT), 0);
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
  HWND child = CreateWindowEx(0, "WindowTestClass", "c", WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, above, 0, 0, nullptr);
  EXPECT_EQ(WindowFromPoint(POINT{505, 505}), below);
  EXPECT_EQ(WindowFromPoint(POINT{525, 505}), above) << "the newer window is on top";
  EXPECT_EQ(WindowFromPoint(POINT{535, 515}), child);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{535, 515}), above) << "hidden windows are passed through";
  ShowWindow(above, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{535, 515}), below);
  EXPECT_EQ(WindowFromPoint(POINT{700, 700}), 0u);
  DestroyWindow(above);
  DestroyWindow(below);
}

}  // namespace
