#include "platform/kernel/process.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<platform::ExitHook> exitHook{nullptr};
}

void Sleep(DWORD milliseconds) {
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() { return static_cast<DWORD>(syscall(SYS_gettid)); }

void ExitProcess(UINT exitCode) {
  if (platform::ExitHook hook = exitHook.load()) {
    hook(exitCode);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(static_cast<int>(exitCode));
}

namespace platform {
ExitHook SetExitHook(ExitHook hook) { return exitHook.exchange(hook); }
}  // namespace platform
