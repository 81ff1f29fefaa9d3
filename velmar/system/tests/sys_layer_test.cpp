/*
 * Checks the platform layer: memory and address ranges, message pumping, delays, the wait cursor,
 * file copy and the file dialogs. Time is made repeatable by replacing the tick source, and
 * dialogs are answered from a queue filled beforehand. Both are shared by the process, as is the
 * record of dispatched messages, so the tests put the tick source back, the file fixture clears
 * the queue, and the record is emptied before each stage.
 */
#include "velmar/system/sys_layer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/kernel/local_time.h"
#include "platform/user/cursor.h"
#include "platform/user/file_dialog.h"
#include "platform/user/message.h"
#include "platform/user/timer.h"
#include "platform/user/window.h"
#include "testing/scratch_folder.h"

namespace {

TEST(SysLayer, MemoryAndAddressRanges) {
  EXPECT_EQ(SysGetCurrentTask(), 1u);
  auto* block = static_cast<char*>(SysAllocate(1000));
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, 1000);
  EXPECT_TRUE(SysFree(block));
  // Freeing the same block again must be answered with false, not crash, and the same holds for
  // the large block below.
  EXPECT_FALSE(SysFree(block)) << "freed once";
  void* large = SysAllocate(1 << 20);
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(SysFree(large));
  EXPECT_FALSE(SysFree(large)) << "a large block freed once";
  EXPECT_EQ(SysGetFreeSpace(), 0x100000u);

  // Rounding up a single byte yields the page size, so the test does not depend on a fixed one.
  ULONG page = SysAdjustToPageMultiple(1);
  EXPECT_GT(page, 0u);
  EXPECT_EQ(SysAdjustToPageMultiple(page), page);
  EXPECT_EQ(SysAdjustToPageMultiple(0), 0u);
  EXPECT_EQ(SysReserveAddressRange(nullptr, 0), nullptr);
  // Three pages are reserved but one is committed, so only bytes up to page - 1 may be touched.
  // The range is decommitted before it is destroyed.
  auto* range = static_cast<char*>(SysReserveAddressRange(nullptr, 3 * page));
  ASSERT_NE(range, nullptr);
  ASSERT_EQ(SysCommitAddressRange(range, page), range);
  range[page - 1] = 9;
  EXPECT_TRUE(SysDecommitAddressRange(range, page));
  EXPECT_FALSE(SysDecommitAddressRange(nullptr, page));
  EXPECT_EQ(SysCommitAddressRange(nullptr, page), nullptr);
  EXPECT_TRUE(SysDestroyAddressRange(range));
  EXPECT_EQ(SysHeapCheck(), 4);
}

TEST(SysLayer, ReleaseControlDispatchesPendingMessages) {
  PostMessage(0, WM_USER, 0, 0);
  PostMessage(0, WM_USER + 1, 0, 0);
  // Takes the second message out from behind the first, which has to stay queued.
  EXPECT_EQ(SysReleaseControl(WM_USER + 1), 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER) << "only the one number was taken";
  EXPECT_EQ(SysReleaseControl(), 0);
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_NOREMOVE));
  for (int i = 0; i < 5; ++i) PostMessage(0, WM_USER, 0, 0);
  // Three of the five messages go out, and the two left are fewer than the next call allows, so
  // that call empties the queue and answers 0.
  EXPECT_EQ(SysCountReleaseControl(2), 2u) << "stops after three";
  EXPECT_EQ(SysCountReleaseControl(10), 0u) << "the queue ran dry";
}

// Filled by the window procedure and read by the test. It is cleared before each stage, so
// messages from creating the window do not count.
std::vector<UINT>* dispatched = new std::vector<UINT>;

