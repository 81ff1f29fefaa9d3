// Regions: polygon fill rules, combinations, and the clip that every drawing call obeys.
#include <gtest/gtest.h>

#include <algorithm>

#include "testing/canvas.h"

namespace {

using testkit::Canvas;

// A five-pointed star drawn in one stroke: its centre is wound twice.
const POINT kStar[] = {{10, 0}, {16, 19}, {0, 7}, {20, 7}, {4, 19}};

// Under WINDING a point is inside when the edges' signed crossings do not cancel, under ALTERNATE
// when their number is odd. A ray going right from (10, 10) meets two edges, near x = 13.2 and x =
// 16, both running downwards: a winding of 2, but an even count.
TEST(PolygonRgn, WindingFillsTheStarsCentreAlternateDoesNot) {
  HRGN winding = CreatePolygonRgn(kStar, 5, WINDING);
  HRGN alternate = CreatePolygonRgn(kStar, 5, ALTERNATE);
  EXPECT_TRUE(PtInRegion(winding, 10, 10));
  EXPECT_FALSE(PtInRegion(alternate, 10, 10));
  // The top arm is crossed once to the right of (10, 3), near x = 10.9, so both rules keep it.
  EXPECT_TRUE(PtInRegion(alternate, 10, 3));
  EXPECT_EQ(GetRgnBox(winding, nullptr), COMPLEXREGION);
  DeleteObject(winding);
  DeleteObject(alternate);
}

// Right and bottom edges are exclusive for polygons as for rectangles: both regions hold columns 2
// to 8 and rows 3 to 7.
TEST(PolygonRgn, SquareIsItsRectangle) {
  POINT square[] = {{2, 3}, {9, 3}, {9, 8}, {2, 8}};
  HRGN poly = CreatePolygonRgn(square, 4, WINDING);
  HRGN rect = CreateRectRgn(2, 3, 9, 8);
  EXPECT_TRUE(EqualRgn(poly, rect));
  RECT box;
  EXPECT_EQ(GetRgnBox(poly, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 9);
  DeleteObject(poly);
  DeleteObject(rect);
}

TEST(CombineRgn, OperationsGiveTheirAreas) {
  // CombineRgn writes into an existing region, so d is made empty first; each call then replaces
  // what it held.
  HRGN a = CreateRectRgn(0, 0, 10, 10), b = CreateRectRgn(5, 5, 15, 15), d = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int result;
    // One (x, y) point each. For RGN_DIFF, (2, 7) lies in a alone and stays, while (7, 7) lies in
    // both and goes.
    int inside[2], outside[2];
  } cases[] = {{RGN_AND, SIMPLEREGION, {7, 7}, {2, 2}},
               {RGN_OR, COMPLEXREGION, {12, 12}, {12, 2}},
               {RGN_XOR, COMPLEXREGION, {2, 2}, {7, 7}},
               {RGN_DIFF, COMPLEXREGION, {2, 7}, {7, 7}}};
  for (const auto& k : cases) {
    EXPECT_EQ(CombineRgn(d, a, b, k.mode), k.result) << k.mode;
    EXPECT_TRUE(PtInRegion(d, k.inside[0], k.inside[1])) << k.mode;
    EXPECT_FALSE(PtInRegion(d, k.outside[0], k.outside[1])) << k.mode;
  }
  HRGN c = CreateRectRgn(10, 0, 20, 10);
  EXPECT_EQ(CombineRgn(d, a, c, RGN_OR), SIMPLEREGION);  // touching rectangles merge
  for (HRGN h : {a, b, c, d}) DeleteObject(h);
}

// Two rectangles meet in the rectangle of their common rows and columns, or in nothing: the
// result holds just the points of both and equals the rectangle made directly.
TEST(CombineRgn, TwoRectanglesMeetInARectangle) {
  // Beyond plain overlap: one inside the other, a shared side, a shared bottom edge, wholly apart,
  // negative coordinates, and a rectangle of zero width.
  const RECT pairs[][2] = {{{0, 0, 10, 10}, {5, 5, 15, 15}},  {{0, 0, 10, 10}, {2, 3, 4, 5}},
                           {{0, 0, 10, 10}, {10, 0, 20, 10}}, {{0, 0, 10, 10}, {0, 10, 10, 20}},
                           {{0, 0, 10, 10}, {12, 12, 14, 14}}, {{-5, -5, 3, 20}, {-8, 2, 1, 4}},
                           {{0, 0, 10, 10}, {3, 3, 3, 8}}};
  for (const auto& p : pairs) {
    HRGN a = CreateRectRgnIndirect(&p[0]), b = CreateRectRgnIndirect(&p[1]), d = CreateRectRgn(0, 0, 0, 0);
    // The larger of the near edges and the smaller of the far ones: the negative pair gives {-5,
    // 2, 1, 4}.
    RECT meet{std::max(p[0].left, p[1].left), std::max(p[0].top, p[1].top), std::min(p[0].right, p[1].right),
              std::min(p[0].bottom, p[1].bottom)};
    // Edges are half-open, so rectangles that share only the side x = 10 give left = right = 10,
    // which is empty.
    bool any = meet.left < meet.right && meet.top < meet.bottom;
    EXPECT_EQ(CombineRgn(d, a, b, RGN_AND), any ? SIMPLEREGION : NULLREGION) << p[1].left;
    // The scan runs past the outermost edges used in the pairs (-8 and 20), so stray points
    // outside the rectangles show too.
    for (int y = -10; y < 25; ++y)
      for (int x = -10; x < 25; ++x) {
        auto in = [x, y](const RECT& r) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; };
        bool both = in(p[0]) && in(p[1]);
        ASSERT_EQ(PtInRegion(d, x, y) != FALSE, both) << x << "," << y;
      }
    HRGN direct = any ? CreateRectRgnIndirect(&meet) : CreateRectRgn(0, 0, 0, 0);
    EXPECT_TRUE(EqualRgn(d, direct));
    for (HRGN h : {a, b, d, direct}) DeleteObject(h);
  }
}

