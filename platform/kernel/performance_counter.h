#pragma once
// The high-resolution counter: the monotonic clock at 10,000,000 ticks a second. A test puts in a
// value of its own, so code that spaces its work by the counter is checked without waiting.
#include <cstdint>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

union LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  int64_t QuadPart;
};

BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

namespace platform {
constexpr int64_t kPerformanceFrequency = 10000000;
// From now on the counter answers value, until ClearInjectedCounter.
void InjectPerformanceCounter(int64_t value);
void ClearInjectedCounter();
}  // namespace platform

#pragma GCC visibility pop
