/*
 * Checks the life of a window and its CWnd together, from creation through messages to
 * destruction. The recorder overrides the hooks and counts the calls that messages turn into. The
 * last test covers windows the framework did not make, which are answered as temporaries.
 */
#include "platform/mfc/wnd.h"

#include <gtest/gtest.h>

#include "platform/mfc/dc.h"
#include "platform/mfc/temp_map.h"

namespace {

struct Recorder : CWnd {
  bool refuse = false;
  DWORD seenStyle = 0;
  int sizes = 0, width = 0, height = 0, paints = 0;
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    seenStyle = cs.style;
    // Replaces the x of 1 passed by the test, which later finds the window at 7.
    cs.x = 7;
    return !refuse;
  }
  void OnSize(UINT type, int w, int h) override {
    ++sizes;
    width = w;
    height = h;
    CWnd::OnSize(type, w, h);
  }
  void OnPaint() override {
    ++paints;
    // Painting goes through CPaintDC, whose m_ps says which part needs it; only that part is
    // filled red.
    CPaintDC dc(this);
    dc.FillSolidRect(&dc.m_ps.rcPaint, RGB(255, 0, 0));
  }
};

TEST(CWnd, CreationGoesThroughPreCreateWindowAndTheWindowDiesWithItsObject) {
  size_t before = platform::WindowCount();
  HWND made;
  {
    Recorder w;
    ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 1, 2, 30, 20, 0, 0));
    made = w.m_hWnd;
    EXPECT_EQ(w.seenStyle, WS_CHILD | WS_VISIBLE);
    RECT place;
    GetWindowRect(made, &place);
    EXPECT_EQ(place.left, 7) << "what PreCreateWindow changes is what is made";
    EXPECT_EQ(CWnd::FromHandlePermanent(made), &w);
    EXPECT_EQ(CWnd::FromHandle(made), &w);
    // The object already has a window, and it can hold only one at a time.
    EXPECT_FALSE(w.CreateEx(0, nullptr, nullptr, WS_CHILD, 0, 0, 1, 1, 0, 0));
  }
  EXPECT_FALSE(IsWindow(made));
  // Leaving the scope destroyed the window with its object, so the count is back where it started.
  EXPECT_EQ(platform::WindowCount(), before);
  Recorder refused;
  refused.refuse = true;
  EXPECT_FALSE(refused.CreateEx(0, nullptr, nullptr, WS_CHILD, 0, 0, 1, 1, 0, 0));
  EXPECT_EQ(platform::WindowCount(), before);
}

TEST(CWnd, SizeAndPaintMessagesBecomeVirtualCalls) {
  Recorder w;
  ASSERT_TRUE(w.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 30, 20, 0, 0));
  MoveWindow(w.m_hWnd, 0, 0, 50, 40, TRUE);
  // Only the move counts: creating the window delivered no size message.
  EXPECT_EQ(w.sizes, 1);
  EXPECT_EQ(w.width, 50);
  EXPECT_EQ(w.height, 40);
  CRect part(5, 5, 10, 10);
  // Marks just this part, which contains the pixel read below; UpdateWindow then has it painted at
  // once.
  w.InvalidateRect(&part, FALSE);
  w.UpdateWindow();
  EXPECT_GE(w.paints, 1);
  CClientDC dc(&w);
  EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
  CRect client;
  w.GetClientRect(&client);
  EXPECT_EQ(client, CRect(0, 0, 50, 40));
}

TEST(CWnd, ScreenPointsAndTheWindowUnderThemAnswerTheFrameworkObjectOrATemporary) {
  CWnd parent, child;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, nullptr, WS_VISIBLE, 300, 200, 100, 100, 0, 0));
  ASSERT_TRUE(child.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 10, 10, 20, 20, parent.m_hWnd, 0));
  CPoint p(3, 4);
  child.ClientToScreen(&p);
  // The parent's origin, the child's origin and the point add up: 300 + 10 + 3 = 313 and 200 + 10
  // + 4 = 214.
  EXPECT_EQ(p, CPoint(313, 214));
  EXPECT_EQ(CWnd::WindowFromPoint(p), &child);
  child.SetOwner(&parent);
  EXPECT_EQ(child.GetOwner(), &parent);

  // A class with the default procedure, so its windows never pass through CWnd::StandardProc and
  // get no permanent object.
  WNDCLASS wc{0, DefWindowProc, 0, 0, 0, "PlainForFramework"};
  RegisterClass(&wc);
  HWND plain = CreateWindowEx(0, "PlainForFramework", "", WS_VISIBLE, 600, 600, 10, 10, 0, 0, 0, nullptr);
  // The point lies inside the plain window, which covers 600 to 610 both ways.
  CWnd* temp = CWnd::WindowFromPoint(POINT{605, 605});
  ASSERT_NE(temp, nullptr);
  EXPECT_EQ(temp->m_hWnd, plain);
  EXPECT_EQ(CWnd::FromHandlePermanent(plain), nullptr);
  AfxDeleteTempMaps();
  EXPECT_TRUE(IsWindow(plain)) << "freeing a temporary leaves its window alone";
  // No framework object owns this window, so the test destroys it.
  DestroyWindow(plain);
}

}  // namespace
