#pragma once
// Keyboard and pointer input: the key state and the input that tests and batch runs inject,
// posted as the same messages the X11 back end makes of the server's events.
#include <string>

#include "platform/user/message.h"

#pragma GCC visibility push(default)

constexpr UINT WM_KEYDOWN = 0x0100, WM_KEYUP = 0x0101, WM_CHAR = 0x0102, WM_SYSKEYDOWN = 0x0104,
               WM_SYSKEYUP = 0x0105, WM_SYSCHAR = 0x0106, WM_MOUSEMOVE = 0x0200, WM_LBUTTONDOWN = 0x0201,
               WM_LBUTTONUP = 0x0202, WM_LBUTTONDBLCLK = 0x0203, WM_RBUTTONDOWN = 0x0204,
               WM_RBUTTONUP = 0x0205, WM_RBUTTONDBLCLK = 0x0206, WM_SETCURSOR = 0x0020,
               WM_MOUSEACTIVATE = 0x0021;

constexpr int VK_LBUTTON = 0x01, VK_RBUTTON = 0x02, VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D,
              VK_SHIFT = 0x10, VK_CONTROL = 0x11, VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
              VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
              VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70,
              VK_F4 = 0x73, VK_F5 = 0x74, VK_F10 = 0x79, VK_F11 = 0x7A, VK_F12 = 0x7B;
constexpr UINT MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002, MK_SHIFT = 0x0004, MK_CONTROL = 0x0008;
constexpr int HTCLIENT = 1, HTCAPTION = 2;

// Negative while the key is down, as it was when the input message last taken was made.
short GetKeyState(int virtualKey);
// Negative while the key is down now, as the latest input (injected or not) left it.
short GetAsyncKeyState(int virtualKey);

namespace platform {
// Sets a key's state at once, for the input taken next and for GetKeyState now.
void SetKeyDown(int virtualKey, bool down);

enum class MouseKind { Move, Press, Release };
// Input at a screen point: button is MK_LBUTTON or MK_RBUTTON for a press or a release. It goes
// to the capture window, else to the deepest enabled window under the point; FALSE when dropped.
BOOL InjectMouse(POINT screen, UINT button, MouseKind kind);
// A key going down or up at the focus window; text is what the key types (UTF-8), which
// TranslateMessage turns into characters. FALSE when dropped.
BOOL InjectKey(int virtualKey, bool down, const std::string& text = std::string());

// For the message queue: the key state of the input message being taken.
void SetMessageKeyState(const KeyStates& keys);
// Code points of UTF-8 text; a malformed byte stands for itself.
std::u32string DecodeTypedText(const std::string& text);
}  // namespace platform

#pragma GCC visibility pop
