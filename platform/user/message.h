#pragma once
// The thread message queue. Messages come from PostMessage, PostThreadMessage and the display's
// input; when none is queued, a visible window with something to paint gives WM_PAINT and a due
// timer gives WM_TIMER. A post to a window goes to the queue of the thread that made it.
#include <bitset>
#include <cstdint>
#include <string>

#include "platform/gdi/gdi.h"  // POINT
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

typedef uintptr_t WPARAM;
typedef intptr_t LPARAM;
typedef intptr_t LRESULT;
typedef uintptr_t UINT_PTR;
typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;
constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// A message of the calling thread in [first, last] (both 0: any) for hwnd (0: any): posted and
// input messages in their order, then WM_PAINT, then WM_TIMER. PM_NOREMOVE leaves paint and
// timers as they are.
BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove);
// Waits for a message; 0 for WM_QUIT.
BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last);
// Waits until PeekMessage would find something.
BOOL WaitMessage();
// Posts WM_CHAR (WM_SYSCHAR) for the text typed with a key-down message just taken.
BOOL TranslateMessage(const MSG* msg);
LRESULT DispatchMessage(const MSG* msg);

namespace platform {
// Installed by the window layer: the procedure of a window, or null for none.
using WindowProcLookup = WNDPROC (*)(HWND);
WindowProcLookup SetWindowProcLookup(WindowProcLookup lookup);

// Which thread's queue a window's posts go to; thread 0 forgets the window.
void SetWindowThread(HWND hwnd, DWORD thread);
DWORD WindowThread(HWND hwnd);  // 0 for no window

// The state of the 256 virtual keys at one moment.
using KeyStates = std::bitset<256>;
// Queues an input message of a display back end or of injected input. Taking it from the queue
// makes keys the state GetKeyState answers, and TranslateMessage turns text into characters.
BOOL PostInputMessage(const MSG& msg, const KeyStates& keys, const std::string& text);

// The wait of an empty queue: returns when wakeFd is readable, timeoutMs passed (-1: no limit),
// or the display has input. The X11 back end installs one that also polls its connection; null
// restores the plain wait.
using MessageWait = void (*)(int wakeFd, int timeoutMs);
MessageWait SetMessageWait(MessageWait wait);
// Reads what the display has sent into the queue, without waiting, whenever a queue is searched,
// so a loop that only peeks still gets the display's input. Null (the default) reads nothing.
using DisplayPoll = void (*)();
DisplayPoll SetDisplayPoll(DisplayPoll poll);
// Wakes the thread's waiting GetMessage or WaitMessage so it looks at its queue again.
void WakeMessageQueue(DWORD thread);
// Keeps an invalidation made on another thread for the window's thread, which applies it the next
// time it looks at its queue, and wakes that thread.
BOOL QueueInvalidation(DWORD thread, HWND hwnd, const RECT* rect, BOOL erase);
}  // namespace platform

#pragma GCC visibility pop
