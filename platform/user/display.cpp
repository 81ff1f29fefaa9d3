/*
 * Holds the process's single display back end and hands it to the window layer through Display.
 * SelectDisplay makes the one choice; for X11 it opens the connection, starts input and
 * selections, and only then installs the back end, so a failed connection leaves the headless one
 * in use.
 */
#include "platform/user/display.h"

#include "platform/kernel/last_error.h"
#include "platform/user/window.h"
#include "platform/user/x11/connection.h"
#include "platform/user/x11/input.h"
#include "platform/user/x11/selection.h"
#include "platform/user/x11/windows.h"

namespace platform {
namespace {

// Made on first use and never freed, so it outlives static destruction.
DisplayBackEnd* headless() {
  static auto* h = new DisplayBackEnd;
  return h;
}

DisplayBackEnd* current = nullptr;
DisplayKind kind = DisplayKind::Headless;
bool chosen = false;

bool refuse(std::string* error, const std::string& text) {
  if (error) *error = text;
  SetLastError(ERROR_INVALID_PARAMETER);
  return false;
}

}  // namespace

HBITMAP DisplayBackEnd::NewSurface(HWND, int width, int height) {
  // A zero or negative size becomes one pixel, so 0 by 20 makes a 1 by 20 bitmap.
  return CreateBitmap(width > 0 ? width : 1, height > 0 ? height : 1, 1, 32, nullptr);
}

BOOL SelectDisplay(DisplayKind which, const char* name, std::string* error) {
  if (chosen) return refuse(error, "The display has already been chosen");
  // Windows made before would stay on no display at all.
  if (WindowCount() != 0) return refuse(error, "The display must be chosen before the first window");
  // Set before the server is tried: a failed X11 attempt also uses up the choice.
  chosen = true;
  if (which == DisplayKind::Headless) return TRUE;
  std::string why;
  if (!x11::Open(name, &why)) return refuse(error, why);
  x11::StartInput();
  x11::StartSelection();
  InstallDisplay(&x11::WindowsBackEnd(), DisplayKind::X11);
  return TRUE;
}

bool DisplayIsInteractive() { return kind == DisplayKind::X11; }
DisplayKind SelectedDisplay() { return kind; }

DisplayBackEnd& Display() { return current ? *current : *headless(); }

void InstallDisplay(DisplayBackEnd* backEnd, DisplayKind k) {
  current = backEnd;
  kind = k;
}

}  // namespace platform
