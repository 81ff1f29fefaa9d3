#include "platform/user/message.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/kernel/local_time.h"
#include "platform/kernel/process.h"

namespace {

struct Queue {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<MSG> messages;
};

// Queues live as long as the process: another thread may post to a thread that has ended.
std::mutex registryMutex;
std::map<DWORD, std::shared_ptr<Queue>>* queues = new std::map<DWORD, std::shared_ptr<Queue>>;
platform::WindowProcLookup windowProcLookup = nullptr;

std::shared_ptr<Queue> queueOf(DWORD thread) {
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& q = (*queues)[thread];
  if (!q) q = std::make_shared<Queue>();
  return q;
}

bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  if (hwnd && m.hwnd != hwnd) return false;
  if (first == 0 && last == 0) return true;
  return m.message >= first && m.message <= last;
}

BOOL post(DWORD thread, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto q = queueOf(thread);
  {
    std::lock_guard<std::mutex> lock(q->mutex);
    q->messages.push_back(MSG{hwnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}});
  }
  q->ready.notify_all();
  return TRUE;
}

bool take(Queue& q, MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (!matches(*it, hwnd, first, last)) continue;
    if (msg) *msg = *it;
    if (remove) q.messages.erase(it);
    return true;
  }
  return false;
}

}  // namespace

// Without windows of their own, posts to a window go to the posting thread's queue.
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return post(GetCurrentThreadId(), hwnd, message, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return post(threadId, 0, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { PostThreadMessage(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  auto q = queueOf(GetCurrentThreadId());
  std::lock_guard<std::mutex> lock(q->mutex);
  return take(*q, msg, hwnd, first, last, remove & PM_REMOVE) ? TRUE : FALSE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  auto q = queueOf(GetCurrentThreadId());
  std::unique_lock<std::mutex> lock(q->mutex);
  MSG m{};
  q->ready.wait(lock, [&] { return take(*q, &m, hwnd, first, last, true); });
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL TranslateMessage(const MSG*) { return FALSE; }

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg || !msg->hwnd || !windowProcLookup) return 0;
  WNDPROC proc = windowProcLookup(msg->hwnd);
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

namespace platform {
WindowProcLookup SetWindowProcLookup(WindowProcLookup lookup) {
  WindowProcLookup previous = windowProcLookup;
  windowProcLookup = lookup;
  return previous;
}
}  // namespace platform
