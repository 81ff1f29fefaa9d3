#include "platform/user/message.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/kernel/local_time.h"
#include "platform/kernel/process.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/timer.h"
#include "platform/user/window.h"

namespace {

struct InputExtra {
  platform::KeyStates keys;
  std::string text;
};

struct Entry {
  MSG msg;
  std::unique_ptr<InputExtra> input;  // null for a plain post
};

struct Invalidation {
  HWND hwnd;
  RECT rect;
  bool whole, erase;
};

struct Queue {
  explicit Queue(DWORD id) : thread(id) {}
  const DWORD thread;
  std::mutex mutex;
  std::deque<Entry> messages;
  std::vector<Invalidation> invalidations;  // from other threads, applied by this one
  bool waiting = false;
  int wakeFd = -1;  // made on the first wait
};

// Queues live as long as the process: another thread may post to a thread that has ended.
std::mutex registryMutex;
auto* queues = new std::unordered_map<DWORD, std::unique_ptr<Queue>>;
std::mutex ownersMutex;
auto* owners = new std::unordered_map<HWND, DWORD>;
// Bumped whenever a window comes or goes, so that a thread may keep its last answer.
std::atomic<uint64_t> ownersGeneration{1};
std::atomic<platform::WindowProcLookup> windowProcLookup{nullptr};
std::atomic<platform::MessageWait> messageWait{nullptr};
std::atomic<platform::DisplayPoll> displayPoll{nullptr};

// What a thread keeps for itself on the way of every post, in one place: each thread-local
// variable of a shared library costs a lookup on every use, and one that needs a destructor a
// check more.
struct PerThread {
  Queue* queue = nullptr;
  // The last owner lookup, good while the generation stands.
  uint64_t ownerGeneration = 0;
  HWND ownerOf = 0;
  DWORD owner = 0;
  // The key message taken last, for TranslateMessage.
  MSG lastKey{};
};
// The library is loaded with the program, so its few bytes sit in the static block.
thread_local PerThread perThread __attribute__((tls_model("initial-exec")));
thread_local std::string lastText;  // typed with lastKey

Queue& queueOf(DWORD thread) {
  std::lock_guard<std::mutex> lock(registryMutex);
  auto& q = (*queues)[thread];
  if (!q) q = std::make_unique<Queue>(thread);
  return *q;
}

Queue& mine(PerThread& here = perThread) {
  if (!here.queue) here.queue = &queueOf(GetCurrentThreadId());
  return *here.queue;
}

Queue& queueFor(DWORD thread, PerThread& here = perThread) {
  Queue& own = mine(here);
  return thread == own.thread ? own : queueOf(thread);
}

DWORD ownerOf(HWND hwnd, PerThread& here) {
  uint64_t generation = ownersGeneration.load(std::memory_order_acquire);
  if (here.ownerGeneration == generation && here.ownerOf == hwnd) return here.owner;
  std::lock_guard<std::mutex> lock(ownersMutex);
  auto it = owners->find(hwnd);
  here.owner = it == owners->end() ? 0 : it->second;
  here.ownerOf = hwnd;
  here.ownerGeneration = ownersGeneration.load(std::memory_order_relaxed);
  return here.owner;
}

// A window's posts go to its thread; a handle that names no window stays with the poster.
Queue& queueForWindow(HWND hwnd) {
  PerThread& here = perThread;
  DWORD owner = hwnd ? ownerOf(hwnd, here) : 0;
  return owner ? queueFor(owner, here) : mine(here);
}

bool inRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

bool matches(const MSG& m, HWND hwnd, UINT first, UINT last) {
  return (!hwnd || m.hwnd == hwnd) && inRange(m.message, first, last);
}

void wake(Queue& q) {
  uint64_t one = 1;
  if (q.wakeFd >= 0 && write(q.wakeFd, &one, sizeof one) < 0) {
    // A full counter already wakes the reader.
  }
}

void enqueue(Queue& q, Entry entry, bool front) {
  bool waiting;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (front) q.messages.push_front(std::move(entry));
    else q.messages.push_back(std::move(entry));
    waiting = q.waiting;
  }
  if (waiting) wake(q);
}

