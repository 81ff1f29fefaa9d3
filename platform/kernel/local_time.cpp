/*
 * Serves wall-clock and tick time through one replaceable function pointer each, using the
 * system's clocks while a pointer is null. The two are independent: replacing the local time
 * leaves GetTickCount as it was.
 */
#include "platform/kernel/local_time.h"

#include <time.h>

#include <atomic>

namespace {

std::atomic<platform::LocalTimeSource> localSource{nullptr};
std::atomic<platform::TickSource> tickSource{nullptr};

void systemLocalTime(SYSTEMTIME* out) {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  out->wYear = static_cast<WORD>(local.tm_year + 1900);
  out->wMonth = static_cast<WORD>(local.tm_mon + 1);
  out->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  out->wDay = static_cast<WORD>(local.tm_mday);
  out->wHour = static_cast<WORD>(local.tm_hour);
  out->wMinute = static_cast<WORD>(local.tm_min);
  out->wSecond = static_cast<WORD>(local.tm_sec);
  out->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

}  // namespace

void GetLocalTime(SYSTEMTIME* time) {
  if (!time) return;
  // Loaded once, so a source reset to null by another thread between the test and the call cannot
  // be called as null.
  platform::LocalTimeSource source = localSource.load();
  if (source) source(time);
  else systemLocalTime(time);
}

DWORD GetTickCount() {
  platform::TickSource source = tickSource.load();
  if (source) return source();
  // The coarse clock moves with the system tick, a few milliseconds, as a tick count always has;
  // reading it costs a fraction of the fine clock, and every queued message reads it.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
  // The sum is made in 64 bits and the cast keeps the low 32, which gives the wrap: 4294968 s is
  // 4294968000 ms and returns 704.
  return static_cast<DWORD>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

namespace platform {
void SetLocalTimeSource(LocalTimeSource source) { localSource.store(source); }
void SetTickSource(TickSource source) { tickSource.store(source); }

std::time_t CurrentTime() {
  if (!localSource.load()) return std::time(nullptr);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  tm local{};
  local.tm_year = now.wYear - 1900;
  local.tm_mon = now.wMonth - 1;
  local.tm_mday = now.wDay;
  local.tm_hour = now.wHour;
  local.tm_min = now.wMinute;
  local.tm_sec = now.wSecond;
  // A SYSTEMTIME does not say whether daylight saving applies, so -1 has mktime work it out from
  // the date.
  local.tm_isdst = -1;
  return std::mktime(&local);
}
}  // namespace platform
