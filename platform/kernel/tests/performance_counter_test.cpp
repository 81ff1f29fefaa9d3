/*
 * Checks the tick counter and the hook that replaces Sleep. Both are process-wide settings, so
 * each test removes what it installed before it ends.
 */
#include "platform/kernel/performance_counter.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/kernel/process.h"

namespace {

// Kept at namespace scope because the hook is a plain function pointer and carries no data of its
// own.
std::vector<DWORD> pauses;
void record(DWORD ms) { pauses.push_back(ms); }

TEST(PerformanceCounter, RunsAtTenMillionTicksAndAnswersAnInjectedValue) {
  LARGE_INTEGER f{}, a{}, b{};
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  EXPECT_LE(a.QuadPart, b.QuadPart);
  platform::InjectPerformanceCounter(32782);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  EXPECT_EQ(a.QuadPart, 32782);
  platform::ClearInjectedCounter();
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  EXPECT_GE(a.QuadPart, b.QuadPart);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

TEST(SleepHook, TakesEveryPauseUntilRemoved) {
  pauses.clear();
  EXPECT_EQ(platform::SetSleepHook(record), nullptr);
  Sleep(5);
  Sleep(0);
  EXPECT_EQ(platform::SetSleepHook(nullptr), &record);
  // Must not be recorded: the hook is gone, so the list stays at 5 and 0.
  Sleep(0);
  EXPECT_EQ(pauses, (std::vector<DWORD>{5, 0}));
}

}  // namespace
