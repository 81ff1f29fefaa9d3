#pragma once
// One event from the server, handed to the part of the back end it concerns.
#include <X11/Xlib.h>

#pragma GCC visibility push(default)

namespace platform::x11 {
void HandleEvent(XEvent& e);
}  // namespace platform::x11

#pragma GCC visibility pop
