/*
 * Mirrors the window layer's windows as X windows and carries changes both ways. Calls on Back
 * turn creation, placement, stacking, titles and capture into Xlib requests, while the On...
 * functions take X events back to the window layer. Two maps tie the sides together, HWND to XWin
 * and X id to HWND, and have to change in step. Geometry could echo between the sides, so requests
 * for top levels wait in a pending list until the server confirms them, and fromServer keeps a
 * server-made change from being sent back.
 */
#include "platform/user/x11/windows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <deque>
#include <map>

#include "platform/kernel/last_error.h"
#include "platform/user/system_menu.h"
#include "platform/user/window.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/cursors.h"
#include "platform/user/x11/drops.h"
#include "platform/user/x11/pixels.h"

namespace platform::x11 {
namespace {

constexpr DWORD kCaption = 0x00C00000;  // WS_CAPTION

struct Geometry {
  int x, y, width, height;
  bool operator==(const Geometry& o) const {
    return x == o.x && y == o.y && width == o.width && height == o.height;
  }
};

// An xid of 0 marks a window whose X window the server destroyed; the entry stays until the window
// layer destroys the window itself.
struct XWin {
  ::Window xid = 0;
  bool topLevel = false;
  bool reparented = false;       // a window manager framed it: its events' places are the frame's
  std::deque<Geometry> pending;  // our own requests whose ConfigureNotify has not come back
};

// Allocated once and not deleted, so the table stays usable while other static objects are torn
// down at exit.
std::map<HWND, XWin>& wins() {
  static auto* w = new std::map<HWND, XWin>;
  return *w;
}
std::map<::Window, HWND>& byX() {
  static auto* m = new std::map<::Window, HWND>;
  return *m;
}

// Null covers both a window without an entry and one whose xid is 0; gone() tells the two apart.
XWin* find(HWND hwnd) {
  auto it = wins().find(hwnd);
  return it == wins().end() || !it->second.xid ? nullptr : &it->second;
}

// X rejects a window with a zero width or height, so an empty rectangle becomes 1 x 1.
unsigned side(LONG n) { return static_cast<unsigned>(std::max<LONG>(n, 1)); }

// Sets the title twice, as the classic WM_NAME and as a UTF-8 property for newer window managers.
// A null text becomes an empty title.
void setTitle(::Window xid, const char* text) {
  Connection& c = Conn();
  const char* t = text ? text : "";
  XStoreName(c.display, xid, t);
  XChangeProperty(c.display, xid, c.netWmName, c.utf8String, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(t), static_cast<int>(std::strlen(t)));
}

// The window manager keeps a top level where the window layer put it.
void describeTopLevel(::Window xid, HWND owner, DWORD style, const RECT& place, const char* text) {
  Connection& c = Conn();
  setTitle(xid, text);
  // XClassHint takes non-const char pointers, hence a local array instead of a literal.
  char name[] = "solvarine";
  XClassHint hint{name, name};
  XSetClassHint(c.display, xid, &hint);
  // Announcing the delete protocol makes the window manager send a message, which OnClientMessage
  // answers, instead of cutting the client's connection.
  Atom protocols[] = {c.wmDeleteWindow};
  XSetWMProtocols(c.display, xid, protocols, 1);
  MarkDropTarget(xid);
  XSizeHints size{};
  size.flags = USPosition | USSize;
  size.x = place.left;
  size.y = place.top;
  size.width = static_cast<int>(side(place.right - place.left));
  size.height = static_cast<int>(side(place.bottom - place.top));
  XSetWMNormalHints(c.display, xid, &size);
  if (owner && (style & kCaption))
    if (::Window ownerX = XWindowOf(owner)) XSetTransientForHint(c.display, xid, ownerX);
}

// The descendants of a destroyed X window are gone with it.
void forget(HWND hwnd) {
  // Collects the windows below hwnd by climbing from each entry through GetParent. For a popup
  // that call answers the owner, under which its X window does not lie, so a popup entry is left
  // out.
  std::vector<HWND> under;
  for (auto& entry : wins())
    for (HWND up = GetParent(entry.first); up; up = GetParent(up))
      if (up == hwnd && !(GetWindowLong(entry.first, GWL_STYLE) & WS_POPUP)) under.push_back(entry.first);
  for (HWND each : under) {
    byX().erase(wins()[each].xid);
    // The entry is kept with a zero xid; erasing it would make gone() take the window for one that
    // never had an X window.
    wins()[each].xid = 0;
  }
  byX().erase(wins()[hwnd].xid);
  wins()[hwnd].xid = 0;
}

// A window whose X window the server destroyed answers failure; one never shown is no failure.
bool gone(HWND hwnd) {
  // The result is the caller's success value: true without an entry, false with the last error set
  // when there is one.
  if (!wins().count(hwnd)) return true;
  std::fprintf(stderr, "platform: window 0x%x has no X window any more\n", static_cast<unsigned>(hwnd));
  SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return false;
}

class Back : public DisplayBackEnd {
 public:
  HBITMAP NewSurface(HWND hwnd, int width, int height) override { return x11::NewSurface(hwnd, width, height); }

