/*
 * Tests how a window object and its wrapper share events and lifetime. Sizing and painting the
 * real window must reach the virtual handlers of its owner, while a window without an owner must
 * leave the same messages to default processing as a plain CWnd does. The remaining tests pin down
 * who destroys what, how the creation record can be changed, and which area an invalidation marks.
 */
#include "ondrel/windows/mv_wnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ondrel/drawing/mv_dc.h"
#include "ondrel/windows/mv_base_wnd.h"
#include "platform/mfc/temp_map.h"

namespace ondrel {
namespace {

// Records what the handlers receive. The starting values differ from the expected ones (type 99
// against SIZE_RESTORED, DC_WITH_TITLE against DC_DEFAULT), so a handler that did not run cannot
// pass by accident.
struct Owner : MvWnd {
  Owner() : MvWnd(nullptr, "owner") {}
  int sizes = 0;
  UINT type = 99;
  int width = 0, height = 0;
  int draws = 0;
  DC_Type kind = DC_WITH_TITLE;
  bool attached = false;
  HDC drawnInto = 0;
  void OnSize(UINT t, int w, int h) override {
    ++sizes;
    type = t;
    width = w;
    height = h;
  }
  void OnDraw(MvDC& dc) override {
    ++draws;
    kind = dc.GetType();
    attached = dc.IsAttached();
    drawnInto = dc.m_hDC;
    dc.FillSolidRect(CRect(0, 0, 2, 2), 0x0000FF);
  }
};

// recordDefault is a plain function with no context argument, so its record has to live at
// namespace scope.
std::vector<UINT>* defaults = new std::vector<UINT>;
void recordDefault(HWND, UINT message) { defaults->push_back(message); }

TEST(MvBaseWnd, PassesSizeAndPaintToItsOwner) {
  Owner owner;
  HWND hwnd = owner.GetWndObject()->m_hWnd;
  ASSERT_TRUE(IsWindow(hwnd));
  // 0x50000000 is WS_CHILD (0x40000000) plus WS_VISIBLE (0x10000000).
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(hwnd, GWL_STYLE)), 0x50000000u);
  MoveWindow(hwnd, 0, 0, 40, 30, TRUE);
  EXPECT_EQ(owner.sizes, 1);
  EXPECT_EQ(owner.type, SIZE_RESTORED);
  EXPECT_EQ(owner.width, 40);
  EXPECT_EQ(owner.height, 30);
  owner.UpdateWindow();
  EXPECT_EQ(owner.draws, 1);
  EXPECT_EQ(owner.kind, DC_DEFAULT);
  EXPECT_TRUE(owner.attached);
  EXPECT_EQ(GetObjectType(owner.drawnInto), 0u) << "the paint DC ends with the paint, not with the wrapper";
  HDC look = GetDC(hwnd);
  EXPECT_EQ(GetPixel(look, 1, 1), 0x0000FFu);
  ReleaseDC(hwnd, look);
}

TEST(MvBaseWnd, WithoutAnOwnerItIsAPlainFrameworkWindow) {
  auto seen = [](CWnd& w) {
    w.CreateEx(0, nullptr, nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, 0, 0);
    // Drops the messages of creation, so that only the move and the update are compared.
    defaults->clear();
    auto previous = platform::SetDefaultProcessingHook(recordDefault);
    MoveWindow(w.m_hWnd, 0, 0, 20, 20, TRUE);
    UpdateWindow(w.m_hWnd);
    platform::SetDefaultProcessingHook(previous);
    // Returned by value: the second run clears the shared record without touching the first
    // result.
    return *defaults;
  };
  CWnd plain;
  MvBaseWnd lone;
  EXPECT_EQ(lone.GetOwnerWnd(), nullptr);
  std::vector<UINT> plainSeen = seen(plain), loneSeen = seen(lone);
  EXPECT_EQ(loneSeen, plainSeen);
  // Two empty lists would also compare equal; finding WM_SIZE shows that the hook did record.
  EXPECT_NE(std::find(loneSeen.begin(), loneSeen.end(), static_cast<UINT>(WM_SIZE)), loneSeen.end());
}

