#pragma once
// An MvDC over a memory bitmap of its own, for the drawing tests.
#include <set>
#include <utility>
#include <vector>

#include "grafon/drawing/mv_dc.h"

struct Canvas {
  MvDC dc;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  int width, height;
  Canvas(int w, int h, COLORREF fill = 0) : width(w), height(h) {
    HDC hdc = CreateCompatibleDC(0);
    dc.Set(0, hdc, 0);
    bitmap = CreateCompatibleBitmap(hdc, w, h);
    old = SelectObject(hdc, bitmap);
    HBRUSH b = CreateSolidBrush(fill);
    RECT r{0, 0, w, h};
    ::FillRect(hdc, &r, b);
    DeleteObject(b);
  }
  ~Canvas() {
    SelectObject(dc.GetHDC(), old);
    DeleteObject(bitmap);
    DeleteDC(dc.GetHDC());
  }
  HDC hdc() const { return dc.GetHDC(); }
  COLORREF at(int x, int y) const { return GetPixel(dc.GetHDC(), x, y); }
  std::set<std::pair<int, int>> inked(COLORREF background = 0) const {
    std::set<std::pair<int, int>> s;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (at(x, y) != background) s.insert({x, y});
    return s;
  }
};