MSG made(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{hwnd, message, wParam, lParam, GetTickCount(), POINT{0, 0}};
  GetCursorPos(&m.pt);
  return m;
}

BOOL post(Queue& q, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  enqueue(q, Entry{made(hwnd, message, wParam, lParam), nullptr}, false);
  return TRUE;
}

void taken(const MSG& m, const InputExtra& input) {
  platform::SetMessageKeyState(input.keys);
  perThread.lastKey = m;
  lastText = input.text;
}

bool takePosted(Queue& q, MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
  std::unique_lock<std::mutex> lock(q.mutex);
  auto it = q.messages.begin();
  while (it != q.messages.end() && !matches(it->msg, hwnd, first, last)) ++it;
  if (it == q.messages.end()) return false;
  *msg = it->msg;
  if (!remove) return true;
  std::unique_ptr<InputExtra> input = std::move(it->input);
  if (it == q.messages.begin()) q.messages.pop_front();
  else q.messages.erase(it);
  lock.unlock();
  if (input) taken(*msg, *input);
  return true;
}

bool findPaint(MSG* msg, HWND hwnd, UINT first, UINT last) {
  if (!inRange(WM_PAINT, first, last)) return false;
  HWND invalid = platform::WindowToPaint(hwnd);
  if (!invalid) return false;
  *msg = made(invalid, WM_PAINT, 0, 0);
  return true;
}

bool findTimer(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
  if (!inRange(WM_TIMER, first, last)) return false;
  MSG m = made(0, WM_TIMER, 0, 0);
  if (!platform::TakeDueTimer(mine().thread, hwnd, m.time, remove, &m)) return false;
  *msg = m;
  return true;
}

// The invalidations other threads left for this one, made now on the windows' own thread.
void applyInvalidations(Queue& q) {
  std::vector<Invalidation> taken;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    if (q.invalidations.empty()) return;
    taken.swap(q.invalidations);
  }
  for (const Invalidation& i : taken) InvalidateRect(i.hwnd, i.whole ? nullptr : &i.rect, i.erase ? TRUE : FALSE);
}

bool find(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
  if (platform::DisplayPoll poll = displayPoll.load(std::memory_order_relaxed)) poll();
  applyInvalidations(mine());
  return takePosted(mine(), msg, hwnd, first, last, remove) || findPaint(msg, hwnd, first, last) ||
         findTimer(msg, hwnd, first, last, remove);
}

void plainWait(int wakeFd, int timeoutMs) {
  pollfd p{wakeFd, POLLIN, 0};
  poll(&p, 1, timeoutMs);
}

// Sleeps until a post, the next due timer of the filter, or the display wakes the thread.
void sleepUntilSomething(HWND hwnd, UINT first, UINT last) {
  Queue& q = mine();
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    for (const Entry& e : q.messages)
      if (matches(e.msg, hwnd, first, last)) return;
    if (!q.invalidations.empty()) return;
    if (q.wakeFd < 0) q.wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    q.waiting = true;
  }
  int timeout = inRange(WM_TIMER, first, last)
                    ? platform::MillisecondsToNextTimer(q.thread, hwnd, GetTickCount())
                    : -1;
  platform::MessageWait wait = messageWait.load();
  (wait ? wait : plainWait)(q.wakeFd, timeout);
  uint64_t count;
  if (read(q.wakeFd, &count, sizeof count) < 0) {
    // Nothing was written: the timeout or the display ended the wait.
  }
  std::lock_guard<std::mutex> lock(q.mutex);
  q.waiting = false;
}

}  // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return post(queueForWindow(hwnd), hwnd, message, wParam, lParam);
}

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return post(queueFor(threadId), 0, message, wParam, lParam);
}

