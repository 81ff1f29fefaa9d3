/*
 * Gives each window its own system menu, built on the first request and kept in a map from window
 * to menu. Later requests return the same handle, so the caller's edits persist until a revert or
 * DropSystemMenu destroys the copy.
 */
#include "platform/user/system_menu.h"

#include <map>

#include "platform/kernel/last_error.h"
#include "platform/user/window.h"

namespace {

std::map<HWND, HMENU>& copies() {
  static auto* m = new std::map<HWND, HMENU>;
  return *m;
}

HMENU standardMenu(bool mdiChild) {
  HMENU menu = CreatePopupMenu();
  AppendMenu(menu, MF_STRING, SC_RESTORE, "&Restore");
  AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(menu, MF_STRING, SC_SIZE, "&Size");
  AppendMenu(menu, MF_STRING, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(menu, MF_STRING, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING, SC_CLOSE, mdiChild ? "&Close\tCtrl+F4" : "&Close\tAlt+F4");
  if (mdiChild) AppendMenu(menu, MF_STRING, SC_NEXTWINDOW, "Nex&t\tCtrl+F6");
  return menu;
}

}  // namespace

HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  auto it = copies().find(hwnd);
  if (revert) {
    // Handles returned earlier die here; the next call without revert builds a fresh standard
    // menu.
    platform::DropSystemMenu(hwnd);
    return 0;
  }
  if (it != copies().end()) return it->second;
  // The style is read only when the copy is made, so a later style change does not alter an
  // existing menu.
  bool mdiChild = (GetWindowLong(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0;
  return copies()[hwnd] = standardMenu(mdiChild);
}

namespace platform {
void DropSystemMenu(HWND hwnd) {
  auto it = copies().find(hwnd);
  if (it == copies().end()) return;
  DestroyMenu(it->second);
  copies().erase(it);
}
}  // namespace platform
