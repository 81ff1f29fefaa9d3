/*
 * Checks CRect's arithmetic against worked-out edges. The left and top edges belong to a rectangle
 * and the right and bottom ones do not, and growing moves each side outwards by its own amount.
 */
#include "platform/mfc/rect.h"

#include <gtest/gtest.h>

namespace {

void expectRect(const RECT& r, LONG l, LONG t, LONG rt, LONG b) {
  EXPECT_EQ(r.left, l);
  EXPECT_EQ(r.top, t);
  EXPECT_EQ(r.right, rt);
  EXPECT_EQ(r.bottom, b);
}

TEST(CRect, EveryGrowAndShrinkFormMovesEachSideByItsAmount) {
  CRect base(10, 20, 30, 40);
  RECT sides{1, 2, 3, 4};
  // Each case pairs one overload with its expected result. The lambdas capture nothing, so they
  // convert to plain function pointers and can share a table.
  struct Case {
    void (*apply)(CRect&, const RECT&);
    RECT expected;
  } cases[] = {
      {[](CRect& r, const RECT&) { r.InflateRect(2, 3); }, {8, 17, 32, 43}},
      {[](CRect& r, const RECT&) { r.InflateRect(SIZE{2, 3}); }, {8, 17, 32, 43}},
      {[](CRect& r, const RECT& s) { r.InflateRect(&s); }, {9, 18, 33, 44}},
      {[](CRect& r, const RECT&) { r.InflateRect(1, 2, 3, 4); }, {9, 18, 33, 44}},
      {[](CRect& r, const RECT&) { r.DeflateRect(2, 3); }, {12, 23, 28, 37}},
      {[](CRect& r, const RECT&) { r.DeflateRect(SIZE{2, 3}); }, {12, 23, 28, 37}},
      {[](CRect& r, const RECT& s) { r.DeflateRect(&s); }, {11, 22, 27, 36}},
      {[](CRect& r, const RECT&) { r.DeflateRect(1, 2, 3, 4); }, {11, 22, 27, 36}},
      {[](CRect& r, const RECT&) { r.OffsetRect(-5, 5); }, {5, 25, 25, 45}},
  };
  int k = 0;
  for (const Case& c : cases) {
    // A fresh copy for each case, so that no change carries over to the next.
    CRect r = base;
    c.apply(r, sides);
    // Adds the case's index to a failure message, since all cases fail at the same lines in
    // expectRect.
    SCOPED_TRACE(k++);
    expectRect(r, c.expected.left, c.expected.top, c.expected.right, c.expected.bottom);
  }
}

TEST(CRect, PtInRectHoldsTheLeftAndTopEdgesOnly) {
  CRect r(0, 0, 10, 5);
  EXPECT_TRUE(r.PtInRect(POINT{0, 0}));
  EXPECT_TRUE(r.PtInRect(POINT{9, 4}));
  EXPECT_FALSE(r.PtInRect(POINT{10, 4}));
  EXPECT_FALSE(r.PtInRect(POINT{9, 5}));
  EXPECT_FALSE(r.PtInRect(POINT{-1, 2}));
}

TEST(CRect, IntersectionAndUnion) {
  CRect a(0, 0, 10, 10), b(5, 5, 20, 8), r;
  EXPECT_TRUE(r.IntersectRect(&a, &b));
  // The larger of the left and top edges and the smaller of the right and bottom ones: right is
  // min(10, 20) = 10, bottom is min(10, 8) = 8.
  expectRect(r, 5, 5, 10, 8);
  CRect far(30, 30, 40, 40);
  EXPECT_FALSE(r.IntersectRect(&a, &far));
  EXPECT_TRUE(r.IsRectNull());
  CRect empty;
  EXPECT_TRUE(r.UnionRect(&empty, &b));
  // An empty rectangle adds nothing; were its corner at 0, 0 counted, the result would start
  // there.
  expectRect(r, 5, 5, 20, 8);
  EXPECT_TRUE(r.UnionRect(&a, &b));
  expectRect(r, 0, 0, 20, 10);
  CRect flipped(10, 8, 2, 3);
  flipped.NormalizeRect();
  expectRect(flipped, 2, 3, 10, 8);
  // The middle is (2 + 7) / 2 and (4 + 9) / 2 in whole numbers, so 4.5 and 6.5 become 4 and 6.
  EXPECT_EQ(CRect(2, 4, 7, 9).CenterPoint(), CPoint(4, 6));
}

}  // namespace
