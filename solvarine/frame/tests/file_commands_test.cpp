// The frame's own road into the data-file commands: its drops, and its save prompt.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/user/dialog_script.h"
#include "platform/user/drop_files.h"
#include "platform/user/message.h"
#include "platform/user/message_box.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "testing/scratch_folder.h"

namespace {

class FileCommandsFrameTest : public slvtest::AppFixture {
 protected:
  static LRESULT proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DROPFILES) {
      dropped() = static_cast<HDROP>(wParam);
      target()->EvDropFiles(dropped());
      return 0;
    }
    return DefWindowProc(hwnd, message, wParam, lParam);
  }
  static HDROP& dropped() {
    static HDROP d = 0;
    return d;
  }
  static TLocaleFrame*& target() {
    static TLocaleFrame* f = nullptr;
    return f;
  }
  // A window that hands its drops to the frame.
  HWND dropTarget() {
    target() = &frame();
    WNDCLASS wc{0, proc, 0, 0, 0, "FrameDropTarget"};
    RegisterClass(&wc);
    return CreateWindowEx(WS_EX_ACCEPTFILES, "FrameDropTarget", "drops", WS_VISIBLE, 10, 10, 200, 150, 0, 0, 0,
                          nullptr);
  }
  static void dispatch() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  testkit::ScratchFolder files_{"frame_files"};
};

// The table fixture's library has no file kinds, so the dropped file cannot load.
TEST_F(FileCommandsFrameTest, ADropOnTheFrameIsReadThenFreedAndAFailedLoadIsShown) {
  HWND window = dropTarget();
  const std::string file = files_.File("one.csv");
  std::ofstream(file) << "a,b\n1,2\n";
  qemDataChangedSet(false);
  ASSERT_TRUE(platform::DropFiles({file}, POINT{50, 50}));
  dispatch();
  ASSERT_NE(dropped(), HDROP(0));
  EXPECT_EQ(DragQueryFile(dropped(), 0xFFFFFFFFu, nullptr, 0), 0u) << "freed";
  EXPECT_EQ(lastBox().text, std::string(SlvGetStr(10006)));
  EXPECT_EQ(frame().ShouldSaveFile(), 0) << "nothing changed: no prompt";
  DestroyWindow(window);
  target() = nullptr;
}

// Two files dropped: the frame asks the merge kind over itself; Cancel loads nothing, OK goes on
// to load the first (which this library cannot).
TEST_F(FileCommandsFrameTest, TwoFilesDroppedAskTheMergeKindOverTheFrameFirst) {
  ASSERT_TRUE(frame().Create());
  HWND window = dropTarget();
  const std::string one = files_.File("one.csv"), two = files_.File("two.csv");
  std::ofstream(one) << "a,b\n1,2\n";
  std::ofstream(two) << "a,b\n3,4\n";
  qemDataChangedSet(false);
  bool overFrame = false;
  const HWND frameWindow = frame().GetHandle();
  platform::DialogStep owned =
      platform::DialogStep::Inspect([&](HWND dialog) { overFrame = GetParent(dialog) == frameWindow; });
  for (int closing : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(closing);
    platform::ClearDialogRuns();
    const ULONG boxes = platform::MessageBoxCount();
    platform::QueueDialogScript("MERGEDROP_DLG", {owned, platform::DialogStep::Click(closing)});
    ASSERT_TRUE(platform::DropFiles({one, two}, POINT{50, 50}));
    dispatch();
    ASSERT_EQ(platform::DialogRuns().size(), 1u);
    EXPECT_EQ(platform::DialogRuns()[0].closingId, closing);
    EXPECT_TRUE(overFrame);
    EXPECT_EQ(platform::MessageBoxCount() - boxes, closing == IDOK ? 1u : 0u);
  }
  EXPECT_EQ(lastBox().text, std::string(SlvGetStr(10006)));
  DestroyWindow(window);
  target() = nullptr;
}

}  // namespace
