#pragma once
// Periodic timers of windows and threads. Due times come from the tick count, so a test that
// replaces the tick source moves them. A due timer reaches its thread's queue as WM_TIMER only
// when nothing else is waiting there.
#include "platform/user/message.h"

#pragma GCC visibility push(default)

typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT_PTR id, DWORD tick);

constexpr UINT USER_TIMER_MINIMUM = 10;
constexpr UINT USER_TIMER_MAXIMUM = 0x7FFFFFFF;

// Starts or replaces the timer (hwnd, id). A null window makes a thread timer and answers its id.
// 0 when hwnd names no window.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

namespace platform {
// For the message queue: the earliest due timer of the thread (filtered by hwnd when not 0)
// as WM_TIMER in msg; removing it counts its next due time from now.
bool TakeDueTimer(DWORD thread, HWND hwnd, DWORD now, bool remove, MSG* msg);
// Until the thread's next timer of the filter is due: 0 when one is, -1 for none.
int MillisecondsToNextTimer(DWORD thread, HWND hwnd, DWORD now);
// The procedure the timer was set with, null for none or no such timer.
TIMERPROC TimerProcedure(HWND hwnd, UINT_PTR id);
// A destroyed window's timers end with it.
void KillWindowTimers(HWND hwnd);
}  // namespace platform

#pragma GCC visibility pop
