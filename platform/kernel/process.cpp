#include "platform/kernel/process.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {
std::atomic<platform::ExitHook> exitHook{nullptr};
std::atomic<platform::SleepHook> sleepHook{nullptr};

// The id is asked of the system once a thread: message queues look it up on every post. A
// forked child's thread has a new id, so the fork forgets the one it knew.
thread_local DWORD threadId = 0;
void forgetThreadId() { threadId = 0; }
const int forgetOnFork = pthread_atfork(nullptr, nullptr, forgetThreadId);
}  // namespace

void Sleep(DWORD milliseconds) {
  if (platform::SleepHook hook = sleepHook.load()) {
    hook(milliseconds);
    return;
  }
  timespec ts{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

DWORD GetCurrentProcessId() { return static_cast<DWORD>(getpid()); }

DWORD GetCurrentThreadId() {
  static_cast<void>(forgetOnFork);
  if (!threadId) threadId = static_cast<DWORD>(syscall(SYS_gettid));
  return threadId;
}

void ExitProcess(UINT exitCode) {
  if (platform::ExitHook hook = exitHook.load()) {
    hook(exitCode);
    return;
  }
  std::fflush(nullptr);
  std::_Exit(static_cast<int>(exitCode));
}

namespace platform {

SleepHook SetSleepHook(SleepHook hook) { return sleepHook.exchange(hook); }

ExitHook SetExitHook(ExitHook hook) { return exitHook.exchange(hook); }
}  // namespace platform
