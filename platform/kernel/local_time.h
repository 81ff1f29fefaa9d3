#pragma once
// Wall-clock and tick time. Tests replace the clock so that texts holding a time are exact.
#include <ctime>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

struct SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
};

void GetLocalTime(SYSTEMTIME* time);
// Milliseconds since an arbitrary start, wrapping at 2^32.
DWORD GetTickCount();

namespace platform {
using LocalTimeSource = void (*)(SYSTEMTIME* time);
using TickSource = DWORD (*)();
// A null source gives the system's clock back.
void SetLocalTimeSource(LocalTimeSource source);
void SetTickSource(TickSource source);
// The C library's time(): seconds since 1970 of the local clock above, so a replaced clock
// moves it too.
std::time_t CurrentTime();
}  // namespace platform

#pragma GCC visibility pop
