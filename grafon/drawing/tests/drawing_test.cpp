/*
 * Draws lines, frames, fills and ellipses on small canvases, then checks single pixels or the
 * whole set of inked ones. Untouched pixels read as 0, so white ink stands out. The ellipse
 * vertices and MvRect are checked as plain numbers, without a canvas.
 */
#include "grafon/drawing/drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "grafon/drawing/mv_rect.h"
#include "testing/mv_canvas.h"

namespace {

using Canvas = testkit::MvCanvas;

constexpr COLORREF kWhite = 0xFFFFFF;

TEST(Line, LeavesOutItsEndPixel) {
  Canvas c(20, 20);
  Pen pen(kWhite, 0, PS_SOLID, TRANSPARENT);
  pen.Use(c.dc);
  Line(c.dc, {2, 3}, {12, 3});
  LineRel(c.dc, {12, 9});
  pen.Return(c.dc);
  auto px = c.inked();
  // Ten pixels from x = 2 to 11 and six from y = 3 to 8. LineRel starts where Line ended, at (12,
  // 3), and its argument is an absolute point.
  EXPECT_EQ(px.size(), 16u);
  EXPECT_TRUE(px.count({2, 3}) && px.count({11, 3}) && px.count({12, 3}) && px.count({12, 8}));
  EXPECT_FALSE(px.count({12, 9}));
}

TEST(FrameRect, PenOutlineSetsExactlyThePerimeterOfTheInclusiveRectangle) {
  Canvas c(20, 20);
  Pen pen(kWhite, 0, PS_SOLID, TRANSPARENT);
  FrameRect(c.dc, tagRECT{2, 3, 9, 7}, pen);
  // Two rows of 8 and two columns of 5 share 4 corners, so the set holds 22 pixels.
  std::set<std::pair<int, int>> perimeter;
  for (int x = 2; x <= 9; ++x) perimeter.insert({x, 3}), perimeter.insert({x, 7});
  for (int y = 3; y <= 7; ++y) perimeter.insert({2, y}), perimeter.insert({9, y});
  EXPECT_EQ(c.inked(), perimeter);
  // Each pixel is drawn once: in XOR mode a second outline clears the first.
  SetROP2(c.hdc(), R2_XORPEN);
  FrameRect(c.dc, tagRECT{2, 3, 9, 7}, pen);
  EXPECT_TRUE(c.inked().empty());
}

TEST(FillRect, ExcludesRightAndBottom) {
  Canvas c(20, 20);
  Brush brush(BS_SOLID, kWhite, 0, TRANSPARENT);
  FillRect(c.dc, tagRECT{4, 4, 8, 6}, brush);
  // Columns 4 to 7 by rows 4 and 5 make 4 x 2 = 8.
  EXPECT_EQ(c.inked().size(), 8u);
  EXPECT_EQ(c.at(8, 5), 0u);
  // A new DC holds the stock white brush, so FillRect must have put it back.
  EXPECT_EQ(GetCurrentObject(c.hdc(), OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
}

// The vertices of a circle turned by any angle all stay at its radius; the unmended formula
// collapses a circle at 45 degrees onto a diagonal segment.
TEST(Ellipse, RotationIsARotation) {
  for (float angle : {0.f, 30.f, 45.f, 90.f, 200.f}) {
    POINT v[360];
    EllipseVertices(50, 50, 30, 30, angle, v);
    // Truncation shifts x and y by less than 1 each, under 1.42 in distance, hence the tolerance
    // of 1.5.
    for (int i = 0; i < 360; ++i)
      EXPECT_NEAR(std::hypot(v[i].x - 50.0, v[i].y - 50.0), 30.0, 1.5) << angle << " vertex " << i;
  }
  POINT e[360];
  EllipseVertices(50, 50, 30, 10, 90, e);
  // The right end of the major axis turns up, counter-clockwise on the screen (truncated: within 1).
  EXPECT_NEAR(e[0].x, 50, 1);
  // y grows downwards, so up by the major radius is 50 - 30 = 20.
  EXPECT_NEAR(e[0].y, 20, 1);
  EllipseVertices(50, 50, 30, 10, 0, e);
  EXPECT_EQ(e[90].y, 40);  // unrotated, the ellipse runs counter-clockwise: a quarter on is above
}

TEST(Ellipse, DrawsAClosedOutlineAndZeroRadiiOnlyMove) {
  Canvas c(100, 100);
  Pen pen(kWhite, 0, PS_SOLID, TRANSPARENT);
  Ellipse(c.dc, pen, 50, 50, 30, 20, 0);
  // The right end of the ellipse is at 50 + 30; the centre stays 0 because only the outline is
  // drawn.
  EXPECT_EQ(c.at(80, 50), kWhite);
  EXPECT_EQ(c.at(50, 50), 0u);
  EXPECT_GT(c.inked().size(), 100u);
  Canvas d(100, 100);
  Ellipse(d.dc, pen, 33, 44, 0, 0, 0);
  EXPECT_TRUE(d.inked().empty());
  // With nothing inked, the current position is what shows the move to the centre.
  POINT p;
  GetCurrentPositionEx(d.hdc(), &p);
  EXPECT_EQ(p.x, 33);
  EXPECT_EQ(p.y, 44);
}

TEST(EraseRect, OutlinesWithTheCurrentPenAndFillsWithTheBrush) {
  Canvas c(20, 20);
  Brush brush(BS_SOLID, 0xFF, 0, TRANSPARENT);
  SelectObject(c.hdc(), GetStockObject(WHITE_PEN));
  EraseRect(c.dc, tagRECT{2, 2, 10, 10}, brush);
  EXPECT_EQ(c.at(2, 2), kWhite);
  EXPECT_EQ(c.at(5, 5), 0xFFu);
  SelectObject(c.hdc(), GetStockObject(BLACK_PEN));
}

TEST(TextSize, IsTheExtentOfTheWholeString) {
  Canvas c(10, 10);
  LOGFONTA lf{};
  lf.lfHeight = 12;
  lf.lfWidth = 6;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  HFONT f = CreateFontIndirectA(&lf);
  HGDIOBJ old = SelectObject(c.hdc(), f);
  EXPECT_EQ(GetTextWd(c.dc, "hello"), 30);
  EXPECT_EQ(GetTextHt(c.dc, "hello"), 12);
  // The old font goes back first, so that f is no longer selected when it is deleted.
  SelectObject(c.hdc(), old);
  DeleteObject(f);
}

TEST(MvRect, EdgesAreInside) {
  MvRect r(5, 5, 5, 5);
  EXPECT_EQ(r.Width(), 1);
  EXPECT_EQ(r.Height(), 1);
  EXPECT_TRUE(r.PtInRect(MvPoint(5, 5)));
  EXPECT_FALSE(r.PtInRect(tagPOINT{6, 5}));
  MvRect s(MvPoint(1, 2), MvPoint(10, 20));
  EXPECT_EQ(s.Width(), 10);
  EXPECT_TRUE(s.PtInRect(10, 20));
  EXPECT_TRUE(MvPoint(1, 2) != MvPoint(2, 1));
}

}  // namespace
