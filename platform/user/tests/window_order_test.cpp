/*
 * Checks how stacking order, visibility, enabling and ownership decide which window is found or
 * gets the mouse, and that system menus are kept per window. The window procedure logs button
 * presses and enable changes in the shared clicks list, which the fixture empties after creation.
 * Injected mouse input reaches that list only once drain() has dispatched the queue.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/user/message.h"
#include "platform/user/system_menu.h"
#include "platform/user/window.h"

namespace {

struct Click {
  HWND hwnd;
  UINT message;
};
std::vector<Click>* clicks = new std::vector<Click>;

LRESULT orderProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_LBUTTONDOWN || message == WM_ENABLE) clicks->push_back(Click{hwnd, message});
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// Runs until the queue is empty, including messages that handlers post meanwhile.
void drain() {
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

// A top level at (0, 0) with two overlapping children, a made before b: b starts on top.
class WindowOrderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, orderProc, 0, 0, 0, "WindowOrderClass"};
    RegisterClass(&wc);
    top = CreateWindowEx(0, "WindowOrderClass", "", WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
    a = CreateWindowEx(0, "WindowOrderClass", "", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, top, 11, 0, nullptr);
    b = CreateWindowEx(0, "WindowOrderClass", "", WS_CHILD | WS_VISIBLE, 60, 60, 100, 100, top, 12, 0, nullptr);
    drain();
    clicks->clear();
  }
  void TearDown() override { DestroyWindow(top); }
  // Where the press lands: the window its button-down message reached.
  HWND pressAt(POINT p) {
    // Presses logged by an earlier call must go, as the first one found below is the answer.
    clicks->clear();
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Press);
    // The release pairs with the press, so the next call does not start with the button held.
    platform::InjectMouse(p, MK_LBUTTON, platform::MouseKind::Release);
    drain();
    for (const Click& c : *clicks)
      if (c.message == WM_LBUTTONDOWN) return c.hwnd;
    return 0;
  }
  HWND top = 0, a = 0, b = 0;
};

TEST_F(WindowOrderTest, ChildIdsAndSiblingsFollowTheZOrder) {
  EXPECT_EQ(GetDlgCtrlID(a), 11);
  EXPECT_EQ(GetDlgItem(top, 12), b);
  // GW_CHILD answers the topmost child, and GW_HWNDNEXT steps downwards from there.
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), 0u);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  ASSERT_TRUE(SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE));
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  // The second argument is the window to go beneath, so a lands directly under b.
  ASSERT_TRUE(SetWindowPos(a, b, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  ASSERT_TRUE(SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  // The parent of a is top, but top itself has none, so the two share no stacking order and the
  // call is refused.
  EXPECT_FALSE(SetWindowPos(a, top, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));  // not a sibling
}

TEST_F(WindowOrderTest, ClicksFollowVisibilityAndTheZOrder) {
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  // a covers 10 to 110 and b 60 to 160 both ways, so the middle of the overlap is (110 + 60) / 2 =
  // 85.
  POINT overlap{(ra.right + rb.left) / 2, (ra.bottom + rb.top) / 2};
  EXPECT_EQ(pressAt(overlap), b);
  SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(pressAt(overlap), a);
  EXPECT_EQ(WindowFromPoint(overlap), a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(pressAt(overlap), b);
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(pressAt(overlap), top);
}

TEST_F(WindowOrderTest, EnablingSendsOneMessagePerChangeAndVisibilityNeedsEveryAncestor) {
  EnableWindow(a, FALSE);
  EnableWindow(a, FALSE);
  EnableWindow(a, TRUE);
  // The second disabling changed nothing and sent nothing, leaving one message for disabling and
  // one for enabling.
  ASSERT_EQ(clicks->size(), 2u);
  EXPECT_TRUE(IsWindowVisible(a));
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(a));
  // Hiding the parent leaves the child's own style bit set; IsWindowVisible fails because it also
  // checks the ancestors.
  EXPECT_TRUE(GetWindowLong(a, GWL_STYLE) & WS_VISIBLE);
}

TEST_F(WindowOrderTest, OwnedPopupsStayAboveTheirOwnerAndHideWithIt) {
  HWND other = CreateWindowEx(0, "WindowOrderClass", "", WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
  // The popup is given the child a as parent, but ownership climbs to a's top level. Its place is
  // then in screen coordinates, 5 to 25, so it holds the point (10, 10).
  HWND popup = CreateWindowEx(0, "WindowOrderClass", "", WS_POPUP | WS_VISIBLE, 5, 5, 20, 20, a, 0, 0, nullptr);
  EXPECT_EQ(GetWindow(popup, GW_OWNER), top);
  EXPECT_EQ(GetParent(popup), top);
  // Raising an unrelated top level covers the popup, which is kept above its owner and not above
  // everything.
  SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), other);
  // Raising the owner lifts the popup again, above both top and other.
  SetWindowPos(top, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  EXPECT_EQ(WindowFromPoint(POINT{10, 10}), popup);
  ShowWindow(top, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(popup));
  // Takes the popup along, and TearDown's second DestroyWindow(top) just returns FALSE. other is
  // not owned, so it needs its own call.
  DestroyWindow(top);
  EXPECT_FALSE(IsWindow(popup));
  DestroyWindow(other);
}

std::vector<std::string> labels(HMENU menu) {
  std::vector<std::string> out;
  char text[64];
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    out.push_back(text);
  }
  return out;
}

TEST_F(WindowOrderTest, TheSystemMenuIsACopyPerWindowThatRevertRestores) {
  HWND child = CreateWindowEx(WS_EX_MDICHILD, "WindowOrderClass", "", WS_CHILD, 0, 0, 50, 50, top, 0, 0, nullptr);
  HMENU menu = GetSystemMenu(child, FALSE);
  EXPECT_EQ(GetSystemMenu(child, FALSE), menu);
  // Positions close up after a removal, so removing 5 twice takes the entries at 5 and 6. Eight
  // entries become six, and the last one moves from 7 to 5.
  RemoveMenu(menu, 5, MF_BYPOSITION);
  RemoveMenu(menu, 5, MF_BYPOSITION);
  EXPECT_EQ(labels(menu), (std::vector<std::string>{"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize",
                                                    "Nex&t\tCtrl+F6"}));
  EXPECT_EQ(GetMenuItemID(menu, 5), SC_NEXTWINDOW);
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(top, FALSE)), 7);  // the top level's own, without Next
  // Reverting drops the edited copy and answers 0; the next call with FALSE builds the full menu
  // of eight again.
  EXPECT_EQ(GetSystemMenu(child, TRUE), 0u);
  EXPECT_EQ(GetMenuItemCount(GetSystemMenu(child, FALSE)), 8);
}

}  // namespace
