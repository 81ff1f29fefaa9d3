/*
 * Carries dropped file names to a window as a posted message. DropFiles finds the target, stores
 * the names and the client point in a heap record behind a handle, and posts that handle. The
 * receiver reads it with the query functions and must end with DragFinish, which frees the record.
 */
#include "platform/user/drop_files.h"

#include <algorithm>
#include <cstring>

#include "platform/kernel/handle_table.h"
#include "platform/user/window.h"

namespace {

struct Drop {
  std::vector<std::string> names;
  POINT point;
  bool inClient;
};

Drop* dropOf(HDROP drop) {
  return static_cast<Drop*>(platform::HandleLookup(drop, platform::HandleKind::DropFiles));
}

HWND acceptingAt(POINT screen) {
  // A child that does not accept files passes the drop up to its nearest accepting ancestor.
  for (HWND w = WindowFromPoint(screen); w; w = GetParent(w))
    if (static_cast<DWORD>(GetWindowLong(w, GWL_EXSTYLE)) & WS_EX_ACCEPTFILES) return w;
  return 0;
}

}  // namespace

UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size) {
  Drop* d = dropOf(drop);
  if (!d) return 0;
  if (index == 0xFFFFFFFFu) return static_cast<UINT>(d->names.size());
  if (index >= d->names.size()) return 0;
  const std::string& name = d->names[index];
  if (!buffer) return static_cast<UINT>(name.size());
  if (size == 0) return 0;
  // One byte is kept for the terminator: "report.txt" with size 7 copies "report" and answers 6.
  size_t n = std::min<size_t>(name.size(), size - 1);
  std::memcpy(buffer, name.data(), n);
  buffer[n] = '\0';
  return static_cast<UINT>(n);
}

BOOL DragQueryPoint(HDROP drop, POINT* point) {
  Drop* d = dropOf(drop);
  if (!d || !point) return FALSE;
  *point = d->point;
  return d->inClient ? TRUE : FALSE;
}

void DragFinish(HDROP drop) {
  Drop* d = dropOf(drop);
  // The record is deleted only when the handle's release succeeds, so the handle and its memory go
  // together.
  if (d && platform::HandleRelease(drop, platform::HandleKind::DropFiles)) delete d;
}

void DragAcceptFiles(HWND hwnd, BOOL accept) {
  if (!IsWindow(hwnd)) return;
  auto style = static_cast<DWORD>(GetWindowLong(hwnd, GWL_EXSTYLE));
  style = accept ? (style | WS_EX_ACCEPTFILES) : (style & ~WS_EX_ACCEPTFILES);
  SetWindowLong(hwnd, GWL_EXSTYLE, static_cast<LONG>(style));
}

namespace platform {
BOOL DropFiles(const std::vector<std::string>& names, POINT screen) {
  HWND target = names.empty() ? 0 : acceptingAt(screen);
  if (!target) return FALSE;
  POINT client = screen;
  ScreenToClient(target, &client);
  RECT area;
  GetClientRect(target, &area);
  auto* d = new Drop{names, client, PtInRect(&area, client) != FALSE};
  HDROP drop = HandleRegister(HandleKind::DropFiles, d);
  if (!drop) {
    // No handle refers to the record yet, so it is still ours to free.
    delete d;
    return FALSE;
  }
  return PostMessage(target, WM_DROPFILES, drop, 0);
}
}  // namespace platform