  void Created(HWND hwnd, HWND parent, HWND owner, DWORD style, const RECT& place, const char* text,
               HBITMAP) override {
    Connection& c = Conn();
    ::Window under = parent ? XWindowOf(parent) : c.root;
    // A child whose parent has no X window gets neither X window nor entry, and later calls for it
    // find nothing to do.
    if (!under) return;
    bool top = !parent;
    XSetWindowAttributes a{};
    // Colormap and border pixel are given explicitly because X refuses a window whose depth or
    // visual differs from its parent's if they are left to be inherited. The border pixel is 0
    // from the initializer.
    unsigned long mask = CWBackPixmap | CWBitGravity | CWEventMask | CWColormap | CWBorderPixel;
    a.background_pixmap = None;  // an expose is put from the surface, never cleared first
    // On a resize the server keeps the old pixels at the top left, which lets paintUncovered draw
    // just the new strips.
    a.bit_gravity = NorthWestGravity;
    a.colormap = c.colormap;
    // Pointer events of children rise to the top level; input goes by the screen point.
    a.event_mask = ExposureMask;
    // Structure events are selected for top levels alone, so configure, reparent and destroy
    // notices come for them and not for children.
    if (top)
      a.event_mask |= StructureNotifyMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                      PointerMotionMask | FocusChangeMask | EnterWindowMask;
    // Override-redirect keeps the window manager from framing or placing an owned window that has
    // no caption.
    if (top && owner && !(style & kCaption)) {
      a.override_redirect = True;
      mask |= CWOverrideRedirect;
    }
    ::Window xid = XCreateWindow(c.display, under, place.left, place.top, side(place.right - place.left),
                                 side(place.bottom - place.top), 0, c.depth, InputOutput, c.visual, mask, &a);
    if (!xid) return;
    // The hints go out before the map request because a window manager reads them when it first
    // handles the window.
    if (top) describeTopLevel(xid, owner, style, place, text);
    XWin& w = wins()[hwnd];
    w.xid = xid;
    w.topLevel = top;
    byX()[xid] = hwnd;
    if (style & WS_VISIBLE) XMapWindow(c.display, xid);
  }

  void Destroyed(HWND hwnd) override {
    // byX is cleared while w is still valid, since erasing the entry from wins() ends its life. An
    // entry with a zero xid skips the X calls but is erased as well.
    if (XWin* w = find(hwnd)) {
      XDestroyWindow(Conn().display, w->xid);
      byX().erase(w->xid);
    }
    wins().erase(hwnd);
  }

  void Shown(HWND hwnd, bool visible) override {
    XWin* w = find(hwnd);
    if (!w) return;
    if (visible) XMapWindow(Conn().display, w->xid);
    else XUnmapWindow(Conn().display, w->xid);
  }

  bool Placed(HWND hwnd, const RECT& place, HBITMAP) override {
    XWin* w = find(hwnd);
    if (!w) return gone(hwnd);
    // During OnConfigure the server already has this geometry, and sending it again could undo a
    // newer change by the window manager.
    if (fromServer) return true;
    Geometry g{place.left, place.top, static_cast<int>(side(place.right - place.left)),
               static_cast<int>(side(place.bottom - place.top))};
    // Children get no ConfigureNotify, so their requests would pile up here without being taken
    // out.
    if (w->topLevel) w->pending.push_back(g);
    XMoveResizeWindow(Conn().display, w->xid, g.x, g.y, static_cast<unsigned>(g.width),
                      static_cast<unsigned>(g.height));
    return true;
  }

  bool Titled(HWND hwnd, const char* text) override {
    XWin* w = find(hwnd);
    if (!w) return gone(hwnd);
    if (w->topLevel) setTitle(w->xid, text);
    return true;
  }

  void Stacked(HWND hwnd, HWND above) override {
    XWin* w = find(hwnd);
    if (!w) return;
    // Without a window above, or with one that has no X window, the window is raised to the top;
    // otherwise it goes directly under that sibling.
    XWin* a = above ? find(above) : nullptr;
    if (!a) {
      XRaiseWindow(Conn().display, w->xid);
      return;
    }
    XWindowChanges change{};
    change.sibling = a->xid;
    change.stack_mode = Below;
    XConfigureWindow(Conn().display, w->xid, CWSibling | CWStackMode, &change);
  }

  // gone() is asked when the put fails, so a window that was given no X window still counts as a
  // success.
  bool Put(HWND hwnd) override { return PutSurface(hwnd) || gone(hwnd); }
  void Cursor(HCURSOR cursor) override { DefineCursor(cursor); }
  void CursorShown(bool shown) override { ShowPointer(shown); }

