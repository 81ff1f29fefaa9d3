// The focus outline flipped in place matches pixel for pixel the plain way: every other dot of
// the outline read and written back inverted through GetPixel and SetPixel, under offsets of
// either parity, scaling mappings (where two dots may share a pixel), clips and the canvas edge.
#include <gtest/gtest.h>

#include <vector>

#include "testing/canvas.h"

namespace {

using testkit::Canvas;

// The plain way, kept here as the reference.
void plainFocusRect(HDC hdc, const RECT& r) {
  std::vector<POINT> outline;
  for (int x = r.left; x < r.right; ++x) outline.push_back(POINT{x, r.top});
  for (int y = r.top + 1; y < r.bottom; ++y) outline.push_back(POINT{r.right - 1, y});
  for (int x = r.right - 2; x >= r.left && r.bottom - 1 > r.top; --x) outline.push_back(POINT{x, r.bottom - 1});
  for (int y = r.bottom - 2; y > r.top && r.right - 1 > r.left; --y) outline.push_back(POINT{r.left, y});
  for (size_t i = 0; i < outline.size(); i += 2)
    SetPixel(hdc, outline[i].x, outline[i].y, GetPixel(hdc, outline[i].x, outline[i].y) ^ 0xFFFFFF);
}

// A background no two neighbours share, so a dot out of place shows.
void paintNoise(Canvas& c) {
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) SetPixel(c.dc, x, y, RGB(x * 37 % 256, y * 53 % 256, (x * y + 11) % 256));
}

enum class Setting { Plain, OddViewportOffset, EvenWindowOffset, DoubledScale, HalvedScale, TwoRectClip };

void prepare(HDC dc, Setting setting) {
  switch (setting) {
    case Setting::Plain: break;
    case Setting::OddViewportOffset: SetViewportOrgEx(dc, 3, -5, nullptr); break;
    case Setting::EvenWindowOffset: SetWindowOrgEx(dc, -4, 2, nullptr); break;
    case Setting::DoubledScale:
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 1, 1, nullptr);
      SetViewportExtEx(dc, 2, 3, nullptr);
      break;
    case Setting::HalvedScale:
      SetMapMode(dc, MM_ANISOTROPIC);
      SetWindowExtEx(dc, 2, 3, nullptr);
      SetViewportExtEx(dc, 1, 1, nullptr);
      break;
    case Setting::TwoRectClip: {
      HRGN a = CreateRectRgn(0, 0, 9, 40), b = CreateRectRgn(14, 5, 30, 20), both = CreateRectRgn(0, 0, 0, 0);
      CombineRgn(both, a, b, RGN_OR);
      SelectClipRgn(dc, both);
      for (HRGN h : {a, b, both}) DeleteObject(h);
      break;
    }
  }
}

TEST(DrawFocusRect, FlipsTheSamePixelsAsThePlainWay) {
  const Setting settings[] = {Setting::Plain,        Setting::OddViewportOffset, Setting::EvenWindowOffset,
                          Setting::DoubledScale, Setting::HalvedScale,       Setting::TwoRectClip};
  const RECT rects[] = {{2, 3, 27, 19},  {5, 5, 6, 6},    {4, 7, 5, 20},    {3, 8, 20, 9},  {6, 6, 8, 8},
                        {1, 2, 4, 5},    {-3, -2, 12, 9}, {20, 15, 45, 50}, {0, 0, 32, 24}, {7, 4, 18, 5}};
  for (Setting setting : settings)
    for (const RECT& r : rects) {
      Canvas quick(32, 24), plain(32, 24);
      paintNoise(quick);
      paintNoise(plain);
      prepare(quick.dc, setting);
      prepare(plain.dc, setting);
      ASSERT_TRUE(DrawFocusRect(quick.dc, &r));
      plainFocusRect(plain.dc, r);
      EXPECT_EQ(quick.pixels(), plain.pixels())
          << "setting " << static_cast<int>(setting) << " rect " << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
}

}  // namespace
