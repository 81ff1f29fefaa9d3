#pragma once
// Process and thread basics.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

void Sleep(DWORD milliseconds);
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();

// Ends the process with the exit code. Every fatal path goes through here, so a test can install
// a hook that observes the end instead; when a hook returns, ExitProcess returns to its caller.
void ExitProcess(UINT exitCode);

namespace platform {
using ExitHook = void (*)(UINT exitCode);
// Installs the hook (null restores the real exit); returns the previous one.
ExitHook SetExitHook(ExitHook hook);
// Every Sleep goes through the hook when one is installed (tests record pauses instead of
// waiting); null restores the real pause. Returns the previous hook.
using SleepHook = void (*)(DWORD milliseconds);
SleepHook SetSleepHook(SleepHook hook);
}  // namespace platform

#pragma GCC visibility pop
