/*
 * Holds one process-wide list of format and handle pairs and, when a peer is set, can read another
 * program's data in its place. Opening records the window and asks the peer whether another
 * program holds the clipboard; while the foreign flag is set, reading and enumerating go to the
 * peer and the own list is passed over. Emptying clears that flag, frees the list and makes the
 * opening window the owner, so a program that offers data opens, empties, sets and then closes.
 */
#include "platform/user/clipboard.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/gdi/metafile.h"
#include "platform/kernel/global_memory.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/user/window.h"

namespace {

struct Clipboard {
  bool open = false;
  HWND openedBy = 0;
  HWND owner = 0;
  std::vector<std::pair<UINT, HANDLE>> data;  // in the order it was put
  platform::ClipboardFailures failures;
};

Clipboard& board() {
  static Clipboard* c = new Clipboard;
  return *c;
}

// The clipboard owns what was put on it: bitmaps as drawing objects, every other format as a
// global memory block.
void release(UINT format, HANDLE data) {
  if (format == CF_BITMAP) {
    DeleteObject(data);
  } else if (format == CF_ENHMETAFILE) {
    DeleteEnhMetaFile(data);
  } else if (format == CF_METAFILEPICT) {
    if (auto* picture = static_cast<METAFILEPICT*>(GlobalLock(data))) {
      DeleteMetaFile(picture->hMF);
      GlobalUnlock(data);
    }
    GlobalFree(data);
  } else if (platform::HandleKindOf(data) == platform::HandleKind::Global) {
    GlobalFree(data);
  }
}

// A picture block names a plain metafile; the block then names the clipboard's own copy of it.
bool takePicture(HANDLE data) {
  // The size is tested first so that reading hMF stays inside the block. When the copy fails, the
  // block still names the giver's metafile and SetClipboardData does not store it.
  if (platform::HandleKindOf(data) != platform::HandleKind::Global || GlobalSize(data) < sizeof(METAFILEPICT)) return false;
  auto* picture = static_cast<METAFILEPICT*>(GlobalLock(data));
  HMETAFILE copy = picture ? CopyMetaFileA(picture->hMF, nullptr) : 0;
  if (copy) picture->hMF = copy;
  if (picture) GlobalUnlock(data);
  return copy != 0;
}

// Gives the end iterator when the format is not held. A format occurs at most once, because
// SetClipboardData replaces an entry in place.
std::vector<std::pair<UINT, HANDLE>>::iterator held(UINT format) {
  auto& data = board().data;
  return std::find_if(data.begin(), data.end(), [format](const std::pair<UINT, HANDLE>& e) { return e.first == format; });
}

platform::ClipboardPeer* peer = nullptr;
bool foreign = false;  // while open: another program holds what is read

bool inPeer(UINT format) {
  auto formats = peer->Formats();
  return std::find(formats.begin(), formats.end(), format) != formats.end();
}

}  // namespace

BOOL OpenClipboard(HWND window) {
  if (board().failures.open) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (board().open && board().openedBy != window) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The same window may open again without closing. The peer is then not asked a second time, so
  // the source of reads stays the same until the close or an emptying.
  bool again = board().open;
  board().open = true;
  board().openedBy = window;
  if (peer && !again) foreign = peer->Opened();
  return TRUE;
}

BOOL CloseClipboard() {
  if (!board().open) return FALSE;
  board().open = false;
  board().openedBy = 0;
  if (peer && foreign) peer->Closed();
  foreign = false;
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!board().open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return FALSE;
  }
  if (board().failures.empty) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The new owner is recorded before the former one is told, and the blocks are still held while
  // its WM_DESTROYCLIPBOARD handler runs.
  HWND former = board().owner;
  board().owner = board().openedBy;
  if (former && IsWindow(former)) SendMessage(former, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto& entry : board().data) release(entry.first, entry.second);
  board().data.clear();
  foreign = false;
  if (peer) peer->Emptied();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  if (!board().open || !data || board().failures.set) return 0;
  auto it = held(format);
  bool again = it != board().data.end() && it->second == data;  // a block held already named its copy
  if (format == CF_METAFILEPICT && !again && !takePicture(data)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (it == board().data.end()) {
    board().data.emplace_back(format, data);
    return data;
  }
  // A replaced format keeps its place in the enumeration order. The same handle put again must not
  // be released, since the entry goes on using it.
  if (it->second != data) release(format, it->second);
  it->second = data;
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (foreign) return inPeer(format) ? peer->Fetch(format) : 0;
  auto it = held(format);
  return it == board().data.end() ? 0 : it->second;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  if (foreign) return inPeer(format) ? TRUE : FALSE;
  // Closed, another program's formats are read for the question alone.
  if (peer && !board().open && peer->Opened()) {
    bool there = inPeer(format);
    peer->Closed();
    return there ? TRUE : FALSE;
  }
  return held(format) != board().data.end() ? TRUE : FALSE;
}

HWND GetClipboardOwner() { return IsWindow(board().owner) ? board().owner : 0; }

UINT EnumClipboardFormats(UINT format) {
  if (!board().open) {
    SetLastError(ERROR_CLIPBOARD_NOT_OPEN);
    return 0;
  }
  if (foreign) {
    auto formats = peer->Formats();
    auto at = format == 0 ? formats.begin() : std::find(formats.begin(), formats.end(), format);
    if (format != 0 && at != formats.end()) ++at;
    SetLastError(ERROR_SUCCESS);
    return at == formats.end() ? 0 : *at;
  }
  auto& data = board().data;
  auto next = format == 0 ? data.begin() : held(format);
  // With CF_TEXT and then CF_BITMAP held, 0 gives 1, 1 gives 2 and 2 gives 0. A format that is not
  // held also gives 0.
  if (format != 0 && next != data.end()) ++next;
  SetLastError(ERROR_SUCCESS);
  return next == data.end() ? 0 : next->first;
}

namespace platform {

void SetClipboardPeer(ClipboardPeer* p) { peer = p; }

std::vector<UINT> ClipboardFormatsHeld() {
  std::vector<UINT> out;
  for (auto& entry : board().data) out.push_back(entry.first);
  return out;
}

void ClipboardTaken() {
  // The owner is cleared before the message goes out, so GetClipboardOwner answers 0 inside the
  // handler. The peer's Emptied is not called, because the clipboard now belongs to the other
  // program.
  HWND former = board().owner;
  board().owner = 0;
  if (former && IsWindow(former)) SendMessage(former, WM_DESTROYCLIPBOARD, 0, 0);
  for (auto& entry : board().data) release(entry.first, entry.second);
  board().data.clear();
}

void SetClipboardFailures(const ClipboardFailures& failures) { board().failures = failures; }

}  // namespace platform