// A pointer move runs a modal loop that lets only the button-ups through, as the grid's
// auto-scroll does.
LRESULT modalLoopProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  dispatched->push_back(message);
  if (message == WM_MOUSEMOVE) {
    // Pumps from inside a handler: both button-ups are dispatched to this same procedure before
    // the call returns.
    SysReleaseControl(WM_LBUTTONUP);
    dispatched->push_back(WM_NULL);  // the loop's end
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

DWORD pinnedTicks = 0;
DWORD pinned() { return pinnedTicks; }

TEST(SysLayer, AModalLoopInAHandlerTakesOnlyItsMessagesAndLeavesTheRestInOrder) {
  pinnedTicks = 1000;
  // Set before the timer is made, so that its period is measured on the pinned clock: started at
  // 1000 with 100 ms, it is due at 1100.
  platform::SetTickSource(pinned);
  WNDCLASS wc{0, modalLoopProc, 0, 0, 0, "ModalLoopClass"};
  RegisterClass(&wc);
  HWND w = CreateWindowEx(0, "ModalLoopClass", "m", WS_VISIBLE, 0, 0, 10, 10, 0, 0, 0, nullptr);
  SetTimer(w, 0, 100, nullptr);
  pinnedTicks = 1100;
  InvalidateRect(w, nullptr, FALSE);
  for (UINT m : {WM_MOUSEMOVE, WM_USER + 1, WM_LBUTTONUP, WM_KEYDOWN, WM_LBUTTONUP}) PostMessage(w, m, 0, 0);
  dispatched->clear();
  MSG m;
  // Takes the pointer move alone; its handler then draws the two button-ups past the other posted
  // messages.
  ASSERT_TRUE(PeekMessage(&m, w, 0, 0, PM_REMOVE));
  DispatchMessage(&m);
  EXPECT_EQ(*dispatched, (std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONUP, WM_LBUTTONUP, WM_NULL}));
  dispatched->clear();
  // The limit of ten keeps a paint or timer that kept returning from hanging the test; it would
  // fail the comparison instead.
  for (int i = 0; i < 10 && PeekMessage(&m, w, 0, 0, PM_REMOVE); ++i) DispatchMessage(&m);
  EXPECT_EQ(*dispatched, (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_PAINT, WM_TIMER}))
      << "posts in order, then the paint, then the timer";

  // Four more periods have passed since 1100, yet a single timer message is expected.
  pinnedTicks = 1500;
  dispatched->clear();
  SysReleaseControl(WM_TIMER);
  EXPECT_EQ(*dispatched, (std::vector<UINT>{WM_TIMER})) << "one message however late";
  KillTimer(w, 0);
  DestroyWindow(w);
  platform::SetTickSource(nullptr);
}

DWORD fakeTicks = 0;
// Each reading moves time on by 10 ms, so the delay ends without real waiting.
DWORD steppingTicks() { return fakeTicks += 10; }

TEST(SysLayer, DelayWaitsForTheTickCount) {
  platform::SetTickSource(steppingTicks);
  ULONG waited = SysDelay(35, 1);
  platform::SetTickSource(nullptr);
  // In steps of 10 the first wait to reach 35 is 40, the one multiple of 10 between these bounds.
  EXPECT_GE(waited, 35u);
  EXPECT_LT(waited, 50u);
}

TEST(SysLayer, NestedWaitCursorRestoresTheFirstCursor) {
  HCURSOR arrow = LoadCursor(0, IDC_ARROW), wait = LoadCursor(0, IDC_WAIT);
  SetCursor(arrow);
  SysBeginWait();
  EXPECT_EQ(GetCursor(), wait);
  // Stands for code that changes the cursor during the wait; the nested begin has to show the wait
  // cursor again.
  SetCursor(arrow);
  SysBeginWait();
  EXPECT_EQ(GetCursor(), wait) << "a nested begin reasserts";
  // Ends the inner wait, so the wait cursor stays. The cursor from before the first begin returns
  // with the outer end.
  SysEndWait();
  EXPECT_EQ(GetCursor(), wait);
  SysEndWait();
  EXPECT_EQ(GetCursor(), arrow);
  SysEndWait();
  EXPECT_EQ(GetCursor(), arrow) << "an unmatched end changes nothing";
}

