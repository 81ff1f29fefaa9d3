/*
 * Drives the message queue through its public calls: posts filtered by window and message range,
 * dispatch to a window procedure, the order in which posts, paints and timers come out, and waits
 * ended by another thread or a due timer. The first test needs no real window, because it swaps in
 * its own procedure lookup for two made-up handles. The QueueOrder tests create a real window
 * whose procedure records its paints. Timer tests run either on a fake tick counter or in real
 * time, and the procedures report through file-level vectors that are cleared before use.
 */
#include "platform/user/message.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/kernel/local_time.h"
#include "platform/kernel/process.h"
#include "platform/user/timer.h"
#include "platform/user/window.h"

namespace {

std::vector<UINT> seen;

// The 7 is there to be recognised: DispatchMessage has to hand the procedure's own result back.
LRESULT recordingProc(HWND, UINT message, WPARAM, LPARAM) {
  seen.push_back(message);
  return 7;
}

WNDPROC lookup(HWND hwnd) { return hwnd == 42 ? recordingProc : nullptr; }

// Posted messages only: the range leaves out WM_PAINT of windows other tests left behind.
constexpr UINT kFirstPosted = WM_QUIT, kLastPosted = WM_USER + 100;

TEST(MessageQueue, PeekFiltersRemovesAndDispatches) {
  // The earlier lookup is put back at the end, because the QueueOrder tests dispatch to real
  // windows.
  platform::WindowProcLookup previous = platform::SetWindowProcLookup(lookup);
  seen.clear();
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, kFirstPosted, kLastPosted, PM_REMOVE));
  PostMessage(42, WM_USER + 1, 0, 0);
  PostMessage(43, WM_USER + 2, 0, 0);
  PostMessage(42, WM_USER + 3, 0, 0);
  // A range of one message finds the third post past the two before it, and PM_NOREMOVE leaves it
  // queued, so the loop below still counts it.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 3, WM_USER + 3, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_USER + 3u);
  // A range of 0 to 0 means no message filter, so only the window decides. Taking out 43's post
  // leaves WM_USER + 1 and WM_USER + 3 in their order, the two that get dispatched.
  ASSERT_TRUE(PeekMessage(&m, 43, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_USER + 2u);
  int dispatched = 0;
  while (PeekMessage(&m, 0, kFirstPosted, kLastPosted, PM_REMOVE)) {
    TranslateMessage(&m);
    EXPECT_EQ(DispatchMessage(&m), 7);
    ++dispatched;
  }
  EXPECT_EQ(dispatched, 2);
  EXPECT_EQ(seen, (std::vector<UINT>{WM_USER + 1, WM_USER + 3}));
  platform::SetWindowProcLookup(previous);
}

DWORD ticks = 0;
DWORD fakeTicks() { return ticks; }

std::vector<UINT> paintSeen;
bool validateOnPaint = false;
// Returning without BeginPaint leaves the window invalid, so WM_PAINT comes again until
// validateOnPaint is set.
LRESULT paintCountingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
  paintSeen.push_back(message);
  if (validateOnPaint) ValidateRect(hwnd, nullptr);
  return 0;
}

class QueueOrder : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASS wc{0, paintCountingProc, 0, 0, 0, "QueueOrderClass"};
    RegisterClass(&wc);
    w = CreateWindowEx(0, "QueueOrderClass", "w", WS_VISIBLE, 0, 0, 20, 20, 0, 0, 0, nullptr);
    paintSeen.clear();
    validateOnPaint = false;
  }
  void TearDown() override {
    DestroyWindow(w);
    // Without this the frozen fake clock would outlive its test, and the test that waits for a
    // timer in real time would see no time pass.
    platform::SetTickSource(nullptr);
  }
  HWND w = 0;
};

TEST_F(QueueOrder, PostThenPaintUntilValidatedThenTimer) {
  ticks = 1000;
  platform::SetTickSource(fakeTicks);
  SetTimer(w, 0, 100, nullptr);
  // The timer set at 1000 with a period of 100 is due at 1100, so post, paint and timer are all
  // pending before the first GetMessage.
  ticks = 1100;
  InvalidateRect(w, nullptr, FALSE);
  PostMessage(w, WM_USER + 9, 0, 0);
  std::vector<UINT> order;
  MSG m;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(GetMessage(&m, w, 0, 0));
    order.push_back(m.message);
    DispatchMessage(&m);
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 9, WM_PAINT, WM_PAINT})) << "paint stays until validated";
  EXPECT_EQ(paintSeen.size(), 2u);
  validateOnPaint = true;
  ASSERT_TRUE(GetMessage(&m, w, 0, 0));
  EXPECT_EQ(m.message, WM_PAINT);
  DispatchMessage(&m);
  ASSERT_TRUE(GetMessage(&m, w, 0, 0));
  EXPECT_EQ(m.message, WM_TIMER);
  // The clock stands at 1100 and the timer has just fired, so it is not due again before 1200 and
  // nothing is left to find.
  EXPECT_FALSE(PeekMessage(&m, w, 0, 0, PM_NOREMOVE));
  KillTimer(w, 0);
}

