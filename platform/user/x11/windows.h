#pragma once
// Windows as X windows: a top level is a top-level X window, an owned popup with a caption a
// transient of its owner and one without override-redirect, a child an X child window stacked
// as its siblings are. The server's own changes (a resize from outside, the window manager's
// close, a window it destroyed) come back to the window layer.
#include <X11/Xlib.h>

#include "platform/user/display.h"

#pragma GCC visibility push(default)

namespace platform::x11 {

// The back end the window layer calls once X11 is selected.
DisplayBackEnd& WindowsBackEnd();
// The X window of a window, 0 for none or one the server destroyed.
::Window XWindowOf(HWND hwnd);
HWND WindowOfX(::Window xid);

void OnExpose(const XExposeEvent& e);
void OnConfigure(const XConfigureEvent& e);
void OnReparent(const XReparentEvent& e);
void OnClientMessage(const XClientMessageEvent& e);
void OnDestroyed(const XDestroyWindowEvent& e);

}  // namespace platform::x11

#pragma GCC visibility pop
