/*
 * Sorts an X event by its type and hands the matching member of the union to its handler. Client
 * messages are offered to the drag-and-drop code first, and the window code sees only those it
 * does not claim. Types without a case are dropped.
 */
#include "platform/user/x11/events.h"

#include "platform/user/x11/drops.h"
#include "platform/user/x11/input.h"
#include "platform/user/x11/selection.h"
#include "platform/user/x11/windows.h"

namespace platform::x11 {

// Selection waits call this too, so it can run again while an outer handler is still waiting.
void HandleEvent(XEvent& e) {
  switch (e.type) {
    case Expose: OnExpose(e.xexpose); break;
    case ConfigureNotify: OnConfigure(e.xconfigure); break;
    case ReparentNotify: OnReparent(e.xreparent); break;
    case ClientMessage:
      if (!OnDndMessage(e.xclient)) OnClientMessage(e.xclient);
      break;
    case DestroyNotify: OnDestroyed(e.xdestroywindow); break;
    case KeyPress:
    case KeyRelease: OnKey(e.xkey); break;
    case ButtonPress:
    case ButtonRelease: OnButton(e.xbutton); break;
    case MotionNotify: OnMotion(e.xmotion); break;
    case FocusIn:
    case FocusOut: OnFocus(e.xfocus); break;
    case SelectionRequest: OnSelectionRequest(e.xselectionrequest); break;
    case SelectionClear: OnSelectionClear(e.xselectionclear); break;
    case SelectionNotify: OnSelectionNotify(e.xselection); break;
    case PropertyNotify: OnPropertyNotify(e.xproperty); break;
    default: break;
  }
}

}  // namespace platform::x11
