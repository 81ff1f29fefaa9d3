/*
 * Drops file names at a screen point and checks which window receives WM_DROPFILES and what its
 * drop handle answers. The fixture nests a child in an accepting parent, and the tests switch
 * acceptance on and off to move the target. Each successful drop leaves a message whose wParam is
 * the handle, which the test takes from the queue, queries and then releases with DragFinish.
 */
#include "platform/user/drop_files.h"

#include <gtest/gtest.h>

#include "platform/user/window.h"

namespace {

LRESULT plainProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

// A parent at (300, 200) that accepts files, holding a child at (10, 10) that does not.
class DropFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, plainProc, 0, 0, 0, "DropFilesTestClass"};
    // Runs before each test with its result ignored, so a class still registered from an earlier
    // test does not stop the setup.
    RegisterClass(&wc);
    parent = CreateWindowEx(0, "DropFilesTestClass", "p", WS_VISIBLE, 300, 200, 200, 100, 0, 0, 0, nullptr);
    child = CreateWindowEx(0, "DropFilesTestClass", "c", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, parent, 0, 0, nullptr);
    DragAcceptFiles(parent, TRUE);
  }
  void TearDown() override { DestroyWindow(parent); }
  HWND parent = 0, child = 0;
};

TEST_F(DropFilesTest, NamesDroppedOnAChildArriveAtTheParentThatAcceptsThem) {
  EXPECT_TRUE(static_cast<DWORD>(GetWindowLong(parent, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES);
  // The point lies inside the child, which covers x 310 to 359 and y 210 to 259 on the screen, so
  // the drop has to pass from the child up to its parent.
  ASSERT_TRUE(platform::DropFiles({"first.slv", "a much longer second name.txt"}, POINT{325, 240}));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  EXPECT_EQ(m.hwnd, parent);
  auto drop = static_cast<HDROP>(m.wParam);
  POINT at{};
  EXPECT_TRUE(DragQueryPoint(drop, &at));
  // The drop point comes back relative to the receiving window: 325 - 300 = 25 and 240 - 200 = 40.
  EXPECT_EQ(at.x, 25);
  EXPECT_EQ(at.y, 40);
  // Index 0xFFFFFFFF asks for the number of names. A null buffer asks for a name's length without
  // its zero byte, so a caller must add one when allocating.
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 2u);
  EXPECT_EQ(DragQueryFile(drop, 0, nullptr, 0), 9u);
  EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), 29u);
  char name[64];
  EXPECT_EQ(DragQueryFile(drop, 1, name, sizeof name), 29u);
  EXPECT_STREQ(name, "a much longer second name.txt");
  EXPECT_EQ(DragQueryFile(drop, 0, name, 6), 5u) << "cut to fit with its zero byte";
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(DragQueryFile(drop, 2, name, sizeof name), 0u) << "no third name";
  DragFinish(drop);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0), 0u) << "the handle is freed";
  EXPECT_FALSE(DragQueryPoint(drop, &at));
  DragFinish(drop);
}

TEST_F(DropFilesTest, NothingIsMadeWhereNoWindowAcceptsFiles) {
  DragAcceptFiles(parent, FALSE);
  EXPECT_FALSE(platform::DropFiles({"x"}, POINT{325, 240}));
  DragAcceptFiles(child, TRUE);
  // This point is still within the parent, which no longer accepts files, so acceptance by a child
  // does not extend to its surroundings.
  EXPECT_FALSE(platform::DropFiles({"x"}, POINT{450, 250})) << "outside the child";
  EXPECT_FALSE(platform::DropFiles({}, POINT{325, 240})) << "no names";
  ASSERT_TRUE(platform::DropFiles({"x"}, POINT{325, 240}));
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
  EXPECT_EQ(m.hwnd, child);
  DragFinish(static_cast<HDROP>(m.wParam));
  // One message was taken for the one successful drop, so the three refused drops must have queued
  // nothing.
  EXPECT_FALSE(PeekMessage(&m, 0, WM_DROPFILES, WM_DROPFILES, PM_REMOVE));
}

}  // namespace
