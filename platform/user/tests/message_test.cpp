#include "platform/user/message.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/kernel/process.h"

namespace {

std::vector<UINT> seen;

LRESULT recordingProc(HWND, UINT message, WPARAM, LPARAM) {
  seen.push_back(message);
  return 7;
}

WNDPROC lookup(HWND hwnd) { return hwnd == 42 ? recordingProc : nullptr; }

TEST(MessageQueue, EmptyHeadlessQueueHasNothingToPump) {
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));
}

TEST(MessageQueue, PeekFiltersRemovesAndDispatches) {
  platform::WindowProcLookup previous = platform::SetWindowProcLookup(lookup);
  seen.clear();
  PostMessage(42, WM_USER + 1, 0, 0);
  PostMessage(43, WM_USER + 2, 0, 0);
  PostMessage(42, WM_TIMER, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_TIMER);
  ASSERT_TRUE(PeekMessage(&m, 43, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  int dispatched = 0;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    EXPECT_EQ(DispatchMessage(&m), 7);
    ++dispatched;
  }
  EXPECT_EQ(dispatched, 2);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_TIMER}));
  platform::SetWindowProcLookup(previous);
}

TEST(MessageQueue, GetMessageWaitsForAnotherThreadsPost) {
  DWORD me = GetCurrentThreadId();
  std::thread poster([me] {
    PostThreadMessage(me, WM_USER, 5, 0);
    PostThreadMessage(me, WM_QUIT, 0, 0);
  });
  MSG m;
  EXPECT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0)) << "WM_QUIT ends the loop";
  poster.join();
}

}  // namespace
