/*
 * Gives the drawing tests a memory DC with a bitmap of its own, filled on creation, to draw on and
 * then read back pixel by pixel.
 */
#include "testing/canvas.h"

namespace testkit {

Canvas::Canvas(int w, int h, COLORREF fill) : width(w), height(h) {
  dc = CreateCompatibleDC(0);
  bitmap = CreateCompatibleBitmap(dc, w, h);
  oldBitmap = SelectObject(dc, bitmap);
  clear(fill);
}

Canvas::~Canvas() {
  // GDI does not delete a bitmap still selected into a DC, so the old one goes back first.
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
}

void Canvas::clear(COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  RECT r{0, 0, width, height};
  FillRect(dc, &r, b);
  DeleteObject(b);
}

std::vector<uint32_t> Canvas::pixels() const {
  int w, h;
  uint32_t* p = BitmapPixels(bitmap, &w, &h);
  return std::vector<uint32_t>(p, p + w * h);
}

std::set<std::pair<int, int>> Canvas::inked(COLORREF background) const {
  std::set<std::pair<int, int>> s;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (at(x, y) != background) s.insert({x, y});
  return s;
}

}  // namespace testkit
