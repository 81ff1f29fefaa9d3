#include "platform/user/clipboard.h"

#include <map>

#include "platform/gdi/gdi.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/handle_table.h"

namespace {

struct Clipboard {
  bool open = false;
  HWND owner = 0;
  std::map<UINT, HANDLE> data;
};

Clipboard& board() {
  static Clipboard* c = new Clipboard;
  return *c;
}

// The clipboard owns what was put on it: bitmaps as drawing objects, every other format as a
// global memory block.
void release(UINT format, HANDLE data) {
  if (format == CF_BITMAP)
    DeleteObject(data);
  else if (platform::HandleKindOf(data) == platform::HandleKind::Global)
    GlobalFree(data);
}

}  // namespace

BOOL OpenClipboard(HWND owner) {
  if (board().open) return FALSE;
  board().open = true;
  board().owner = owner;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!board().open) return FALSE;
  board().open = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!board().open) return FALSE;
  for (auto& entry : board().data) release(entry.first, entry.second);
  board().data.clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!board().open || !data) return 0;
  auto it = board().data.find(format);
  if (it != board().data.end() && it->second != data) release(format, it->second);
  board().data[format] = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  auto it = board().data.find(format);
  return it == board().data.end() ? 0 : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) { return board().data.count(format) ? TRUE : FALSE; }
