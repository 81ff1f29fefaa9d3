/*
 * Draws the frame's button glyphs and icons pixel by pixel and registers them under numbered
 * names, so that they can be loaded like ordinary resources. Each picture is a function from a
 * pixel's coordinates to a colour. The paint helper runs it over the whole area, and the register
 * helpers pass the result to the platform unless the name is already taken. One public call does
 * this for the whole set and has to come before the resources are loaded by name.
 */
#include "solvarine/resources/frame_resources.h"

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/icon_resource.h"

namespace {

// Red is in the high byte, as yellow and navy show, which is the reverse of a Win32 COLORREF.
constexpr uint32_t kFace = 0xC0C0C0, kInk = 0x000000, kPaper = 0xFFFFFF, kYellow = 0xFFFF00, kNavy = 0x000080,
                   kGreen = 0x008000, kGrey = 0x808080;

using Painter = std::function<uint32_t(int x, int y)>;

// All four bounds belong to the rectangle, so 2 to 12 covers 11 pixels.
bool inside(int x, int y, int left, int top, int right, int bottom) {
  return x >= left && x <= right && y >= top && y <= bottom;
}
bool edge(int x, int y, int left, int top, int right, int bottom) {
  return inside(x, y, left, top, right, bottom) && (x == left || x == right || y == top || y == bottom);
}

// Each glyph on the button face: an open folder, a disk, a printer, a run arrow, a list.
uint32_t openGlyph(int x, int y) {
  // In the glyph functions the first test that matches wins, so outlines come before the fills
  // they enclose.
  if (edge(x, y, 1, 4, 13, 13)) return kInk;
  if (inside(x, y, 2, 5, 12, 12)) return kYellow;
  if (edge(x, y, 2, 2, 6, 4)) return kInk;
  return kFace;
}
uint32_t saveGlyph(int x, int y) {
  if (edge(x, y, 1, 1, 14, 13)) return kInk;
  if (inside(x, y, 4, 2, 11, 6)) return kPaper;
  if (inside(x, y, 4, 9, 11, 12)) return kGrey;
  return inside(x, y, 2, 2, 13, 12) ? kNavy : kFace;
}
uint32_t printGlyph(int x, int y) {
  if (edge(x, y, 4, 1, 11, 6)) return kInk;
  if (inside(x, y, 5, 2, 10, 5)) return kPaper;
  if (edge(x, y, 1, 6, 14, 12)) return kInk;
  return inside(x, y, 2, 7, 13, 11) ? kGrey : kFace;
}
uint32_t runGlyph(int x, int y) {
  // The arrow's reach grows towards row 7 and shrinks after it: row 1 has half 0 and one pixel,
  // row 7 has half 6 and runs from x 4 to 13. Rows 0 and 14 give -1 and stay empty.
  int half = y <= 7 ? y - 1 : 13 - y;
  return x >= 4 && half >= 0 && x - 4 <= half * 3 / 2 ? kGreen : kFace;
}
uint32_t listGlyph(int x, int y) {
  if (edge(x, y, 1, 1, 14, 13)) return kInk;
  if (inside(x, y, 2, 2, 13, 12)) return (y % 3 == 0 && x >= 4 && x <= 11) ? kInk : kPaper;
  return kFace;
}
// The icon: a navy square holding a scatter of points.
uint32_t iconPixel(int x, int y, int side) {
  if (!inside(x, y, 1, 1, side - 2, side - 2)) return kIconTransparent;
  // The side must be at least 8, or the cell size is 0 and the divisions below fail. A side of 32
  // gives cells of 4, and cell (1, 2) has its point at pixel (6, 10).
  int cell = side / 8;
  bool point = (x / cell + y / cell) % 3 == 0 && x % cell == cell / 2 && y % cell == cell / 2;
  return point ? kYellow : kNavy;
}

std::vector<uint32_t> paint(int width, int height, const Painter& painter) {
  std::vector<uint32_t> pixels(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels[static_cast<std::size_t>(y * width + x)] = painter(x, y);
  return pixels;
}

bool registerGlyph(HINSTANCE module, int id, const Painter& painter) {
  std::string name = NumberedResourceName(id);
  // A name already registered counts as success, so a repeated call does no harm. The bitmap
  // loaded for the test belongs to the caller and has to be deleted.
  if (HBITMAP existing = LoadBitmapA(module, name.c_str())) {
    DeleteObject(existing);
    return true;
  }
  std::vector<uint32_t> pixels = paint(kButtonGlyphWidth, kButtonGlyphHeight, painter);
  return RegisterBitmapResource(module, name.c_str(), kButtonGlyphWidth, kButtonGlyphHeight, pixels.data());
}

bool registerIcon(HINSTANCE module, int id) {
  std::string name = NumberedResourceName(id);
  if (IsIconResourceRegistered(module, name.c_str())) return true;
  std::vector<uint32_t> pixels = paint(kIconSide, kIconSide, [](int x, int y) { return iconPixel(x, y, kIconSide); });
  return RegisterIconResource(module, name.c_str(), pixels.data()) != FALSE;
}

}  // namespace

std::string NumberedResourceName(int id) { return "#" + std::to_string(id); }

bool RegisterFrameResources(HINSTANCE module) {
  bool ok = registerGlyph(module, 25102, openGlyph);
  // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
  // round, one failure would skip the rest. The result is true only if all succeeded.
  ok = registerGlyph(module, 25103, saveGlyph) && ok;
  ok = registerGlyph(module, 25113, printGlyph) && ok;
  ok = registerGlyph(module, 25297, runGlyph) && ok;
  ok = registerGlyph(module, 25145, listGlyph) && ok;
  ok = registerIcon(module, 1001) && ok;
  return registerIcon(module, 1002) && ok;
}
