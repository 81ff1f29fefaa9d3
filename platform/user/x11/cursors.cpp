/*
 * Turns HCURSOR handles into X cursors and sets them on the X window under the pointer.
 * DefineCursor and ShowPointer each store one piece of state, the current handle or the hidden
 * flag, then run the same step, which weighs both and looks up the target window afresh. X cursors
 * are built on first use and kept by handle. The connection must be open before a cursor is made
 * or defined.
 */
#include "platform/user/x11/cursors.h"

#include <X11/cursorfont.h>

#include <map>

#include "platform/user/cursor.h"
#include "platform/user/window.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/windows.h"

namespace platform::x11 {
namespace {

std::map<HCURSOR, ::Cursor>& made() {
  static auto* m = new std::map<HCURSOR, ::Cursor>;
  return *m;
}
HCURSOR current = 0;
bool hidden = false;
::Cursor defined = 0;

unsigned fontShape(ULONG id) {
  switch (id) {
    case IDC_IBEAM: return XC_xterm;
    case IDC_WAIT: return XC_watch;
    case IDC_CROSS: return XC_crosshair;
    case IDC_SIZEALL: return XC_fleur;
    case IDC_SIZEWE: return XC_sb_h_double_arrow;
    default: return XC_left_ptr;
  }
}

// X bitmaps keep the leftmost pixel in the low bit of each byte.
unsigned char reversed(unsigned char b) {
  unsigned char r = 0;
  // Bit i moves to bit 7 - i, so 0x01 becomes 0x80 and 0xC0 becomes 0x03.
  for (int i = 0; i < 8; ++i)
    if (b & (1 << i)) r |= static_cast<unsigned char>(0x80 >> i);
  return r;
}

// Shown where AND is 0 or XOR is 1; white where only XOR is 1, black elsewhere (inverted too).
::Cursor fromImage(const CursorImage& image) {
  Connection& c = Conn();
  char source[128], mask[128];
  for (int i = 0; i < 128; ++i) {
    // By (AND, XOR) bit: (0,0) gives source 0 and mask 1, black; (0,1) gives 1 and 1, white; (1,0)
    // gives 0 and 0, see-through; (1,1) gives 0 and 1, black.
    auto a = image.andMask[i], x = image.xorMask[i];
    source[i] = static_cast<char>(reversed(static_cast<unsigned char>(~a & x)));
    mask[i] = static_cast<char>(reversed(static_cast<unsigned char>(~a | x)));
  }
  Pixmap s = XCreateBitmapFromData(c.display, c.root, source, 32, 32);
  Pixmap m = XCreateBitmapFromData(c.display, c.root, mask, 32, 32);
  XColor white{}, black{};
  white.red = white.green = white.blue = 0xFFFF;
  white.flags = black.flags = DoRed | DoGreen | DoBlue;
  // Wrapped into 0 to 31, since the server refuses a hot spot outside the pixmap: 33 becomes 1.
  auto hx = static_cast<unsigned>(image.hotSpot.x & 31), hy = static_cast<unsigned>(image.hotSpot.y & 31);
  ::Cursor cursor = XCreatePixmapCursor(c.display, s, m, &white, &black, hx, hy);
  XFreePixmap(c.display, s);
  XFreePixmap(c.display, m);
  return cursor;
}

::Cursor empty() {
  static ::Cursor none = 0;
  if (none) return none;
  Connection& c = Conn();
  char zero[4] = {};
  Pixmap p = XCreateBitmapFromData(c.display, c.root, zero, 1, 1);
  XColor black{};
  // The bitmap is its own mask, and with no mask bit set nothing is drawn.
  none = XCreatePixmapCursor(c.display, p, p, &black, &black, 0, 0);
  XFreePixmap(c.display, p);
  return none;
}

void define() {
  POINT at;
  GetCursorPos(&at);
  ::Window target = XWindowOf(WindowFromPoint(at));
  ::Cursor cursor = hidden ? empty() : XCursorOf(current);
  // With no target, or a current handle of 0 while shown, the X window keeps the cursor it had.
  if (!target || !cursor) return;
  XDefineCursor(Conn().display, target, cursor);
  defined = cursor;
}

}  // namespace

::Cursor XCursorOf(HCURSOR cursor) {
  if (!cursor) return 0;
  auto it = made().find(cursor);
  if (it != made().end()) return it->second;
  ULONG id = SystemCursorId(cursor);
  CursorImage image;
  ::Cursor x = id ? XCreateFontCursor(Conn().display, fontShape(id))
               : CursorImageOf(cursor, &image) ? fromImage(image)
                                               : XCreateFontCursor(Conn().display, XC_left_ptr);
  made()[cursor] = x;
  return x;
}

void DefineCursor(HCURSOR cursor) {
  current = cursor;
  define();
}

void ShowPointer(bool shown) {
  hidden = !shown;
  define();
}

::Cursor DefinedCursor() { return defined; }

}  // namespace platform::x11
