#pragma once
// The display back end under the window layer. Headless, the default, shows nothing: every call
// of the interface does nothing and surfaces are plain bitmaps. X11 shows each window as an X
// window and puts its surface's changed pixels on the server.
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace platform {

enum class DisplayKind { Headless, X11 };

// Called at most once, before the first window. Headless always succeeds; X11 succeeds when the
// server answers and its default visual is TrueColor with our 0x00RRGGBB masks. A failure, or a
// second call, answers FALSE and sets error (when given) to the declared text, which names the
// display or the visual.
BOOL SelectDisplay(DisplayKind kind, const char* name, std::string* error = nullptr);
// True only on X11: message boxes and dialogs then wait for a user.
bool DisplayIsInteractive();
DisplayKind SelectedDisplay();

// What the window layer tells the back end. Places are in the parent's window coordinates, its
// menu bar included (the screen's for a top level).
class DisplayBackEnd {
 public:
  virtual ~DisplayBackEnd() = default;
  // The pixels of a window of that size; headless makes a plain bitmap.
  virtual HBITMAP NewSurface(HWND hwnd, int width, int height);
  // owner is a popup's owner; the surface is the window's from NewSurface.
  virtual void Created(HWND, HWND /*parent*/, HWND /*owner*/, DWORD /*style*/, const RECT& /*place*/,
                       const char* /*text*/, HBITMAP /*surface*/) {}
  virtual void Destroyed(HWND) {}
  virtual void Shown(HWND, bool /*visible*/) {}
  // After a move or a resize; a resize comes with the new surface. These answer false when the
  // window's place on the display is gone (the server destroyed it).
  virtual bool Placed(HWND, const RECT& /*place*/, HBITMAP /*surface*/) { return true; }
  virtual bool Titled(HWND, const char*) { return true; }
  // The window now lies just below above (0: on top of its siblings).
  virtual void Stacked(HWND, HWND /*above*/) {}
  // Puts what was drawn on the window's surface since the last put.
  virtual bool Put(HWND) { return true; }
  virtual void Cursor(HCURSOR) {}
  virtual void CursorShown(bool) {}
  virtual void Captured(HWND) {}  // 0: released
  // Asks that a top level, not yet shown, stay above the other windows of the display.
  virtual void KeptAbove(HWND) {}
};

// The back end in use; headless until SelectDisplay chose another.
DisplayBackEnd& Display();
// For the X11 back end's own use: installs it as the one in use.
void InstallDisplay(DisplayBackEnd* backEnd, DisplayKind kind);

}  // namespace platform

#pragma GCC visibility pop