struct Placing : MvWnd {
  BOOL PreCreateWindow(CREATESTRUCT& cs) override {
    cs.x = 5;
    return TRUE;
  }
};

TEST(MvBaseWnd, HandsTheCreationRecordToItsOwnerFirst) {
  Placing owner;
  ASSERT_TRUE(owner.GetWndObject()->CreateEx(0, nullptr, nullptr, WS_CHILD, 0, 0, 3, 3, 0, 0));
  RECT place;
  GetWindowRect(owner.GetWndObject()->m_hWnd, &place);
  // CreateEx asked for x = 0, so a left edge of 5 can only come from the changed record.
  EXPECT_EQ(place.left, 5);
}

TEST(MvWnd, AWrapperOfAnExistingWindowLeavesItAlive) {
  CWnd* existing = new CWnd;
  ASSERT_TRUE(existing->CreateEx(0, nullptr, nullptr, WS_VISIBLE, 200, 100, 50, 40, 0, 0));
  MvWnd* wrapper = new MvWnd(existing);
  EXPECT_EQ(wrapper->GetWndObject(), existing);
  EXPECT_EQ(wrapper->GetClientRect(), MvRect(0, 0, 50, 40));
  MvPoint p(3, 4);
  wrapper->ClientToScreen(p);
  // The window stands at (200, 100), so client point (3, 4) becomes (203, 104).
  EXPECT_EQ(p, MvPoint(203, 104));
  MvWnd* under = MvWnd::WindowFromPoint(p);
  ASSERT_NE(under, nullptr);
  EXPECT_EQ(under->GetWndObject(), existing);
  MvWnd::Relinquish(under);
  MvWnd::Relinquish(wrapper);
  MvWnd::Relinquish(nullptr);
  EXPECT_TRUE(IsWindow(existing->m_hWnd));
  EXPECT_EQ(CWnd::FromHandlePermanent(existing->m_hWnd), existing);
  delete existing;
  EXPECT_EQ(MvWnd::WindowFromPoint(MvPoint(5000, 5000)), nullptr);
}

TEST(MvWnd, AnOwnedWindowDiesWithItsWrapperAndTakesItsParentAsOwner) {
  size_t before = platform::WindowCount();
  MvWnd* parent = new MvWnd(nullptr, "parent");
  MvWnd* child = new MvWnd(parent, "child");
  EXPECT_EQ(child->GetWndObject()->GetOwner(), parent->GetWndObject());
  EXPECT_EQ(GetParent(child->GetWndObject()->m_hWnd), 0u) << "an owner, not a parent window";
  child->AddRef();
  // Reaching 0 after a single AddRef shows that a new wrapper starts with no references; the pair
  // is what destroys it.
  EXPECT_EQ(child->Release(), 0);
  parent->AddRef();
  parent->Release();
  AfxDeleteTempMaps();
  EXPECT_EQ(platform::WindowCount(), before);
}

TEST(MvWnd, InvalidationMarksTheAreaForTheNextPaint) {
  Owner owner;
  HWND hwnd = owner.GetWndObject()->m_hWnd;
  MoveWindow(hwnd, 0, 0, 30, 30, FALSE);
  // Empties the update area first, so that what is read back comes from InvalidateRect alone.
  ValidateRect(hwnd, nullptr);
  owner.InvalidateRect(MvRect(2, 3, 8, 9), false);
  RECT update;
  ASSERT_TRUE(GetUpdateRect(hwnd, &update, FALSE));
  EXPECT_EQ(CRect(update), CRect(2, 3, 8, 9));
  owner.Invalidate(true);
  GetUpdateRect(hwnd, &update, FALSE);
  EXPECT_EQ(CRect(update), CRect(0, 0, 30, 30));
}

}  // namespace
}  // namespace ondrel