class SysFiles : public ::testing::Test {
 protected:
  void TearDown() override {
    platform::ClearFileDialogAnswers();
  }
  testkit::ScratchFolder scratch_{"sysfiles"};
  const std::string dir_ = scratch_.Path().string();
};

TEST_F(SysFiles, CopyIsByteExactAcrossChunks) {
  std::string from = dir_ + "/from.bin", to = dir_ + "/to.bin";
  std::string content;
  // The byte pattern repeats every 256 bytes, and 40000 is no multiple of 4096, so a copy in
  // chunks of that size would end on a short one.
  for (int i = 0; i < 40000; ++i) content += static_cast<char>(i * 31);
  std::ofstream(from, std::ios::binary) << content;
  ASSERT_TRUE(SysFileCopy(from.c_str(), to.c_str()));
  std::ifstream in(to, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content);
  EXPECT_FALSE(SysFileCopy((dir_ + "/none").c_str(), to.c_str()));
  EXPECT_TRUE(SysFileExists(from.c_str()));
  EXPECT_TRUE(SysFileExists((dir_ + "/FROM.BIN").c_str()));
  EXPECT_FALSE(SysFileExists((dir_ + "/*.bin").c_str()));
}

TEST_F(SysFiles, FilterTextsSplitAndChosenDescriptionMovesFirst) {
  // A writable array is needed, because the split puts an end of text over each separator. Text
  // files has 10 letters, so its pattern starts at 11.
  char filter[] = "Text files|*.txt|Data files|*.csv|";
  SysSplitFilter(filter);
  EXPECT_STREQ(filter, "Text files");
  EXPECT_STREQ(filter + 11, "*.txt");
  unsigned index = 0;
  // Filters are counted in pairs from 1, so 2 is Data files.
  SysSetFilterAndIndex(filter, &index, 2);
  EXPECT_STREQ(filter, "Data files");
  EXPECT_EQ(index, 2u);
}

TEST_F(SysFiles, OpenDialogIsAnsweredByTheScript) {
  std::string data = dir_ + "/a.csv";
  std::ofstream(data) << "1";
  // Queued before the call: accepted, with this path and the second filter chosen. The call then
  // reports 2 through index and moves that filter's description to the front.
  platform::QueueFileDialogAnswer({true, data, 2});
  char file[256] = "";
  char filter[] = "Text|*.txt|Data|*.csv|";
  unsigned index = 1;
  ASSERT_TRUE(SysOpenFileDlg(file, sizeof file, "Open", dir_.c_str(), filter, 0, 1, &index));
  EXPECT_EQ(std::string(file), data);
  EXPECT_EQ(index, 2u);
  EXPECT_STREQ(filter, "Data");
  platform::FileDialogRequest asked = platform::LastFileDialogRequest();
  // The help argument of 1 adds OFN_SHOWHELP. The save call below passes 0 and its flags lack it.
  EXPECT_EQ(asked.flags, OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_SHOWHELP);
  EXPECT_EQ(asked.initialDir, dir_);

  char saveFilter[] = "Data|*.csv|";
  platform::QueueFileDialogAnswer({true, dir_ + "/b.csv", 0});
  // A null index and a null initial folder are accepted here.
  ASSERT_TRUE(SysSaveFileAsDlg(file, sizeof file, "Save", nullptr, saveFilter, "csv", 0, 0, 0, nullptr));
  EXPECT_EQ(platform::LastFileDialogRequest().flags, OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
  EXPECT_FALSE(SysOpenFileDlg(file, sizeof file, "Open", nullptr, nullptr, 0, 0, nullptr)) << "no answer: cancelled";
}

TEST(SysLayer, PlatformChecksAndNoReboot) {
  EXPECT_TRUE(RunningUnderWinNT());
  EXPECT_FALSE(RunningUnderWin95());
  EXPECT_FALSE(ForceReboot());
  char out[16] = "x";
  EXPECT_FALSE(SysGetUniversalName("C:\\data", out, sizeof out));
}

}  // namespace
