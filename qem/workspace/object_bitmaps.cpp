/*
 * Turns four text sketches into 16 x 16 pixel pictures and registers them by name as bitmap
 * resources of a module. A sketch is expanded character by character into a row-major pixel
 * buffer, with its own ink and fill colours over a shared background, and the buffer is handed to
 * RegisterBitmapResource. The one public function tries all four pictures and reports whether they
 * all went in.
 */
#include "qem/workspace/object_bitmaps.h"

#include <cstdint>
#include <vector>

#include "platform/gdi/gdi.h"

namespace {

constexpr int kSide = 16;
constexpr uint32_t kBack = 0xFFFFFF;

// Each picture is drawn from a 16-line sketch: '#' ink, '+' fill, '.' background.
using Sketch = const char* [kSide];

const Sketch kFile = {
    "................", "..#########.....", "..#+++++++##....", "..#+++++++#+#...", "..#+++++++####..",
    "..#++++++++++#..", "..#+######+++#..", "..#++++++++++#..", "..#+######+++#..", "..#++++++++++#..",
    "..#+######+++#..", "..#++++++++++#..", "..#++++++++++#..", "..############..", "................",
    "................"};
const Sketch kXclSet = {
    "................", "................", ".##############.", ".#++++#+++++++#.", ".#++++#+++++++#.",
    ".######+++++++#.", ".#++++#+++++++#.", ".#++++#########.", ".#++++#+++++++#.", ".######+++++++#.",
    ".#++++#+++++++#.", ".#++++#+++++++#.", ".##############.", "................", "................",
    "................"};
const Sketch kAlgRes = {
    "................", ".#..............", ".#.........##...", ".#.........##...", ".#.....##..##...",
    ".#.....##..##...", ".#..##.##..##...", ".#..##.##..##...", ".#..##.##..##...", ".#..##.##..##...",
    ".#..##.##..##...", ".#..##.##..##...", ".#..##.##..##...", ".##############.", "................",
    "................"};
const Sketch kChart = {
    "................", ".##############.", ".#++++++++++++#.", ".#+++++++++#++#.", ".#++++++++#+++#.",
    ".#++++++++#+++#.", ".#+++++++#++++#.", ".#++#++++#++++#.", ".#+#+#++#+++++#.", ".#+#++#+#+++++#.",
    ".##++++#++++++#.", ".#++++++++++++#.", ".#++++++++++++#.", ".##############.", "................",
    "................"};

bool registerSketch(HINSTANCE module, const char* name, const Sketch& sketch, uint32_t ink, uint32_t fill) {
  std::vector<uint32_t> pixels(kSide * kSide, kBack);
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      char c = sketch[y][x];
      // Row y starts at y * 16, so in kFile the '+' at row 2, column 3 lands in pixel 35 and gets
      // 0xFFFFE0. A character other than '#' or '+' becomes background.
      pixels[y * kSide + x] = c == '#' ? ink : c == '+' ? fill : kBack;
    }
  return RegisterBitmapResource(module, name, kSide, kSide, pixels.data());
}

}  // namespace

bool qemRegisterObjectBitmaps(HINSTANCE module) {
  bool ok = registerSketch(module, kBitmapFile, kFile, 0x000000, 0xFFFFE0);
  // The call stands before && ok, so an earlier failure does not keep the later pictures from
  // being registered.
  ok = registerSketch(module, kBitmapXclSet, kXclSet, 0x000080, 0xC0C0FF) && ok;
  ok = registerSketch(module, kBitmapAlgRes, kAlgRes, 0x008000, 0x80FF80) && ok;
  // The fill equals kBack here, so the '+' and '.' areas of the chart come out in the same colour.
  return registerSketch(module, kBitmapChart, kChart, 0x800000, 0xFFFFFF) && ok;
}