TEST_F(QueueOrder, NoPaintForAHiddenWindowOrOneUnderAHiddenParent) {
  HWND child = CreateWindowEx(0, "QueueOrderClass", "c", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, w, 0, 0, nullptr);
  InvalidateRect(w, nullptr, FALSE);
  InvalidateRect(child, nullptr, FALSE);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "no-remove leaves it invalid";
  ShowWindow(w, SW_HIDE);
  // The parent is hidden itself. The child still has WS_VISIBLE, but it gets no paint either while
  // its parent is hidden.
  EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_REMOVE));
  EXPECT_FALSE(PeekMessage(&m, child, WM_PAINT, WM_PAINT, PM_REMOVE));
  ShowWindow(w, SW_SHOW);
  // The band spans the full width of 20 on rows 0 to 7, so what remains is still one box, rows 8
  // to 19.
  RECT top{0, 0, 20, 8};
  ValidateRect(w, &top);
  RECT left;
  ASSERT_TRUE(GetUpdateRect(w, &left, FALSE));
  EXPECT_EQ(left.top, 8) << "a band across the whole box is taken off";
  RECT hole{5, 10, 10, 15};
  ValidateRect(w, &hole);
  GetUpdateRect(w, &left, FALSE);
  EXPECT_EQ(left.top, 8) << "a hole cannot be taken off a box, so it stays to be painted";
  ValidateRect(w, nullptr);
  EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessage(&m, child, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  DestroyWindow(child);
  EXPECT_FALSE(PeekMessage(&m, child, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "a destroyed window paints nothing";
}

TEST_F(QueueOrder, AWaitingGetMessageWakesForAnotherThreadsPost) {
  std::thread poster([this] {
    Sleep(30);  // so that the main thread is already waiting
    PostMessage(w, WM_USER, 5, 0);
  });
  MSG m;
  // The range matters: the new window may have a paint pending, which would end the wait before
  // the post arrives.
  ASSERT_TRUE(GetMessage(&m, w, kFirstPosted, kLastPosted)) << "a post to a window goes to its thread";
  EXPECT_EQ(m.message, WM_USER);
  EXPECT_EQ(m.wParam, 5u);
  poster.join();

  // Read here and not in the lambda, where it would give the posting thread's own id.
  DWORD me = GetCurrentThreadId();
  std::thread quitter([me] {
    Sleep(30);
    PostThreadMessage(me, WM_QUIT, 0, 0);
  });
  EXPECT_FALSE(GetMessage(&m, 0, kFirstPosted, kLastPosted)) << "WM_QUIT ends the loop";
  quitter.join();
}

// A window's update box belongs to its thread: another thread's invalidation waits in the queue
// and wakes the waiting thread, whose GetMessage then finds the paint of exactly that box.
TEST_F(QueueOrder, AnotherThreadsInvalidationWakesTheWindowsThreadAndPaintsThere) {
  RECT part{3, 4, 9, 12};
  std::thread painter([this, &part] {
    Sleep(30);  // so that the main thread is already waiting
    EXPECT_TRUE(InvalidateRect(w, &part, FALSE));
  });
  MSG m;
  ASSERT_TRUE(GetMessage(&m, w, WM_PAINT, WM_PAINT));
  painter.join();
  EXPECT_EQ(m.hwnd, w);
  RECT box;
  // GetMessage does not use up a paint: the box stays until ValidateRect, so it can still be read
  // here.
  ASSERT_TRUE(GetUpdateRect(w, &box, FALSE));
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{3, 4, 9, 12}));
  ValidateRect(w, nullptr);
  std::thread whole([this] { InvalidateRect(w, nullptr, FALSE); });
  // Joining first makes sure the invalidation is already queued, so the empty update box below is
  // not just a matter of timing.
  whole.join();
  EXPECT_FALSE(GetUpdateRect(w, &box, FALSE)) << "nothing changes before the window's thread looks";
  ASSERT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  ASSERT_TRUE(GetUpdateRect(w, &box, FALSE));
  EXPECT_EQ((std::vector<LONG>{box.left, box.top, box.right, box.bottom}), (std::vector<LONG>{0, 0, 20, 20}));
  ValidateRect(w, nullptr);
}

TEST_F(QueueOrder, AWaitingGetMessageWakesAtTheNextDueTimer) {
  SetTimer(w, 2, 20, nullptr);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, w, WM_TIMER, WM_TIMER));
  EXPECT_EQ(m.wParam, 2u);
  // The same id is armed again. WaitMessage may return for something other than the timer, so the
  // loop peeks again after each wake.
  SetTimer(w, 2, 20, nullptr);
  while (!PeekMessage(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE)) EXPECT_TRUE(WaitMessage());
  EXPECT_EQ(m.wParam, 2u);
  KillTimer(w, 2);
}

}  // namespace
