/*
 * Sets up a drawing surface on construction, filled with one colour, and tears it down at the end
 * of scope. Tests draw through dc and read the result back: at and inked ask GetPixel for colours,
 * while pixels copies the store's own words row by row.
 */
#pragma once
// A memory DC over a bitmap of its own, for the drawing tests.
#include <set>
#include <utility>
#include <vector>

#include "platform/gdi/gdi.h"

struct Canvas {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ oldBitmap = 0;
  int width, height;
  Canvas(int w, int h, COLORREF fill = 0) : width(w), height(h) {
    dc = CreateCompatibleDC(0);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    oldBitmap = SelectObject(dc, bitmap);
    clear(fill);
  }
  ~Canvas() {
    // The former bitmap goes back first, so the DC no longer holds this one when it is deleted.
    SelectObject(dc, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void clear(COLORREF c) {
    HBRUSH b = CreateSolidBrush(c);
    // Filled through the DC, so a clip or mapping set there also governs what is cleared.
    RECT r{0, 0, width, height};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  COLORREF at(int x, int y) const { return GetPixel(dc, x, y); }
  std::vector<uint32_t> pixels() const {
    int w, h;
    uint32_t* p = BitmapPixels(bitmap, &w, &h);
    return std::vector<uint32_t>(p, p + w * h);
  }
  // Every pixel that differs from the background.
  std::set<std::pair<int, int>> inked(COLORREF background = 0) const {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != background) s.insert({x, y});
    return s;
  }
};
