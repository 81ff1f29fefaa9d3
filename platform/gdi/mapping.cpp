// Mapping modes, extents and origins kept per DC; a metafile DC records each change.
#include <map>
#include <mutex>
#include <type_traits>

#include "platform/gdi/enh_metafile.h"
#include "platform/gdi/printer.h"

using namespace gdi;

namespace {

struct Mappings {
  std::mutex lock;
  std::map<HDC, MappingState> of;
};

Mappings& mappings() {
  static auto* m = new Mappings;
  return *m;
}

// Changes one part of the mapping, recording it on a metafile DC; answers the part before.
template <class T, class F>
T change(HDC hdc, DWORD type, LONG x, LONG y, F part) {
  DC* dc = LookupDC(hdc);
  if (dc && dc->recorder) {
    if (type == EMR_SETMAPMODE) RecordValue(*dc, type, static_cast<DWORD>(x));
    else RecordPair(*dc, type, x, y);
  }
  std::lock_guard<std::mutex> g(mappings().lock);
  T& slot = part(mappings().of[hdc]);
  T old = slot;
  if constexpr (std::is_same_v<T, int>) slot = x;
  else slot = T{x, y};
  return old;
}

}  // namespace

MappingState gdi::GetMapping(HDC hdc) {
  std::lock_guard<std::mutex> g(mappings().lock);
  auto it = mappings().of.find(hdc);
  return it == mappings().of.end() ? MappingState{} : it->second;
}

void gdi::SetMapping(HDC hdc, const MappingState& m) {
  std::lock_guard<std::mutex> g(mappings().lock);
  mappings().of[hdc] = m;
}

void gdi::ForgetMapping(HDC hdc) {
  std::lock_guard<std::mutex> g(mappings().lock);
  mappings().of.erase(hdc);
}

int SetMapMode(HDC hdc, int mode) {
  return change<int>(hdc, EMR_SETMAPMODE, mode, 0, [](MappingState& m) -> int& { return m.mode; });
}

int GetMapMode(HDC hdc) { return GetMapping(hdc).mode; }

BOOL SetWindowExtEx(HDC hdc, int x, int y, SIZE* previous) {
  SIZE old = change<SIZE>(hdc, EMR_SETWINDOWEXTEX, x, y, [](MappingState& m) -> SIZE& { return m.window; });
  if (previous) *previous = old;
  return TRUE;
}

BOOL SetViewportExtEx(HDC hdc, int x, int y, SIZE* previous) {
  SIZE old = change<SIZE>(hdc, EMR_SETVIEWPORTEXTEX, x, y, [](MappingState& m) -> SIZE& { return m.viewport; });
  if (previous) *previous = old;
  return TRUE;
}

BOOL SetWindowOrgEx(HDC hdc, int x, int y, POINT* previous) {
  POINT old = change<POINT>(hdc, EMR_SETWINDOWORGEX, x, y, [](MappingState& m) -> POINT& { return m.windowOrg; });
  if (previous) *previous = old;
  return TRUE;
}

BOOL SetViewportOrgEx(HDC hdc, int x, int y, POINT* previous) {
  POINT old = change<POINT>(hdc, EMR_SETVIEWPORTORGEX, x, y, [](MappingState& m) -> POINT& { return m.viewportOrg; });
  if (previous) *previous = old;
  return TRUE;
}

BOOL GetWindowExtEx(HDC hdc, SIZE* size) {
  if (size) *size = GetMapping(hdc).window;
  return TRUE;
}

BOOL GetViewportExtEx(HDC hdc, SIZE* size) {
  if (size) *size = GetMapping(hdc).viewport;
  return TRUE;
}

BOOL GetWindowOrgEx(HDC hdc, POINT* origin) {
  if (origin) *origin = GetMapping(hdc).windowOrg;
  return TRUE;
}

BOOL GetViewportOrgEx(HDC hdc, POINT* origin) {
  if (origin) *origin = GetMapping(hdc).viewportOrg;
  return TRUE;
}
