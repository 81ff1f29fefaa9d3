/*
 * Draws the folder symbols, ribbon arrows and window icons in memory and registers them, with two
 * cursors, under the names by which they are later loaded. Each helper looks for its name first
 * and registers only what is absent, so the entry point can be called again without harm to
 * existing resources. Pictures are built as row-by-row arrays, with the pixel at x, y stored at y
 * * width + x.
 */
#include "solvarine/objman/objman_resources.h"

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "platform/user/icon_resource.h"
#include "qem/frame/mv_drop_source.h"

namespace {

// '#' ink, '+' fill, '.' background; a selected symbol sits on the selection's navy. Pixels are
// written red, green, blue from the high byte down.
using Sketch = const char* [kFolderHeight];

// Each sketch needs kFolderHeight strings of kFolderWidth characters, because registerSketch
// indexes them without looking for the end of a string.
const Sketch kOpen = {"..####.......", ".#++++#......", ".#+++++#####.", ".#+++++++++#.", "#############",
                      "#+++++++++#..", ".#+++++++++#.", ".#+++++++++#.", "..#+++++++++#", "..###########",
                      "............."};
const Sketch kClosed = {"..####.......", ".#++++#......", ".###########.", ".#+++++++++#.", ".#+++++++++#.",
                        ".#+++++++++#.", ".#+++++++++#.", ".#+++++++++#.", ".#+++++++++#.", ".###########.",
                        "............."};

// Every character other than '#' and '+' keeps the back colour, so one sketch serves both the
// white and the navy version.
bool registerSketch(HINSTANCE module, const char* name, const Sketch& sketch, uint32_t back) {
  HBITMAP existing = LoadBitmapA(module, name);
  if (existing) {
    // The bitmap was loaded only to see whether it exists; its handle belongs to this function and
    // would leak if kept.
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

// The pixel array must hold width * height values, as its size is not checked here.
bool registerBitmap(HINSTANCE module, const char* name, int width, int height, const std::vector<uint32_t>& pixels) {
  if (HBITMAP existing = LoadBitmapA(module, name)) {
    DeleteObject(existing);
    return true;
  }
  return RegisterBitmapResource(module, name, width, height, pixels.data());
}

// An arrow's columns widen by one row each side per column away from the tip.
std::vector<uint32_t> arrow(bool left) {
  // At column 4 only row 7 is inked; at column 11 the rows run from 0 to 14, the full glyph
  // height. A wider arrow would therefore write outside the picture.
  constexpr int kTip = 4, kBase = 11;
  std::vector<uint32_t> pixels(kGlyphWidth * kGlyphHeight, kGlyphFace);
  for (int x = kTip; x <= kBase; ++x) {
    // The right arrow is the mirror image: with a width of 16, x 4 lands in column 11 and x 11 in
    // column 4.
    int column = left ? x : kGlyphWidth - 1 - x;
    for (int y = kArrowTipRow - (x - kTip); y <= kArrowTipRow + (x - kTip); ++y)
      pixels[y * kGlyphWidth + column] = 0x000000;
  }
  return pixels;
}

// A root box over a stem with two child boxes, in squares of the scale's side; the rest of the
// icon is transparent. Colours are COLORREF values.
std::vector<uint32_t> treeIcon(int scale) {
  // COLORREF keeps blue in the high byte, the reverse of the sketches: 0x800000 is navy and
  // 0x80FFFF a light yellow.
  constexpr uint32_t kInk = 0x000000, kRoot = 0x800000, kChild = 0x80FFFF;
  std::vector<uint32_t> pixels(kIconSide * kIconSide, kIconTransparent);
  // Right and bottom are inclusive squares. At scale 2, fill(3, 6, 3, 13) paints columns 6 to 7
  // and rows 12 to 27.
  auto fill = [&](int left, int top, int right, int bottom, uint32_t colour) {
    for (int y = top * scale; y < (bottom + 1) * scale; ++y)
      for (int x = left * scale; x < (right + 1) * scale; ++x) pixels[y * kIconSide + x] = colour;
  };
  auto box = [&](int left, int top, int right, int bottom, uint32_t colour) {
    // The colour goes over the ink one square further in, which leaves a border one square thick.
    fill(left, top, right, bottom, kInk);
    fill(left + 1, top + 1, right - 1, bottom - 1, colour);
  };
  box(1, 1, 6, 5, kRoot);
  // The stem starts right below the root box, and its branches at rows 8 and 13 meet the middle of
  // the child boxes, which span 6 to 10 and 11 to 15.
  fill(3, 6, 3, 13, kInk);
  fill(4, 8, 8, 8, kInk);
  fill(4, 13, 8, 13, kInk);
  box(9, 6, 14, 10, kChild);
  box(9, 11, 14, 15, kChild);
  return pixels;
}

// The drawing is 16 squares a side, so scale 2 needs 32 pixels and scale 1 fills only the top left
// 16.
bool registerIcon(HINSTANCE module, const char* name, int scale) {
  return IsIconResourceRegistered(module, name) || RegisterIconResource(module, name, treeIcon(scale).data());
}

bool registerCursor(HINSTANCE module, const char* name) {
  // LoadCursor returns a shared cursor, so unlike the bitmaps above it needs no release.
  return LoadCursor(module, name) != 0 || RegisterCursorResource(module, name);
}

}  // namespace

bool RegisterObjmanResources(HINSTANCE module) {
  constexpr uint32_t kWhite = 0xFFFFFF, kNavy = 0x000080;
  bool ok = registerSketch(module, kOpenFolder, kOpen, kWhite);
  // The call stands before "&& ok" so that it runs even after an earlier failure; the other way
  // round, one failure would skip all that follow.
  ok = registerSketch(module, kClosedFolder, kClosed, kWhite) && ok;
  ok = registerSketch(module, kOpenSelFolder, kOpen, kNavy) && ok;
  ok = registerSketch(module, kClosedSelFolder, kClosed, kNavy) && ok;
  ok = registerBitmap(module, kContractGlyph, kGlyphWidth, kGlyphHeight, arrow(true)) && ok;
  ok = registerBitmap(module, kExpandGlyph, kGlyphWidth, kGlyphHeight, arrow(false)) && ok;
  ok = registerIcon(module, kObjmanIcon, 2) && ok;
  ok = registerIcon(module, kObjmanSmallIcon, 1) && ok;
  ok = registerCursor(module, kDragCursorName) && ok;
  return registerCursor(module, kDropCursorName) && ok;
}
