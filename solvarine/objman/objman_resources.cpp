#include "solvarine/objman/objman_resources.h"

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "qem/frame/mv_drop_source.h"

namespace {

// '#' ink, '+' fill, '.' background; a selected symbol sits on the selection's navy. Pixels are
// written red, green, blue from the high byte down.
using Sketch = const char* [kFolderHeight];

const Sketch kOpen = {"..####.......", ".#++++#......", ".#+++++#####.", ".#+++++++++#.", "#############",
                      "#+++++++++#..", ".#+++++++++#.", ".#+++++++++#.", "..#+++++++++#", "..###########",
                      "............."};
const Sketch kClosed = {"..####.......", ".#++++#......", ".###########.", ".#+++++++++#.", ".#+++++++++#.",
                        ".#+++++++++#.", ".#+++++++++#.", ".#+++++++++#.", ".#+++++++++#.", ".###########.",
                        "............."};

bool registerSketch(HINSTANCE module, const char* name, const Sketch& sketch, uint32_t back) {
  HBITMAP existing = LoadBitmapA(module, name);
  if (existing) {
    DeleteObject(existing);
    return true;
  }
  std::vector<uint32_t> pixels(kFolderWidth * kFolderHeight, back);
  for (int y = 0; y < kFolderHeight; ++y)
    for (int x = 0; x < kFolderWidth; ++x) {
      char c = sketch[y][x];
      if (c == '#') pixels[y * kFolderWidth + x] = 0x000000;
      if (c == '+') pixels[y * kFolderWidth + x] = 0xFFFF80;
    }
  return RegisterBitmapResource(module, name, kFolderWidth, kFolderHeight, pixels.data());
}

bool registerCursor(HINSTANCE module, const char* name) {
  return LoadCursor(module, name) != 0 || RegisterCursorResource(module, name);
}

}  // namespace

bool RegisterObjmanResources(HINSTANCE module) {
  constexpr uint32_t kWhite = 0xFFFFFF, kNavy = 0x000080;
  bool ok = registerSketch(module, kOpenFolder, kOpen, kWhite);
  ok = registerSketch(module, kClosedFolder, kClosed, kWhite) && ok;
  ok = registerSketch(module, kOpenSelFolder, kOpen, kNavy) && ok;
  ok = registerSketch(module, kClosedSelFolder, kClosed, kNavy) && ok;
  ok = registerCursor(module, kDragCursorName) && ok;
  return registerCursor(module, kDropCursorName) && ok;
}
