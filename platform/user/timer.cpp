/*
 * Keeps periodic timers in one table for the process, keyed by window and id, with window 0 for
 * thread timers. A timer is a due time and not a queued message: the message queue asks
 * TakeDueTimer for one and MillisecondsToNextTimer how long to wait. Access to the table goes
 * through timerMutex.
 */
#include "platform/user/timer.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

#include "platform/kernel/last_error.h"
#include "platform/kernel/local_time.h"
#include "platform/kernel/process.h"
#include "platform/user/window.h"

namespace {

struct Timer {
  DWORD thread;
  UINT period;
  // A tick count that may have wrapped, so it is compared through untilDue and not directly.
  DWORD due;
  TIMERPROC proc;
};

using Key = std::pair<HWND, UINT_PTR>;

std::mutex timerMutex;
// Not freed, so the table outlives static destruction.
auto* timers = new std::map<Key, Timer>;
UINT_PTR nextThreadTimer = 1;

// Tick counts wrap at 2^32, so a due time is compared by its signed distance.
int32_t untilDue(const Timer& t, DWORD now) { return static_cast<int32_t>(t.due - now); }

bool selected(const Key& key, const Timer& t, DWORD thread, HWND hwnd) {
  return t.thread == thread && (!hwnd || key.first == hwnd);
}

// Skips 0, which in SetTimer asks for a new id, and ids still in use by other thread timers. Needs
// timerMutex held.
UINT_PTR freeThreadTimerId() {
  while (nextThreadTimer == 0 || timers->count(Key{0, nextThreadTimer})) ++nextThreadTimer;
  return nextThreadTimer++;
}

}  // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT milliseconds, TIMERPROC proc) {
  DWORD thread = hwnd ? platform::WindowThread(hwnd) : GetCurrentThreadId();
  if (hwnd && (!thread || !IsWindow(hwnd))) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  // 0 becomes 10, and the upper limit of 2^31 - 1 keeps the signed distance in untilDue from
  // overflowing.
  UINT period = std::min(std::max(milliseconds, USER_TIMER_MINIMUM), USER_TIMER_MAXIMUM);
  {
    // The lock ends before the queue is woken, as the woken thread will want it.
    std::lock_guard<std::mutex> lock(timerMutex);
    auto mineAlready = timers->find(Key{0, id});
    // Thread timers of different threads share window 0, so an id belonging to another thread gets
    // a fresh one instead of replacing that timer.
    if (!hwnd && (id == 0 || mineAlready == timers->end() || mineAlready->second.thread != thread))
      id = freeThreadTimerId();
    (*timers)[Key{hwnd, id}] = Timer{thread, period, GetTickCount() + period, proc};
  }
  platform::WakeMessageQueue(thread);  // a waiting loop takes the new due time
  // A window's timer 0 is stored under 0 but answered as 1, since 0 reports failure.
  return hwnd && id == 0 ? 1 : id;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(timerMutex);
  return timers->erase(Key{hwnd, id}) ? TRUE : FALSE;
}

namespace platform {

bool TakeDueTimer(DWORD thread, HWND hwnd, DWORD now, bool remove, MSG* msg) {
  std::lock_guard<std::mutex> lock(timerMutex);
  auto earliest = timers->end();
  for (auto it = timers->begin(); it != timers->end(); ++it) {
    if (!selected(it->first, it->second, thread, hwnd) || untilDue(it->second, now) > 0) continue;
    // The longest overdue wins, -150 before -100. Once removed it is due in the future, so the
    // others get their turn.
    if (earliest == timers->end() || untilDue(it->second, now) < untilDue(earliest->second, now)) earliest = it;
  }
  if (earliest == timers->end()) return false;
  msg->hwnd = earliest->first.first;
  msg->message = WM_TIMER;
  msg->wParam = earliest->first.second;
  msg->lParam = reinterpret_cast<LPARAM>(earliest->second.proc);
  msg->time = now;
  // However late, one message: the next one is a full period from now.
  if (remove) earliest->second.due = now + earliest->second.period;
  return true;
}

int MillisecondsToNextTimer(DWORD thread, HWND hwnd, DWORD now) {
  std::lock_guard<std::mutex> lock(timerMutex);
  int next = -1;
  for (const auto& entry : *timers) {
    if (!selected(entry.first, entry.second, thread, hwnd)) continue;
    // Overdue counts as 0, which keeps a negative distance apart from the -1 for no timer.
    int until = std::max<int32_t>(untilDue(entry.second, now), 0);
    if (next < 0 || until < next) next = until;
  }
  return next;
}

TIMERPROC TimerProcedure(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(timerMutex);
  auto it = timers->find(Key{hwnd, id});
  return it == timers->end() ? nullptr : it->second.proc;
}

void KillWindowTimers(HWND hwnd) {
  // Window 0 would match the thread timers of the whole process.
  if (!hwnd) return;
  std::lock_guard<std::mutex> lock(timerMutex);
  // Keys sort by window and then id, so a window's timers lie together from (hwnd, 0) on.
  auto it = timers->lower_bound(Key{hwnd, 0});
  while (it != timers->end() && it->first.first == hwnd) it = timers->erase(it);
}

}  // namespace platform