TEST(Clip, SelectingARegionReturnsItsComplexityAndClipsDrawing) {
  Canvas c(20, 20);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.right, 20);
  HRGN r = CreateRectRgn(5, 5, 10, 10);
  // Selecting a region returns its complexity, not the previous object, so there is nothing to
  // select back.
  EXPECT_EQ(SelectObject(c.dc, r), static_cast<HGDIOBJ>(SIMPLEREGION));
  DeleteObject(r);  // the DC keeps its own copy
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.left, 5);
  EXPECT_EQ(box.bottom, 10);
  c.clear(0xFFFFFF);
  auto px = c.pixels();
  // The clear goes through the clip: 5 x 5 pixels change and the rest stay 0.
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFFFFFFu), 25);
  EXPECT_EQ(px[5 * 20 + 4], 0u);
  EXPECT_EQ(GetPixel(c.dc, 4, 5), CLR_INVALID);
  // A null region removes the clip, and the box is the whole bitmap again.
  SelectClipRgn(c.dc, 0);
  GetClipBox(c.dc, &box);
  EXPECT_EQ(box.right, 20);
}

// Each call can only shrink the clip: columns 2 to 18 meet 10 to 30, and rows 2 to 18 meet 0 to 5,
// which leaves {10, 2, 18, 5}.
TEST(Clip, IntersectClipRectNarrowsTheClip) {
  Canvas c(20, 20);
  IntersectClipRect(c.dc, 2, 2, 18, 18);
  IntersectClipRect(c.dc, 10, 0, 30, 5);
  RECT box;
  EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 2);
  EXPECT_EQ(box.right, 18);
  EXPECT_EQ(box.bottom, 5);
}

TEST(FillRgn, PaintsTheRegionOnly) {
  Canvas c(20, 20);
  HRGN r = CreatePolygonRgn(kStar, 5, WINDING);
  HBRUSH b = CreateSolidBrush(0xFFFFFF);
  FillRgn(c.dc, r, b);
  EXPECT_EQ(c.at(10, 10), 0xFFFFFFu);
  EXPECT_EQ(c.at(1, 1), 0u);
  DeleteObject(r);
  DeleteObject(b);
}

}  // namespace
