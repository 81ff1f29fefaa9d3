#include "grafon/drawing/intersect.h"

#include <gtest/gtest.h>

namespace {

bool same(const _IPT& a, int x, int y) { return a.x == x && a.y == y; }

TEST(IntersectRect, FortyFiveDegreesThroughTheCentreGivesOppositeCornersOnce) {
  _IPT a{}, b{};
  EXPECT_TRUE(IntersectRect(tagRECT{0, 0, 10, 10}, {5, 5}, 45, a, b));
  EXPECT_TRUE(same(a, 0, 0));
  EXPECT_TRUE(same(b, 10, 10));
}

TEST(IntersectRect, AxisAnglesGiveTheFullChord) {
  _IPT a{}, b{};
  EXPECT_TRUE(IntersectRect(tagRECT{0, 0, 20, 10}, {4, 3}, 180, a, b));
  EXPECT_TRUE(same(a, 0, 3) && same(b, 20, 3));
  EXPECT_TRUE(IntersectRect(tagRECT{0, 0, 20, 10}, {4, 3}, 270, a, b));
  EXPECT_TRUE(same(a, 4, 0) && same(b, 4, 10));
}

TEST(IntersectRect, ALineMissingTheRectangleIsNoChord) {
  _IPT a{}, b{};
  EXPECT_FALSE(IntersectRect(tagRECT{0, 0, 10, 10}, {30, 0}, 45, a, b));
}

// At 45 and 135 degrees the line moves one column per row, so the hits are whole offsets away.
TEST(IntersectLines, HitsFollowTheSlope) {
  _IPT out{};
  EXPECT_TRUE(IntersectHorzLine({0, 0}, {20, 0}, {10, 5}, 45, out));
  EXPECT_TRUE(same(out, 5, 0));
  EXPECT_TRUE(IntersectVertLine({0, 0}, {0, 20}, {3, 10}, 135, out));
  EXPECT_TRUE(same(out, 0, 13));
  EXPECT_FALSE(IntersectVertLine({0, 0}, {0, 5}, {3, 10}, 135, out));
}

TEST(IntersectRect, VisibleEdgesOfASelectionRectangle) {
  tagRECT plot{0, 0, 100, 100};
  _IPT o[6] = {};
  unsigned n = 0;
  // p1 inside, p2 beyond the right and bottom: the left and top edges, cut at the plot's edges.
  EXPECT_TRUE(IntersectRect(plot, {10, 20}, {150, 130}, o[0], o[1], o[2], o[3], o[4], o[5], n));
  EXPECT_EQ(n, 2u);
  EXPECT_TRUE(same(o[0], 10, 100) && same(o[1], 10, 20));
  EXPECT_TRUE(same(o[2], 10, 20) && same(o[3], 100, 20));
  // All inside: nothing written.
  _IPT untouched[6] = {{-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}, {-1, -1}};
  EXPECT_TRUE(IntersectRect(plot, {10, 20}, {50, 60}, untouched[0], untouched[1], untouched[2], untouched[3],
                            untouched[4], untouched[5], n));
  EXPECT_EQ(n, 4u);
  EXPECT_TRUE(same(untouched[0], -1, -1));
  EXPECT_FALSE(IntersectRect(plot, {-10, -20}, {150, 130}, o[0], o[1], o[2], o[3], o[4], o[5], n));
  EXPECT_EQ(n, 0u);
}

}  // namespace
