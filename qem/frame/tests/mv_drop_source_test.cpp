/*
 * Walks a drag through its stages: load the cursors, begin, update while the mouse moves, end. The
 * source turns the screen position into one relative to the application's window, asks the zone
 * manager what lies there, and shows the answer through the cursor and, at the end, through the
 * returned DropID. Mouse capture and the earlier cursor are taken at the start and given back at
 * the end.
 */
#include "qem/frame/mv_drop_source.h"

#include <gtest/gtest.h>

#include "platform/user/cursor.h"
#include "platform/user/window.h"
#include "qem/frame/dnd_set_manager.h"

namespace {

constexpr HINSTANCE kHost = 0x4A01;

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

class MvDropSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, plainProc, 0, 0, 0, "DropSourceTestClass"};
    RegisterClass(&wc);
    // Both cursors have to be registered for this instance before a test calls LoadCursors with
    // it.
    RegisterCursorResource(kHost, kDragCursorName);
    RegisterCursorResource(kHost, kDropCursorName);
    // The application's window at (300, 200); a target window inside it at (20, 30).
    app_ = CreateWindowEx(0, "DropSourceTestClass", "app", WS_VISIBLE, 300, 200, 400, 300, 0, 0, 0, nullptr);
    target_ = CreateWindowEx(0, "DropSourceTestClass", "t", WS_CHILD | WS_VISIBLE, 20, 30, 100, 100, app_, 0, 0, nullptr);
    // Zones are kept relative to the application's top left.
    zones_.AddDropTarget(DropID{100, target_, 4}, RECT{20, 30, 70, 80});
    SetCursor(LoadCursor(0, IDC_ARROW));
  }
  void TearDown() override { DestroyWindow(app_); }
  RECT reference() const {
    RECT r;
    GetWindowRect(app_, &r);
    return r;
  }
  DNDSetManager zones_;
  HWND app_ = 0, target_ = 0;
};

TEST_F(MvDropSourceTest, TheCursorShowsWhetherTheMouseIsOverAZoneAndTheDropAnswersIt) {
  MvDropSource source(&zones_);
  source.LoadCursors(kHost);
  HCURSOR before = GetCursor();
  source.BeginDrag(app_);
  EXPECT_EQ(GetCapture(), app_);
  EXPECT_EQ(GetCursor(), LoadCursor(kHost, kDragCursorName));
  // Less the window's origin (300, 200) this is (30, 40), inside the zone from (20, 30) to (70,
  // 80).
  source.UpdateDrag(POINT{330, 240}, reference());
  EXPECT_EQ(GetCursor(), LoadCursor(kHost, kDropCursorName)) << "over the zone";
  // This becomes (90, 100), which is still over the target window but outside the zone, so the
  // zone's rectangle decides and not the window under the mouse.
  source.UpdateDrag(POINT{390, 300}, reference());
  EXPECT_EQ(GetCursor(), LoadCursor(kHost, kDragCursorName)) << "in the window, past the zone";
  source.UpdateDrag(POINT{330, 240}, reference());
  DropID dropped = source.EndDrag(POINT{330, 240}, reference());
  EXPECT_EQ(dropped, (DropID{100, target_, 4}));
  EXPECT_EQ(GetCapture(), 0u);
  EXPECT_EQ(GetCursor(), before) << "the cursor from before the drag comes back";
}

TEST_F(MvDropSourceTest, ADropOnNothingAnswersTheNoZoneID) {
  MvDropSource source(&zones_);
  source.LoadCursors(kHost);
  source.BeginDrag(app_);
  // The point becomes (600, 500), outside the 400 by 300 window, and no zone is hit.
  EXPECT_EQ(source.EndDrag(POINT{900, 700}, reference()).dropClass, kNoDropClass);
  source.BeginDrag(app_);
  source.SetDragCursor(false);
  EXPECT_EQ(GetCursor(), LoadCursor(0, IDC_ARROW)) << "false selects the saved cursor";
}

}  // namespace
