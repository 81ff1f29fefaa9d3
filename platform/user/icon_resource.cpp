/*
 * Keeps the icon pictures that modules register and gives each a handle. Registering stores a copy
 * of the pixels under a new handle and ties that handle to the module and name; a lookup goes from
 * name to handle, and painting from handle to pixels. One mutex guards both maps and the handle
 * counter. Nothing here removes an icon, so a handle stays good until exit.
 */
#include "platform/user/icon_resource.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Registered icons take handles far from the ones LoadIcon hands out for unnamed pictures.
constexpr HICON kFirstIcon = 0x7F000000;

struct Icons {
  std::mutex lock;
  std::map<std::pair<HINSTANCE, std::string>, HICON> byName;
  std::map<HICON, std::vector<uint32_t>> pixels;
  HICON next = kFirstIcon;
};

Icons& icons() {
  static Icons all;
  return all;
}

}  // namespace

BOOL RegisterIconResource(HINSTANCE module, const char* name, const uint32_t* pixels) {
  if (!name || !pixels) return FALSE;
  Icons& s = icons();
  std::lock_guard<std::mutex> hold(s.lock);
  auto key = std::make_pair(module, std::string(name));
  if (s.byName.count(key)) return FALSE;
  HICON icon = s.next++;
  s.byName[key] = icon;
  s.pixels[icon].assign(pixels, pixels + kIconSide * kIconSide);
  return TRUE;
}

bool IsIconResourceRegistered(HINSTANCE module, const char* name) { return platform::FindIconResource(module, name) != 0; }

namespace platform {

HICON FindIconResource(HINSTANCE module, const char* name) {
  if (!name) return 0;
  Icons& s = icons();
  std::lock_guard<std::mutex> hold(s.lock);
  auto it = s.byName.find(std::make_pair(module, std::string(name)));
  return it == s.byName.end() ? 0 : it->second;
}

bool PaintIconResource(HDC hdc, int x, int y, HICON icon) {
  std::vector<uint32_t> picture;
  {
    // The picture is copied out under the lock, which is released before the loop makes up to 1024
    // SetPixel calls; the inner braces end the lock's scope.
    Icons& s = icons();
    std::lock_guard<std::mutex> hold(s.lock);
    auto it = s.pixels.find(icon);
    if (it == s.pixels.end()) return false;
    picture = it->second;
  }
  for (int row = 0; row < kIconSide; ++row)
    for (int col = 0; col < kIconSide; ++col) {
      uint32_t p = picture[static_cast<size_t>(row * kIconSide + col)];
      if (p != kIconTransparent) SetPixel(hdc, x + col, y + row, static_cast<COLORREF>(p));
    }
  return true;
}

}  // namespace platform
