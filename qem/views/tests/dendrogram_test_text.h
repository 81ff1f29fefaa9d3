#pragma once
// Finding a text on screen: the text drawn by itself in the same font over the same background,
// cut to the pixels it changes, and looked for pixel for pixel within an area.
#include <algorithm>
#include <string>
#include <vector>

#include "grafon/drawing/font.h"
#include "testing/mv_canvas.h"

namespace dgtest {

// Pixels row by row.
struct Shot {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;
  COLORREF at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// The pixels of a canvas.
inline Shot shoot(const testkit::Canvas& canvas) {
  Shot s;
  s.width = canvas.width;
  s.height = canvas.height;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.pixels.push_back(canvas.at(x, y));
  return s;
}

// The text drawn by itself in the font over the background, cut to the pixels it changes.
inline Shot rendered(Font& font, const char* text, COLORREF background) {
  testkit::MvCanvas canvas(400, 60, background);
  font.Use(canvas.dc);
  TextOutA(canvas.hdc(), 4, 4, text, static_cast<int>(std::string(text).size()));
  font.Return(canvas.dc);
  int left = 400, top = 60, right = -1, bottom = -1;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 400; ++x)
      if (canvas.at(x, y) != background) {
        left = std::min(left, x), top = std::min(top, y);
        right = std::max(right, x), bottom = std::max(bottom, y);
      }
  Shot s;
  if (right < 0) return s;
  s.width = right - left + 1;
  s.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x) s.pixels.push_back(canvas.at(x, y));
  return s;
}

// Whether the text, as the font draws it over the background, lies wholly within the area; with
// a margin, that many columns of background follow it, so a longer text does not count.
inline bool shows(const Shot& screen, const tagRECT& area, Font& font, const char* text, COLORREF background,
                  int margin = 0) {
  Shot t = rendered(font, text, background);
  if (t.width == 0) return false;
  if (margin > 0) {
    Shot padded;
    padded.width = t.width + margin;
    padded.height = t.height;
    for (int y = 0; y < t.height; ++y) {
      for (int x = 0; x < t.width; ++x) padded.pixels.push_back(t.at(x, y));
      padded.pixels.insert(padded.pixels.end(), static_cast<size_t>(margin), background);
    }
    t = padded;
  }
  for (int y = std::max<LONG>(area.top, 0); y + t.height <= std::min<LONG>(area.bottom, screen.height); ++y)
    for (int x = std::max<LONG>(area.left, 0); x + t.width <= std::min<LONG>(area.right, screen.width); ++x) {
      bool same = true;
      for (int j = 0; j < t.height && same; ++j)
        for (int i = 0; i < t.width && same; ++i) same = screen.at(x + i, y + j) == t.at(i, j);
      if (same) return true;
    }
  return false;
}

}  // namespace dgtest