  // The window manager reads the state when the window is mapped.
  void KeptAbove(HWND hwnd) override {
    XWin* w = find(hwnd);
    if (!w || !w->topLevel) return;
    Connection& c = Conn();
    Atom above = XInternAtom(c.display, "_NET_WM_STATE_ABOVE", False);
    // Xlib reads format 32 data as an array of long, which an Atom matches in size, even where
    // long has 64 bits.
    XChangeProperty(c.display, w->xid, XInternAtom(c.display, "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(&above), 1);
  }

  void Captured(HWND hwnd) override {
    Connection& c = Conn();
    if (!hwnd) {
      XUngrabPointer(c.display, CurrentTime);
      XFlush(c.display);
      return;
    }
    // The grab goes to the top level, the X window that carries pointer input. The climb stops at
    // a popup, because its parent is merely its owner.
    HWND top = hwnd;
    while (GetParent(top) && !(GetWindowLong(top, GWL_STYLE) & WS_POPUP)) top = GetParent(top);
    if (XWin* w = find(top))
      XGrabPointer(c.display, w->xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                   GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    // Flushed at once, as the grab has to take effect before the next pointer event and not with
    // some later request.
    XFlush(c.display);
  }

  bool fromServer = false;
};

Back& back() {
  static auto* b = new Back;
  return *b;
}

// The server grew the window: the new strips are painted, each as its own paint, and nothing else.
void paintUncovered(HWND hwnd, int oldWidth, int oldHeight, int width, int height) {
  if (width > oldWidth) {
    // Growing from 300 x 200 to 340 x 230 gives a right strip from (300, 0) to (340, 230) and a
    // bottom strip from (0, 200) to (300, 230). The corner belongs to the right strip, so nothing
    // is painted twice.
    RECT right{oldWidth, 0, width, height};
    InvalidateRect(hwnd, &right, TRUE);
    // Painted now, before the bottom strip is invalidated, or both would join in one update whose
    // bounding box spans the old content too.
    UpdateWindow(hwnd);
  }
  if (height > oldHeight) {
    RECT bottom{0, oldHeight, std::min(oldWidth, width), height};
    InvalidateRect(hwnd, &bottom, TRUE);
  }
}

}  // namespace

DisplayBackEnd& WindowsBackEnd() { return back(); }

::Window XWindowOf(HWND hwnd) {
  XWin* w = find(hwnd);
  return w ? w->xid : 0;
}

HWND WindowOfX(::Window xid) {
  auto it = byX().find(xid);
  return it == byX().end() ? 0 : it->second;
}

void OnExpose(const XExposeEvent& e) {
  if (HWND hwnd = WindowOfX(e.window)) PutPart(hwnd, RECT{e.x, e.y, e.x + e.width, e.y + e.height});
}

void OnReparent(const XReparentEvent& e) {
  HWND hwnd = WindowOfX(e.window);
  // A window given back to the root, as when its window manager exits, counts as unframed again.
  if (XWin* w = find(hwnd)) w->reparented = e.parent != Conn().root;
}

// Separates the server's answers to our own requests from changes made outside, and passes just
// the latter to the window layer.
void OnConfigure(const XConfigureEvent& e) {
  HWND hwnd = WindowOfX(e.window);
  XWin* w = find(hwnd);
  if (!w || !w->topLevel) return;
  RECT now;
  GetWindowRect(hwnd, &now);
  // A framed window's real events give its place in the frame; the manager's synthetic ones the screen's.
  bool placeKnown = e.send_event || !w->reparented;
  Geometry g{placeKnown ? e.x : now.left, placeKnown ? e.y : now.top, e.width, e.height};
  auto own = std::find(w->pending.begin(), w->pending.end(), g);
  if (own != w->pending.end()) {
    // Requests are answered in order, so those before the match are settled too: with A, B and C
    // pending, an event equal to B drops A and B and leaves C.
    w->pending.erase(w->pending.begin(), own + 1);
    return;
  }
  int oldWidth = now.right - now.left, oldHeight = now.bottom - now.top;
  if (g == (Geometry{now.left, now.top, oldWidth, oldHeight})) return;
  back().fromServer = true;
  // SetWindowPos reaches Placed during this call, so the flag must be set around it. SWP_NOREDRAW
  // holds back the full repaint; paintUncovered then invalidates what was added, and nothing after
  // a shrink.
  SetWindowPos(hwnd, 0, g.x, g.y, g.width, g.height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  back().fromServer = false;
  paintUncovered(hwnd, oldWidth, oldHeight, g.width, g.height);
}

// The close request is posted as SC_CLOSE, so it takes the same way through the queue as a close
// from the system menu.
void OnClientMessage(const XClientMessageEvent& e) {
  Connection& c = Conn();
  HWND hwnd = WindowOfX(e.window);
  if (hwnd && e.message_type == c.wmProtocols && static_cast<Atom>(e.data.l[0]) == c.wmDeleteWindow)
    PostMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0);
}

// Only a window we did not destroy ourselves is still in the table.
void OnDestroyed(const XDestroyWindowEvent& e) {
  HWND hwnd = WindowOfX(e.window);
  if (!hwnd) return;
  std::fprintf(stderr, "platform: the X server destroyed X window 0x%lx of window 0x%x\n", e.window,
               static_cast<unsigned>(hwnd));
  forget(hwnd);
}

}  // namespace platform::x11
