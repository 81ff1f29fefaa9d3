/*
 * Answers the counter from the monotonic clock, or from an injected value for as long as the flag
 * beside it is set.
 */
#include "platform/kernel/performance_counter.h"

#include <time.h>

#include <atomic>

namespace {
std::atomic<bool> injected{false};
std::atomic<int64_t> injectedValue{0};
}  // namespace

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) return FALSE;
  if (injected.load()) {
    count->QuadPart = injectedValue.load();
    return TRUE;
  }
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // One tick is 100 ns, so 2 s and 500 ns give 20,000,005.
  count->QuadPart = int64_t(ts.tv_sec) * platform::kPerformanceFrequency + ts.tv_nsec / 100;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) return FALSE;
  frequency->QuadPart = platform::kPerformanceFrequency;
  return TRUE;
}

namespace platform {

void InjectPerformanceCounter(int64_t value) {
  // The value goes in before the flag, so a reader that sees the flag never picks up an older
  // value.
  injectedValue.store(value);
  injected.store(true);
}

void ClearInjectedCounter() { injected.store(false); }

}  // namespace platform