void PostQuitMessage(int exitCode) { PostThreadMessage(GetCurrentThreadId(), WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  MSG m{};
  if (!find(&m, hwnd, first, last, remove & PM_REMOVE)) return FALSE;
  if (msg) *msg = m;
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  MSG m{};
  while (!find(&m, hwnd, first, last, true)) sleepUntilSomething(hwnd, first, last);
  if (msg) *msg = m;
  return m.message == WM_QUIT ? FALSE : TRUE;
}

BOOL WaitMessage() {
  MSG m;
  while (!find(&m, 0, 0, 0, false)) sleepUntilSomething(0, 0, 0);
  return TRUE;
}

// Characters go to the front of the queue, so they arrive before any key message behind them.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  const MSG& lastKey = perThread.lastKey;
  if (lastText.empty()) return FALSE;
  if (msg->hwnd != lastKey.hwnd || msg->message != lastKey.message || msg->wParam != lastKey.wParam ||
      msg->lParam != lastKey.lParam || msg->time != lastKey.time)
    return FALSE;
  UINT charMessage = msg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR;
  std::u32string characters = platform::DecodeTypedText(lastText);
  for (auto it = characters.rbegin(); it != characters.rend(); ++it) {
    MSG c = *msg;
    c.message = charMessage;
    c.wParam = static_cast<WPARAM>(*it);
    enqueue(mine(), Entry{c, nullptr}, true);
  }
  return TRUE;
}

LRESULT DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  if (msg->message == WM_TIMER && msg->lParam) {
    // Only a procedure that a live timer was set with is called: a posted WM_TIMER cannot name
    // an address to jump to.
    TIMERPROC proc = platform::TimerProcedure(msg->hwnd, msg->wParam);
    if (proc && reinterpret_cast<LPARAM>(proc) == msg->lParam) proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
    return 0;
  }
  platform::WindowProcLookup lookup = windowProcLookup.load();
  if (!msg->hwnd || !lookup) return 0;
  WNDPROC proc = lookup(msg->hwnd);
  return proc ? proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

namespace platform {
WindowProcLookup SetWindowProcLookup(WindowProcLookup lookup) { return windowProcLookup.exchange(lookup); }

void SetWindowThread(HWND hwnd, DWORD thread) {
  std::lock_guard<std::mutex> lock(ownersMutex);
  if (thread) (*owners)[hwnd] = thread;
  else owners->erase(hwnd);
  ownersGeneration.fetch_add(1, std::memory_order_release);
}

DWORD WindowThread(HWND hwnd) { return ownerOf(hwnd, perThread); }

BOOL PostInputMessage(const MSG& msg, const KeyStates& keys, const std::string& text) {
  auto extra = std::make_unique<InputExtra>(InputExtra{keys, text});
  enqueue(queueForWindow(msg.hwnd), Entry{msg, std::move(extra)}, false);
  return TRUE;
}

MessageWait SetMessageWait(MessageWait wait) { return messageWait.exchange(wait); }
DisplayPoll SetDisplayPoll(DisplayPoll poll) { return displayPoll.exchange(poll); }

BOOL QueueInvalidation(DWORD thread, HWND hwnd, const RECT* rect, BOOL erase) {
  Queue& q = queueFor(thread);
  bool waiting;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    q.invalidations.push_back(Invalidation{hwnd, rect ? *rect : RECT{0, 0, 0, 0}, rect == nullptr, erase != 0});
    waiting = q.waiting;
  }
  if (waiting) wake(q);
  return TRUE;
}

void WakeMessageQueue(DWORD thread) {
  Queue& q = queueFor(thread);
  bool waiting;
  {
    std::lock_guard<std::mutex> lock(q.mutex);
    waiting = q.waiting;
  }
  if (waiting) wake(q);
}
}  // namespace platform
