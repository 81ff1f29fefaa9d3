// gtest comes before the X headers, whose None and Bool macros it would meet.
#include <gtest/gtest.h>

#include <X11/extensions/XTest.h>

#include <vector>

#include "platform/user/edit_control.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/menu_bar.h"
#include "platform/user/x11/input.h"
#include "platform/user/x11/tests/x11_test_support.h"

namespace {

using x11test::Ours;
using x11test::Settle;

// Holds the WM_COMMAND ids in order of arrival. It lives at namespace scope because frameProc gets
// no pointer to the fixture, so SetUp must clear it before each test.
std::vector<UINT> commands;

LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_COMMAND) commands.push_back(LOWORD(wParam));
  if (message == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    RECT all;
    GetClientRect(hwnd, &all);
    // A COLORREF keeps red in its low byte while the images compared below keep it in the high
    // one: 0x2040E0 here reads back as 0xE04020. The style picks the colour because frame and
    // child share this procedure.
    HBRUSH brush = CreateSolidBrush(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD ? 0x2040E0 : 0xFFFFFF);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A 300 x 200 top level at (20, 30) with a File menu (Open, Save) and a child at (10, 10) of its
// client area.
class X11Menu : public ::testing::Test {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_X_SERVER(x11test::Server());
    WNDCLASS wc{0, frameProc, 0, 0, 0, "X11MenuFrame"};
    RegisterClass(&wc);
    commands.clear();
    top = CreateWindowEx(0, "X11MenuFrame", "menus", WS_VISIBLE, 20, 30, 300, 200, 0, 0, 0, nullptr);
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 101, "&Open");
    AppendMenu(file, MF_STRING, 102, "&Save");
    AppendMenu(bar, MF_POPUP, static_cast<UINT_PTR>(file), "&File");
    AppendMenu(bar, MF_POPUP, static_cast<UINT_PTR>(CreatePopupMenu()), "&Edit");
    SetMenu(top, bar);
    child = CreateWindowEx(0, "X11MenuFrame", "", WS_CHILD | WS_VISIBLE, 10, 10, 50, 40, top, 0, 0, nullptr);
    InvalidateRect(child, nullptr, TRUE);
    Settle();
  }
  void TearDown() override {
    // gtest runs TearDown even after SetUp has skipped, and top is then still 0.
    if (!top) return;
    // The bar is fetched while the window still exists, since its handle is kept nowhere else.
    HMENU bar = GetMenu(top);
    DestroyWindow(top);
    DestroyMenu(bar);
    Settle();
  }
  // Moves the pointer to a screen point, then presses button 1 for 1, releases it for 0 and leaves
  // it alone for a negative value. XSync makes the server handle the fakes before ReadEvents
  // collects what they caused.
  static void fake(int x, int y, int press) {
    ::Display* d = Ours();
    XTestFakeMotionEvent(d, DefaultScreen(d), x, y, CurrentTime);
    if (press >= 0) XTestFakeButtonEvent(d, 1, press ? True : False, CurrentTime);
    XSync(d, False);
    platform::x11::ReadEvents();
  }
  HWND top = 0, child = 0;
};

TEST_F(X11Menu, TheServerShowsTheBarAboveTheClientAreaAsComposed) {
  x11test::Image want = x11test::Composed(top);
  ASSERT_EQ(want.height, 200);
  EXPECT_EQ(want.at(295, 5), 0xC0C0C0u) << "the bar";
  EXPECT_EQ(want.at(5, 19), 0xFFFFFFu) << "the client starts under it";
  // The child covers client x 10 to 59 and y 10 to 49, so client point (15, 15) hits it; the bar
  // adds 19 to y.
  EXPECT_EQ(want.at(15, 19 + 15), 0xE04020u) << "the child lies in the client area";
  EXPECT_EQ(want.at(15, 25), 0xFFFFFFu) << "above the child";
  EXPECT_TRUE(x11test::SameImage(x11test::Shown(top), want));
}

TEST_F(X11Menu, TheServersClicksOnFileAndThenOpenSendTheCommand) {
  RECT fileItem, row;
  ASSERT_TRUE(GetMenuItemRect(top, GetMenu(top), 0, &fileItem));
  // The rectangles are in screen coordinates, as the fake pointer needs.
  int openY = fileItem.bottom + 3 + 9;  // the popup's border, then half the first row
  fake((fileItem.left + fileItem.right) / 2, (fileItem.top + fileItem.bottom) / 2, 1);
  fake((fileItem.left + fileItem.right) / 2, (fileItem.top + fileItem.bottom) / 2, 0);
  fake(fileItem.left + 25, openY, 1);
  fake(fileItem.left + 25, openY, 0);
  Settle();
  // Comparing the whole vector also fails on a command sent twice.
  EXPECT_EQ(commands, std::vector<UINT>{101});
  EXPECT_FALSE(GetMenuItemRect(0, GetSubMenu(GetMenu(top), 0), 0, &row)) << "the popup is closed";
}

}  // namespace
