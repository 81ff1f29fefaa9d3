// Lines leave out their end point, shapes their right and bottom edges, and a figure drawn twice
// in XOR mode restores the pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "testing/canvas.h"

namespace {

using testkit::Canvas;

constexpr COLORREF kWhite = 0xFFFFFF;

// Holds a pen in a DC for one scope. Declare it after its Canvas: locals are destroyed in reverse
// order, so the old pen is back while the DC is still there.
struct PenIn {
  HDC dc;
  HPEN pen;
  HGDIOBJ old;
  PenIn(HDC d, int style, int width, COLORREF c) : dc(d), pen(CreatePen(style, width, c)) { old = SelectObject(d, pen); }
  ~PenIn() {
    SelectObject(dc, old);
    DeleteObject(pen);
  }
};

// Each call draws on a canvas of its own, so the returned set holds this line's pixels and no
// others.
std::set<std::pair<int, int>> drawLine(int x0, int y0, int x1, int y1, int w = 40, int h = 40) {
  Canvas c(w, h);
  PenIn p(c.dc, PS_SOLID, 0, kWhite);
  MoveToEx(c.dc, x0, y0, nullptr);
  LineTo(c.dc, x1, y1);
  return c.inked();
}

TEST(LineTo, LeavesOutTheEndPixelInEveryDirection) {
  // The count is the longer of the two distances: (5,5) to (25,12) goes 20 across and 7 down and
  // gives 20 pixels, (20,30) to (14,3) goes 6 across and 27 up and gives 27.
  struct Case {
    int x0, y0, x1, y1;
    size_t pixels;
  } cases[] = {{5, 5, 15, 5, 10}, {15, 5, 5, 5, 10}, {5, 5, 5, 15, 10}, {5, 15, 5, 5, 10},
               {5, 5, 15, 15, 10}, {15, 15, 5, 5, 10}, {5, 5, 25, 12, 20}, {20, 30, 14, 3, 27}};
  for (const auto& k : cases) {
    auto px = drawLine(k.x0, k.y0, k.x1, k.y1);
    EXPECT_EQ(px.size(), k.pixels) << k.x0 << "," << k.y0 << " -> " << k.x1 << "," << k.y1;
    EXPECT_TRUE(px.count({k.x0, k.y0}));
    EXPECT_FALSE(px.count({k.x1, k.y1}));
  }
  // A line of no length starts on its end pixel, which is left out, so nothing is drawn.
  EXPECT_TRUE(drawLine(7, 7, 7, 7).empty());
}

TEST(LineTo, MovesTheCurrentPosition) {
  Canvas c(10, 10);
  MoveToEx(c.dc, 1, 2, nullptr);
  LineTo(c.dc, 6, 7);
  POINT p, old;
  GetCurrentPositionEx(c.dc, &p);
  EXPECT_EQ(p.x, 6);
  EXPECT_EQ(p.y, 7);
  MoveToEx(c.dc, 0, 0, &old);
  EXPECT_EQ(old.x, 6);
}

// A line clipped by the bitmap edge or by a far-away end keeps exactly the pixels it has inside.
TEST(LineTo, ClippedLineKeepsItsPixels) {
  // The line ends at (70,33), inside this larger canvas, so only its left part is cut here; the 30
  // by 30 canvas cuts it on the right as well.
  auto full = drawLine(-30, 7, 70, 33, 100, 100);
  Canvas c(30, 30);
  PenIn p(c.dc, PS_SOLID, 0, kWhite);
  MoveToEx(c.dc, -30, 7, nullptr);
  LineTo(c.dc, 70, 33);
  auto clipped = c.inked();
  std::set<std::pair<int, int>> expected;
  for (auto& q : full)
    if (q.first < 30 && q.second < 30) expected.insert(q);
  EXPECT_EQ(clipped, expected);
  // Ends at the engine's coordinate clamps must not walk half a billion steps.
  c.clear(0);
  MoveToEx(c.dc, -0x1FFFFFFF, 10, nullptr);
  LineTo(c.dc, 0x1FFFFFFF, 10);
  EXPECT_EQ(c.inked().size(), 30u);
}

TEST(LineTo, WidePenCoversItsWidth) {
  Canvas c(40, 40);
  PenIn p(c.dc, PS_SOLID, 3, kWhite);
  MoveToEx(c.dc, 5, 20, nullptr);
  LineTo(c.dc, 35, 20);
  // Three rows centred on 20 are 19 to 21, probed well away from both ends.
  for (int y = 19; y <= 21; ++y) EXPECT_EQ(c.at(20, y), kWhite) << y;
  EXPECT_EQ(c.at(20, 18), 0u);
  EXPECT_EQ(c.at(20, 22), 0u);
}

// A pen wider than the range's half still fills the rectangle it frames.
TEST(Rectangle, APenPastHalfTheRangeFillsTheRectangle) {
  Canvas c(40, 40);
  // PS_INSIDEFRAME keeps the pen within the rectangle. Twice this width is 4000000000, more than a
  // signed 32-bit int holds.
  PenIn wide(c.dc, PS_INSIDEFRAME, 2000000000, kWhite);
  Rectangle(c.dc, 20, 2, 30, 8);
  for (int y = 2; y < 8; ++y) EXPECT_EQ(c.at(25, y), kWhite) << y;
  EXPECT_EQ(c.at(25, 9), 0u);
}

TEST(LineTo, DottedPenLeavesGaps) {
  Canvas c(40, 4);
  PenIn p(c.dc, PS_DOT, 0, kWhite);
  // In the default OPAQUE mode the gaps would be painted in the background colour, white by
  // default, and the row would have no dots to find.
  SetBkMode(c.dc, TRANSPARENT);
  MoveToEx(c.dc, 0, 1, nullptr);
  LineTo(c.dc, 12, 1);
  std::string row;
  for (int x = 0; x < 12; ++x) row += c.at(x, 1) == kWhite ? '#' : '.';
  EXPECT_EQ(row, "###...###...");
}

TEST(Shapes, FillRectLeavesOutRightAndBottom) {
  Canvas c(20, 20);
  HBRUSH b = CreateSolidBrush(kWhite);
  RECT r{3, 4, 9, 12};
  FillRect(c.dc, &r, b);
  auto px = c.inked();
  EXPECT_EQ(px.size(), 6u * 8u);
  EXPECT_TRUE(px.count({3, 4}) && px.count({8, 11}));
  EXPECT_FALSE(px.count({9, 11}) || px.count({8, 12}));
  DeleteObject(b);
}

TEST(Shapes, FrameRectSetsExactlyThePerimeter) {
  Canvas c(20, 20);
  HBRUSH b = CreateSolidBrush(kWhite);
  RECT r{2, 3, 10, 8};
  FrameRect(c.dc, &r, b);
  std::set<std::pair<int, int>> perimeter;
  // Right 10 and bottom 8 are left out, so the far sides are column 9 and row 7. The corners are
  // inserted twice but the set keeps them once: 2 x 8 + 2 x 5 - 4 = 22 pixels.
  for (int x = 2; x < 10; ++x) perimeter.insert({x, 3}), perimeter.insert({x, 7});
  for (int y = 3; y < 8; ++y) perimeter.insert({2, y}), perimeter.insert({9, y});
  EXPECT_EQ(c.inked(), perimeter);
  DeleteObject(b);
}

TEST(Shapes, RectangleOutlinesWithThePenAndFillsWithTheBrush) {
  Canvas c(20, 20);
  PenIn p(c.dc, PS_SOLID, 1, kWhite);
  HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
  HGDIOBJ old = SelectObject(c.dc, b);
  Rectangle(c.dc, 2, 2, 8, 7);
  EXPECT_EQ(c.at(2, 2), kWhite);
  EXPECT_EQ(c.at(7, 6), kWhite);
  EXPECT_EQ(c.at(3, 3), RGB(0, 0, 255));
  EXPECT_EQ(c.at(8, 6), 0u);
  // Without a pen the figure is one pixel smaller each way.
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  Rectangle(c.dc, 10, 10, 14, 14);
  EXPECT_EQ(c.at(12, 12), RGB(0, 0, 255));
  EXPECT_EQ(c.at(13, 12), 0u);
  SelectObject(c.dc, old);
  DeleteObject(b);
}

TEST(Shapes, XorRectangleDrawnTwiceLeavesThePixels) {
  Canvas c(30, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) SetPixel(c.dc, x, y, RGB(x * 8, y * 8, (x ^ y) * 4));
  auto before = c.pixels();
  PenIn p(c.dc, PS_SOLID, 0, RGB(255, 255, 255));
  HBRUSH b = CreateSolidBrush(RGB(0x33, 0x99, 0xCC));
  HGDIOBJ old = SelectObject(c.dc, b);
  SetROP2(c.dc, R2_XORPEN);
  Rectangle(c.dc, 4, 5, 25, 20);
  // Without this check a Rectangle that drew nothing would pass the next one.
  EXPECT_NE(c.pixels(), before);
  Rectangle(c.dc, 4, 5, 25, 20);
  EXPECT_EQ(c.pixels(), before);
  SelectObject(c.dc, old);
  DeleteObject(b);
}

// Steep and vertical lines (each way) and rectangles under a clip of several spans per row, in
// XOR mode over varied pixels: exactly the ideal pixels inside the clip flip, and a second pass
// restores every pixel.
TEST(LineTo, SteepLinesAndRectanglesUnderAComplexClipFlipExactlyTheirPixels) {
  const int w = 40, h = 40;
  Canvas c(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(c.dc, x, y, RGB(x * 6, y * 6, (x * y) & 0xFF));
  // Two columns of the canvas with a bar cut out of both.
  auto inClip = [](int x, int y) {
    bool column = (x >= 2 && x < 18) || (x >= 22 && x < 38);
    return column && y >= 2 && y < 38 && !(x >= 5 && x < 35 && y >= 10 && y < 14);
  };
  // The regions must describe the same pixels as inClip. Outside the bar a row has the spans 2 to
  // 17 and 22 to 37; rows 10 to 13 keep only 2 to 4 and 35 to 37.
  HRGN clip = CreateRectRgn(2, 2, 18, 38), right = CreateRectRgn(22, 2, 38, 38), bar = CreateRectRgn(5, 10, 35, 14);
  CombineRgn(clip, clip, right, RGN_OR);
  CombineRgn(clip, clip, bar, RGN_DIFF);
  SelectClipRgn(c.dc, clip);
  struct Line {
    // Each line here is taller than it is wide, so it has one pixel per row and the loop below can
    // step by rows. A flatter line would need stepping by columns.
    int x0, y0, x1, y1;
  } lines[] = {{10, 0, 10, 40}, {30, 39, 30, -1}, {0, 0, 12, 39}, {38, 39, 3, 1}, {25, 1, 24, 39}, {16, 30, 20, 5}};
  struct Rect {
    int l, t, r, b;
  } rects[] = {{0, 5, 40, 8}, {12, 0, 13, 40}, {15, 8, 25, 30}};
  std::vector<std::pair<int, int>> ideal;  // a pixel two figures share flips twice
  for (const auto& l : lines) {
    int dx = l.x1 - l.x0, dy = l.y1 - l.y0, steps = std::abs(dy);
    for (int i = 0; i < steps; ++i) {
      // The ideal column at row step i, rounded half up.
      double t = double(i) * std::abs(dx) / steps;
      // The distance is rounded, then the sign applied: from (25,1) to (24,39), step 19 of 38
      // gives t = 0.5, floor(1.0) = 1 and x = 24.
      int x = l.x0 + (dx < 0 ? -1 : 1) * static_cast<int>(std::floor(t + 0.5));
      ideal.push_back({x, l.y0 + (dy < 0 ? -i : i)});
    }
  }
  std::vector<uint32_t> before = c.pixels(), expected = before;
  // XOR rather than assignment, so a pixel covered twice comes back to its first value, as on the
  // canvas.
  auto flip = [&](int x, int y) {
    if (x >= 0 && x < w && y >= 0 && y < h && inClip(x, y)) expected[y * w + x] ^= 0xFFFFFF;
  };
  for (auto& q : ideal) flip(q.first, q.second);
  for (const auto& r : rects)
    for (int y = r.t; y < r.b; ++y)
      for (int x = r.l; x < r.r; ++x) flip(x, y);
  // The mix affects the pen; InvertRect flips the colour bits whatever the mix. A white pen in XOR
  // mode flips the same 24 bits, so flip serves both.
  SetROP2(c.dc, R2_XORPEN);
  for (int pass = 0; pass < 2; ++pass) {
    PenIn p(c.dc, PS_SOLID, 0, kWhite);
    for (const auto& l : lines) {
      MoveToEx(c.dc, l.x0, l.y0, nullptr);
      LineTo(c.dc, l.x1, l.y1);
    }
    for (const auto& r : rects) {
      RECT box{r.l, r.t, r.r, r.b};
      InvertRect(c.dc, &box);
    }
    EXPECT_EQ(c.pixels(), pass == 0 ? expected : before) << "pass " << pass;
  }
  for (HRGN r : {clip, right, bar}) DeleteObject(r);
}

TEST(Shapes, PolygonFillsItsInterior) {
  Canvas c(20, 20);
  // The default black pen would paint over pixels on the square's edge and they would be missing
  // from the count.
  SelectObject(c.dc, GetStockObject(NULL_PEN));
  SelectObject(c.dc, GetStockObject(WHITE_BRUSH));
  POINT square[] = {{2, 2}, {12, 2}, {12, 12}, {2, 12}};
  Polygon(c.dc, square, 4);
  EXPECT_EQ(c.inked().size(), 100u);
}

TEST(Pixels, SetPixelAndGetPixelKeepTheColour) {
  Canvas c(4, 4);
  EXPECT_EQ(SetPixel(c.dc, 1, 2, RGB(1, 2, 3)), RGB(1, 2, 3));
  EXPECT_EQ(GetPixel(c.dc, 1, 2), RGB(1, 2, 3));
  EXPECT_EQ(SetPixel(c.dc, 4, 0, 0), CLR_INVALID);
  EXPECT_EQ(GetPixel(c.dc, -1, 0), CLR_INVALID);
}

}  // namespace
