#pragma once
// A memory DC over a bitmap of its own, with its pixels read back, for the drawing tests.
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

namespace testkit {

struct Canvas {
  Canvas(int w, int h, COLORREF fill = 0);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  HDC hdc() const { return dc; }
  void clear(COLORREF c);
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  // Row by row, as the bitmap holds them.
  std::vector<uint32_t> pixels() const;
  // Every pixel that differs from the background.
  std::set<std::pair<int, int>> inked(COLORREF background = 0) const;

  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ oldBitmap = 0;
  int width, height;
};

}  // namespace testkit
