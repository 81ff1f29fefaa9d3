/*
 * Turns injected pointer and key input into queued messages and keeps two tables of key states. An
 * injection first changes the live table, then picks the target window, builds the message and
 * posts it together with a copy of that table. GetAsyncKeyState reads the live table, while
 * GetKeyState reads the one SetMessageKeyState last stored, so it can lag behind input still
 * waiting in the queue. The last press is remembered from one injection to the next to tell double
 * clicks.
 */
#include "platform/user/input.h"

#include <cstdlib>
#include <mutex>

#include "platform/kernel/local_time.h"
#include "platform/user/cursor.h"
#include "platform/user/menu_loop.h"
#include "platform/user/non_client.h"
#include "platform/user/window.h"

namespace {

struct Keys {
  std::mutex mutex;
  platform::KeyStates now;    // as input arrives
  platform::KeyStates taken;  // as the message last taken was made
};

// Allocated once and never freed, so code running while statics are destroyed at exit can still
// read key states.
Keys& keys() {
  static Keys* k = new Keys;
  return *k;
}

// Changes the live table and returns a copy taken after the change, while wasDown reports the
// state before it. Both come from one hold of the lock, so no other input can slip in between.
platform::KeyStates pressKey(int virtualKey, bool down, bool* wasDown) {
  std::lock_guard<std::mutex> lock(keys().mutex);
  *wasDown = keys().now.test(static_cast<size_t>(virtualKey & 0xFF));
  keys().now.set(static_cast<size_t>(virtualKey & 0xFF), down);
  return keys().now;
}

platform::KeyStates snapshot() {
  std::lock_guard<std::mutex> lock(keys().mutex);
  return keys().now;
}

// The last press, for telling a double click.
struct Press {
  // No target has the handle 0, so a default Press stands for no earlier press to pair with.
  HWND hwnd = 0;
  UINT button = 0;
  DWORD time = 0;
  POINT at{0, 0};
};
Press lastPress;

// The menu bar is above the client area, so a point there lies above the client origin.
bool overMenuBar(HWND hwnd, POINT screen) {
  if (!platform::MenuBarHeight(hwnd)) return false;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  return screen.y < origin.y;
}

// A right double click becomes a plain non-client press, and whatever is not listed becomes a
// move.
UINT nonClientMessage(UINT message) {
  switch (message) {
    case WM_LBUTTONDOWN: return WM_NCLBUTTONDOWN;
    case WM_LBUTTONUP: return WM_NCLBUTTONUP;
    case WM_LBUTTONDBLCLK: return WM_NCLBUTTONDBLCLK;
    case WM_RBUTTONDOWN: case WM_RBUTTONDBLCLK: return WM_NCRBUTTONDOWN;
    case WM_RBUTTONUP: return WM_NCRBUTTONUP;
    default: return WM_NCMOUSEMOVE;
  }
}

constexpr int kDoubleClickDistance = 4;

UINT mouseMessage(UINT button, platform::MouseKind kind) {
  bool left = button != MK_RBUTTON;
  switch (kind) {
    case platform::MouseKind::Press: return left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN;
    case platform::MouseKind::Release: return left ? WM_LBUTTONUP : WM_RBUTTONUP;
    default: return WM_MOUSEMOVE;
  }
}

// The table passed in already holds the event itself, so a press carries its own button's flag and
// the release of that button does not.
WPARAM mouseKeys(const platform::KeyStates& k) {
  WPARAM flags = 0;
  if (k.test(VK_LBUTTON)) flags |= MK_LBUTTON;
  if (k.test(VK_RBUTTON)) flags |= MK_RBUTTON;
  if (k.test(VK_SHIFT)) flags |= MK_SHIFT;
  if (k.test(VK_CONTROL)) flags |= MK_CONTROL;
  return flags;
}

// A press within the double-click time and distance of the last, on the same window and button
// of a class that asks for double clicks, is a double click; the press after it starts anew.
// The client area takes double clicks when its class asks for them; a caption and frame always do.
bool isDoubleClick(HWND hwnd, UINT button, DWORD time, POINT at, bool nonClient) {
  // The unsigned subtraction holds across a wrap of the tick count: from 0xFFFFFFF0 to 0x10 gives
  // 32 ms.
  bool twice = (nonClient || (GetClassLong(hwnd, GCL_STYLE) & CS_DBLCLKS)) && lastPress.hwnd == hwnd &&
               lastPress.button == button && time - lastPress.time <= GetDoubleClickTime() &&
               std::abs(at.x - lastPress.at.x) <= kDoubleClickDistance &&
               std::abs(at.y - lastPress.at.y) <= kDoubleClickDistance;
  // Every press is recorded, paired or not. Clearing the record after a pair makes three quick
  // presses come out as press, double click, press.
  lastPress = twice ? Press{} : Press{hwnd, button, time, at};
  return twice;
}

HWND topLevelOf(HWND hwnd) {
  for (HWND up = GetParent(hwnd); up; up = GetParent(up)) hwnd = up;
  return hwnd;
}

void postInput(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time, POINT screen,
               const platform::KeyStates& k, const std::string& text = std::string()) {
  platform::PostInputMessage(MSG{hwnd, message, wParam, lParam, time, screen}, k, text);
}

// Set-1 scan codes; the second member marks the extended keys.
struct Scan {
  BYTE code;
  bool extended;
};

Scan scanOf(int virtualKey) {
  static const char* letters = "\x1E\x30\x2E\x20\x12\x21\x22\x23\x17\x24\x25\x26\x32\x31\x18\x19\x10\x13\x1F\x14\x16\x2F\x11\x2D\x15\x2C";
  if (virtualKey >= 'A' && virtualKey <= 'Z') return {static_cast<BYTE>(letters[virtualKey - 'A']), false};
  // '1' to '9' give 2 to 10. '0' lies before '1' as a key code but its scan code 11 follows that
  // of '9', so it needs its own case below.
  if (virtualKey >= '1' && virtualKey <= '9') return {static_cast<BYTE>(virtualKey - '1' + 2), false};
  if (virtualKey >= VK_F1 && virtualKey < VK_F11) return {static_cast<BYTE>(virtualKey - VK_F1 + 0x3B), false};
  switch (virtualKey) {
    case '0': return {0x0B, false};
    case VK_BACK: return {0x0E, false};
    case VK_TAB: return {0x0F, false};
    case VK_RETURN: return {0x1C, false};
    case VK_SHIFT: return {0x2A, false};
    case VK_CONTROL: return {0x1D, false};
    case VK_MENU: return {0x38, false};
    case VK_ESCAPE: return {0x01, false};
    case VK_SPACE: return {0x39, false};
    case VK_F11: return {0x57, false};
    case VK_F12: return {0x58, false};
    case VK_PRIOR: return {0x49, true};
    case VK_NEXT: return {0x51, true};
    case VK_END: return {0x4F, true};
    case VK_HOME: return {0x47, true};
    case VK_LEFT: return {0x4B, true};
    case VK_UP: return {0x48, true};
    case VK_RIGHT: return {0x4D, true};
    case VK_DOWN: return {0x50, true};
    case VK_INSERT: return {0x52, true};
    case VK_DELETE: return {0x53, true};
    // A key without an entry is still posted, with scan code 0.
    default: return {0, false};
  }
}

// Repeat count 1, scan code, extended flag, Alt as context, the previous state and the transition.
LPARAM keyData(int virtualKey, bool down, bool wasDown, bool alt) {
  // A first press of VK_LEFT gives 0x014B0001: count 1, scan code 0x4B and the extended bit. Its
  // release adds bits 30 and 31, giving 0xC14B0001. A repeated press sets bit 30 alone of those
  // two.
  Scan scan = scanOf(virtualKey);
  uint32_t data = 1u | (uint32_t{scan.code} << 16);
  if (scan.extended) data |= 1u << 24;
  if (alt) data |= 1u << 29;
  if (!down || wasDown) data |= 1u << 30;
  if (!down) data |= 1u << 31;
  return static_cast<LPARAM>(data);
}

}  // namespace

