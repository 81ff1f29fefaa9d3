/*
 * Keeps cursor handles, the current cursor, the show count and the pointer position for the whole
 * process. Handles are made on first load or registration, stored in maps under one mutex and
 * handed out again by later loads. The current cursor, the count and the position are atomics read
 * without that mutex, and SetCursor and ShowCursor also pass changes on to the display.
 */
#include "platform/user/cursor.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/kernel/handle_table.h"
#include "platform/user/display.h"

namespace {

// Guards the three maps below. It is not recursive, so code holding it must not call a function
// here that locks it.
std::mutex cursorMutex;
std::map<ULONG, HCURSOR>* systemCursors = new std::map<ULONG, HCURSOR>;
// Module resources by (module, name); a cursor is made on first registration.
std::map<std::pair<HINSTANCE, std::string>, HCURSOR>* namedCursors =
    new std::map<std::pair<HINSTANCE, std::string>, HCURSOR>;
std::map<HCURSOR, CursorImage>* cursorImages = new std::map<HCURSOR, CursorImage>;
std::atomic<HCURSOR> current{0};
std::atomic<int> displayCount{0};
// Both coordinates in one word, so a reader never sees half a move.
std::atomic<uint64_t> pointer{0};

bool isSystemCursor(ULONG id) {
  switch (id) {
    case IDC_ARROW:
    case IDC_IBEAM:
    case IDC_WAIT:
    case IDC_CROSS:
    case IDC_SIZEWE:
    case IDC_SIZEALL:
      return true;
    default:
      return false;
  }
}

}  // namespace

HCURSOR LoadCursor(HINSTANCE module, ULONG id) {
  if (module != 0 || !isSystemCursor(id)) return 0;
  std::lock_guard<std::mutex> lock(cursorMutex);
  // Only ids that passed the check get an entry. A failed registration leaves 0 in it, so the next
  // load tries again.
  HCURSOR& h = (*systemCursors)[id];
  if (!h) h = platform::HandleRegister(platform::HandleKind::Cursor, reinterpret_cast<void*>(uintptr_t{id}));
  return h;
}

HCURSOR LoadCursor(HINSTANCE module, const char* name) {
  if (!name) return 0;
  std::lock_guard<std::mutex> lock(cursorMutex);
  auto it = namedCursors->find({module, name});
  return it == namedCursors->end() ? 0 : it->second;
}

BOOL RegisterCursorResource(HINSTANCE module, const char* name) {
  if (!name) return FALSE;
  std::lock_guard<std::mutex> lock(cursorMutex);
  HCURSOR& h = (*namedCursors)[{module, name}];
  // The lookup above inserts 0 for a new name, so a nonzero handle means the name is taken.
  if (h) return FALSE;
  h = platform::HandleRegister(platform::HandleKind::Cursor, namedCursors);
  return h ? TRUE : FALSE;
}

BOOL RegisterCursorResource(HINSTANCE module, const char* name, const CursorImage& image) {
  if (!RegisterCursorResource(module, name)) return FALSE;
  // Locked only now, since the call above takes and releases the same mutex.
  std::lock_guard<std::mutex> lock(cursorMutex);
  (*cursorImages)[(*namedCursors)[{module, name}]] = image;
  return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor) {
  if (current.load() == 0) current = LoadCursor(0, IDC_ARROW);
  HCURSOR previous = current.exchange(cursor);
  platform::Display().Cursor(cursor);
  return previous;
}

HCURSOR GetCursor() {
  if (current.load() == 0) current = LoadCursor(0, IDC_ARROW);
  return current.load();
}

int ShowCursor(BOOL show) {
  int count = show ? ++displayCount : --displayCount;
  // The change lies between these two counts: hiding twice from 0 gives -1, which tells the
  // display, then -2, which does not.
  if (count == 0 || count == -1) platform::Display().CursorShown(count == 0);
  return count;
}

BOOL GetCursorPos(POINT* point) {
  if (!point) return FALSE;
  uint64_t both = pointer.load(std::memory_order_relaxed);
  point->x = static_cast<int32_t>(static_cast<uint32_t>(both >> 32));
  point->y = static_cast<int32_t>(static_cast<uint32_t>(both));
  return TRUE;
}

BOOL SetCursorPos(int x, int y) {
  // Without the cast to uint32_t a y of -1 would sign-extend and fill x's half with ones.
  pointer.store((uint64_t{static_cast<uint32_t>(x)} << 32) | static_cast<uint32_t>(y), std::memory_order_relaxed);
  return TRUE;
}

namespace platform {
ULONG SystemCursorId(HCURSOR cursor) {
  std::lock_guard<std::mutex> lock(cursorMutex);
  for (const auto& entry : *systemCursors)
    if (entry.second == cursor) return entry.first;
  return 0;
}

bool CursorImageOf(HCURSOR cursor, CursorImage* image) {
  std::lock_guard<std::mutex> lock(cursorMutex);
  auto it = cursorImages->find(cursor);
  if (it == cursorImages->end()) return false;
  if (image) *image = it->second;
  return true;
}
}  // namespace platform
