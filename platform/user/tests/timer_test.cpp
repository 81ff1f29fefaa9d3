/*
 * Drives window and thread timers through the message queue on a tick count that the tests set by
 * hand, so no test waits for real time. The fixture makes two hidden windows; a test sets timers,
 * moves ticks and collects WM_TIMER messages with due(), or peeks and dispatches them itself.
 * Moving ticks delivers nothing until the queue is asked for messages.
 */
#include "platform/user/timer.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/local_time.h"
#include "platform/user/window.h"

namespace {

DWORD ticks = 0;
DWORD fakeTicks() { return ticks; }

LRESULT quietProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(hwnd, message, wParam, lParam);
}

struct ProcCall {
  HWND hwnd;
  UINT message;
  UINT_PTR id;
  DWORD tick;
};
std::vector<ProcCall> procCalls;
void recordingTimerProc(HWND hwnd, UINT message, UINT_PTR id, DWORD tick) {
  procCalls.push_back({hwnd, message, id, tick});
}

// Hidden windows under a tick count the test moves, starting near the wrap of 2^32.
class TimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 256 ticks before the wrap: a second period due at start + 350 falls at tick 94, so comparing
    // due times as plain unsigned numbers would fail.
    ticks = 0xFFFFFF00u;
    platform::SetTickSource(fakeTicks);
    WNDCLASS wc{0, quietProc, 0, 0, 0, "TimerTestClass"};
    // From the second test on this returns FALSE, as the class name is already registered, and the
    // earlier registration serves.
    RegisterClass(&wc);
    a = CreateWindowEx(0, "TimerTestClass", "a", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    b = CreateWindowEx(0, "TimerTestClass", "b", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    procCalls.clear();
  }
  // Destroying the windows ends timers a test left on them. A test that destroyed a itself sets it
  // to 0, which DestroyWindow refuses harmlessly.
  void TearDown() override {
    DestroyWindow(a);
    DestroyWindow(b);
    platform::SetTickSource(nullptr);
  }
  // The timer messages due now, taken one by one.
  std::vector<MSG> due() {
    // Removing a timer message sets its next due time a full period ahead, so while ticks stands
    // still a timer turns up once. The limit of 10 ends the loop should one keep firing.
    std::vector<MSG> out;
    MSG m;
    while (out.size() < 10 && PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE)) out.push_back(m);
    return out;
  }
  HWND a = 0, b = 0;
};

TEST_F(TimerTest, PeriodicOneMessageHoweverLateCountedOnFromNow) {
  DWORD start = ticks;
  // Id 0 is a usable id for a window's timer: the message and KillTimer use 0, while SetTimer
  // answers 1, since 0 means failure.
  ASSERT_NE(SetTimer(a, 0, 100, nullptr), 0u);
  ticks = start + 99;
  EXPECT_TRUE(due().empty()) << "nothing before the period";
  ticks = start + 250;
  std::vector<MSG> late = due();
  ASSERT_EQ(late.size(), 1u) << "two periods late is still one message";
  EXPECT_EQ(late[0].hwnd, a);
  EXPECT_EQ(late[0].wParam, 0u);
  EXPECT_EQ(late[0].lParam, 0);
  ticks = start + 349;
  EXPECT_TRUE(due().empty()) << "the next is due 100 after the late one";
  ticks = start + 350;
  EXPECT_EQ(due().size(), 1u);
  EXPECT_TRUE(KillTimer(a, 0));
  ticks = start + 10000;
  EXPECT_TRUE(due().empty()) << "killed";
  EXPECT_FALSE(KillTimer(a, 0));
}

TEST_F(TimerTest, TheSameIdReplacesAndAnotherWindowsIdIsAnotherTimer) {
  DWORD start = ticks;
  SetTimer(a, 5, 100, nullptr);
  // Replaces the entry (a, 5), moving its due time from start + 100 to start + 300; b's timer has
  // the same id under another key.
  SetTimer(a, 5, 300, nullptr);
  SetTimer(b, 5, 200, nullptr);
  ticks = start + 100;
  EXPECT_TRUE(due().empty()) << "the second call replaced the period";
  ticks = start + 200;
  std::vector<MSG> first = due();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].hwnd, b);
  KillTimer(b, 5);
  ticks = start + 300;
  std::vector<MSG> second = due();
  ASSERT_EQ(second.size(), 1u) << "killing b's timer 5 left a's";
  EXPECT_EQ(second[0].hwnd, a);
  EXPECT_EQ(second[0].wParam, 5u);
}

TEST_F(TimerTest, NoRemoveLeavesTheTimerDue) {
  DWORD start = ticks;
  SetTimer(a, 1, 100, nullptr);
  ticks = start + 100;
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_TRUE(PeekMessage(&m, a, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessage(&m, b, WM_TIMER, WM_TIMER, PM_NOREMOVE)) << "another window's filter";
  EXPECT_EQ(due().size(), 1u);
  KillTimer(a, 1);
}

TEST_F(TimerTest, DispatchCallsTheProcedureOfALiveTimerOnly) {
  DWORD start = ticks;
  SetTimer(a, 7, 100, recordingTimerProc);
  ticks = start + 120;
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, a, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.lParam, reinterpret_cast<LPARAM>(&recordingTimerProc));
  DispatchMessage(&m);
  ASSERT_EQ(procCalls.size(), 1u);
  EXPECT_EQ(procCalls[0].hwnd, a);
  EXPECT_EQ(procCalls[0].message, WM_TIMER);
  EXPECT_EQ(procCalls[0].id, 7u);
  // The procedure gets the current tick, 120 after the start, not the due time at 100.
  EXPECT_EQ(procCalls[0].tick, start + 120);

  KillTimer(a, 7);
  DispatchMessage(&m);
  // There is no timer (b, 7), so the genuine procedure pointer in lParam must not be enough to get
  // it called.
  MSG forged{b, WM_TIMER, 7, reinterpret_cast<LPARAM>(&recordingTimerProc), 0, {0, 0}};
  DispatchMessage(&forged);
  EXPECT_EQ(procCalls.size(), 1u) << "no timer, no call";
}

TEST_F(TimerTest, ThreadTimersGetIdsAndWindowTimersEndWithTheWindow) {
  DWORD start = ticks;
  UINT_PTR one = SetTimer(0, 0, 100, recordingTimerProc);
  UINT_PTR two = SetTimer(0, 0, 100, recordingTimerProc);
  EXPECT_NE(one, 0u);
  EXPECT_NE(one, two);
  // Moves the first timer's due time to start + 500, which leaves the second alone due at start +
  // 100.
  EXPECT_EQ(SetTimer(0, one, 500, recordingTimerProc), one) << "its own id replaces";
  SetTimer(a, 3, 100, nullptr);
  DestroyWindow(a);
  a = 0;
  ticks = start + 100;
  std::vector<MSG> fired = due();
  ASSERT_EQ(fired.size(), 1u) << "the window's timer went with it; thread timer one waits for 500";
  EXPECT_EQ(fired[0].hwnd, 0u);
  EXPECT_EQ(fired[0].wParam, two);
  KillTimer(0, one);
  KillTimer(0, two);
  EXPECT_EQ(SetTimer(0x7FFFFFF0u, 1, 100, nullptr), 0u) << "no such window";
}

}  // namespace
