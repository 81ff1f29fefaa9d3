#pragma once
// The server's keyboard, pointer and focus events as the window layer's input: keys through a
// keysym table to virtual keys, typed text, buttons, the wheel and compressed motion, and the
// activation of top levels as the server moves the focus.
#include <X11/Xlib.h>

#include <string>

#pragma GCC visibility push(default)

namespace platform::x11 {

// Asks the server for auto-repeat without key-ups between the repeats.
void StartInput();
// The virtual key of a keysym, 0 for none.
int VirtualKeyOf(KeySym keysym);
// The text a key event types, as UTF-8.
std::string TypedText(XKeyEvent& e);

void OnKey(XKeyEvent& e);
void OnButton(const XButtonEvent& e);
void OnMotion(const XMotionEvent& e);
void OnFocus(const XFocusChangeEvent& e);

}  // namespace platform::x11

#pragma GCC visibility pop