// The down state is the sign bit of the short, hence -32768; callers should test for a negative
// value.
short GetKeyState(int virtualKey) {
  std::lock_guard<std::mutex> lock(keys().mutex);
  return keys().taken.test(static_cast<size_t>(virtualKey & 0xFF)) ? static_cast<short>(-32768) : 0;
}

short GetAsyncKeyState(int virtualKey) {
  std::lock_guard<std::mutex> lock(keys().mutex);
  return keys().now.test(static_cast<size_t>(virtualKey & 0xFF)) ? static_cast<short>(-32768) : 0;
}

namespace platform {

// Writes both tables and posts no message, so no window hears of the change.
void SetKeyDown(int virtualKey, bool down) {
  std::lock_guard<std::mutex> lock(keys().mutex);
  keys().now.set(static_cast<size_t>(virtualKey & 0xFF), down);
  keys().taken.set(static_cast<size_t>(virtualKey & 0xFF), down);
}

void SetMessageKeyState(const KeyStates& k) {
  std::lock_guard<std::mutex> lock(keys().mutex);
  keys().taken = k;
}

BOOL InjectMouse(POINT screen, UINT button, MouseKind kind) {
  DWORD time = GetTickCount();
  SetCursorPos(screen.x, screen.y);
  bool wasDown = false;
  int buttonKey = button == MK_RBUTTON ? VK_RBUTTON : VK_LBUTTON;
  // The table changes before a target is sought, so a press or release that is then dropped still
  // counts as the state of the button.
  KeyStates k = kind == MouseKind::Move ? snapshot() : pressKey(buttonKey, kind == MouseKind::Press, &wasDown);
  HWND capture = GetCapture();
  HWND target = capture ? capture : InputWindowFromPoint(screen);
  if (!target || !IsWindowEnabled(target)) return FALSE;
  UINT message = mouseMessage(button, kind);
  // A child's caption and frame take their input as non-client messages at the screen point.
  int hit = capture ? HTCLIENT : NonClientHitTest(target, screen);
  // isDoubleClick has the side effect of recording the press, so the test for Press must stay
  // first: a move or release would otherwise overwrite the record.
  if (kind == MouseKind::Press && isDoubleClick(target, button, time, screen, hit != HTCLIENT))
    message = button == MK_RBUTTON ? WM_RBUTTONDBLCLK : WM_LBUTTONDBLCLK;
  // This comes before the activation and cursor messages, so input on the menu bar posts just the
  // one non-client message. With a capture set the bar is ignored and the capture window gets
  // client input.
  if (!capture && overMenuBar(target, screen)) {
    postInput(target, nonClientMessage(message), static_cast<WPARAM>(HTMENU), MAKELPARAM(screen.x, screen.y), time,
              screen, k);
    return TRUE;
  }
  if (!capture) {
    // Each window from the target up to its top-level parent gets its own WM_MOUSEACTIVATE, all
    // naming that top-level window. They are queued ahead of the press itself.
    if (kind == MouseKind::Press)
      for (HWND w = target; w; w = GetParent(w))
        postInput(w, WM_MOUSEACTIVATE, topLevelOf(target), MAKELPARAM(hit, static_cast<int>(message)), time, screen, k);
    postInput(target, WM_SETCURSOR, target, MAKELPARAM(hit, static_cast<int>(message)), time, screen, k);
  }
  if (hit != HTCLIENT) {
    postInput(target, nonClientMessage(message), static_cast<WPARAM>(hit), MAKELPARAM(screen.x, screen.y), time,
              screen, k);
    return TRUE;
  }
  // Under capture the point may lie outside the window, so client coordinates can be negative.
  POINT client = screen;
  ScreenToClient(target, &client);
  postInput(target, message, mouseKeys(k), MAKELPARAM(client.x, client.y), time, screen, k);
  return TRUE;
}

BOOL InjectKey(int virtualKey, bool down, const std::string& text) {
  DWORD time = GetTickCount();
  bool wasDown = false;
  KeyStates k = pressKey(virtualKey, down, &wasDown);
  HWND target = GetFocus();
  if (!target || !IsWindowEnabled(target)) return FALSE;
  bool alt = k.test(VK_MENU);
  // The key itself is tested as well as the Alt state because k is taken after the change: when
  // Alt is released it no longer shows as down, yet the message must be WM_SYSKEYUP.
  bool system = alt || virtualKey == VK_MENU || virtualKey == VK_F10;
  UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  POINT at{0, 0};
  GetCursorPos(&at);
  postInput(target, message, static_cast<WPARAM>(virtualKey), keyData(virtualKey, down, wasDown, alt), time, at, k,
            down ? text : std::string());
  return TRUE;
}

std::u32string DecodeTypedText(const std::string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size();) {
    auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = lead >= 0xF0 && lead < 0xF8 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    if (lead >= 0xF8) extra = 0;
    // The mask drops the length bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // bytes to follow. C3 A9 gives 3, then 3 << 6 | 0x29 = 0xE9.
    char32_t code = extra ? (lead & (0x3F >> extra)) : lead;
    size_t n = 1;
    for (; n <= extra && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80; ++n)
      code = (code << 6) | (static_cast<unsigned char>(text[i + n]) & 0x3F);
    // A sequence cut short yields the lead byte alone and moves on by one, so the bytes after it
    // are decoded afresh.
    if (n != extra + 1) {
      code = lead;
      n = 1;
    }
    out.push_back(code);
    i += n;
  }
  return out;
}

}  // namespace platform
