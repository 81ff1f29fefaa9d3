// Frames in the system colours: edges band by band, the focus outline by inversion.
#include <gtest/gtest.h>

#include "platform/user/sys_color.h"
#include "testing/canvas.h"

namespace {

using testkit::Canvas;

// An edge kind with the system colour index expected for each of its four bands.
struct EdgeCase {
  UINT edge;
  int outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight;
};

TEST(DrawEdge, EachKindPutsItsTwoBandsInTheClassicColours) {
  const EdgeCase cases[] = {
      {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHILIGHT, COLOR_3DSHADOW},
      {EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
      {EDGE_ETCHED, COLOR_3DSHADOW, COLOR_3DHILIGHT, COLOR_3DHILIGHT, COLOR_3DSHADOW},
  };
  for (const EdgeCase& c : cases) {
    // A fresh canvas for each kind, so no band of the case before can pass for one of this case.
    Canvas canvas(20, 10, 0x123456);
    RECT r{0, 0, 20, 10};
    ASSERT_TRUE(DrawEdge(canvas.dc, &r, c.edge, BF_RECT | BF_ADJUST));
    // Each band is one pixel thick: the outer ones lie on row 0, column 0, column 19 and row 9,
    // the inner ones start at row 1 and column 18. The samples keep away from the corners, where
    // bands meet.
    EXPECT_EQ(canvas.at(5, 0), GetSysColor(c.outerTopLeft)) << c.edge;
    EXPECT_EQ(canvas.at(0, 5), GetSysColor(c.outerTopLeft)) << c.edge;
    EXPECT_EQ(canvas.at(19, 5), GetSysColor(c.outerBottomRight)) << c.edge;
    EXPECT_EQ(canvas.at(5, 9), GetSysColor(c.outerBottomRight)) << c.edge;
    EXPECT_EQ(canvas.at(5, 1), GetSysColor(c.innerTopLeft)) << c.edge;
    EXPECT_EQ(canvas.at(18, 5), GetSysColor(c.innerBottomRight)) << c.edge;
    EXPECT_EQ(canvas.at(5, 5), 0x123456u) << c.edge;
    // BF_ADJUST moves each side in by both bands: left from 0 to 2, bottom from 10 to 8.
    EXPECT_EQ(r.left, 2);
    EXPECT_EQ(r.bottom, 8);
  }
}

TEST(DrawEdge, OnlyTheNamedSidesAndTheMiddleOnRequest) {
  Canvas canvas(10, 10, 0x123456);
  RECT r{0, 0, 10, 10};
  // A single outer band on the top side only; the middle fills what the other three sides leave
  // free.
  DrawEdge(canvas.dc, &r, BDR_RAISEDOUTER, BF_TOP | BF_MIDDLE);
  EXPECT_EQ(canvas.at(5, 0), GetSysColor(COLOR_3DLIGHT));
  EXPECT_EQ(canvas.at(0, 5), GetSysColor(COLOR_3DFACE));  // middle, not a left band
  EXPECT_EQ(canvas.at(5, 9), GetSysColor(COLOR_3DFACE));
  EXPECT_EQ(r.top, 0);  // no BF_ADJUST
}

TEST(DrawFocusRect, InvertsEveryOtherOutlinePixelAndUndoesItself) {
  Canvas canvas(12, 8, 0xFFFFFF);
  RECT r{1, 1, 11, 7};
  ASSERT_TRUE(DrawFocusRect(canvas.dc, &r));
  // The outline of 10 x 6 has 28 pixels: half of them flipped, nothing inside or outside.
  std::set<std::pair<int, int>> inked = canvas.inked(0xFFFFFF);
  // 2 * (10 + 6) - 4 corners counted twice = 28, and every other one makes 14.
  EXPECT_EQ(inked.size(), 14u);
  for (const auto& p : inked) {
    // Right and bottom are exclusive, so the last outline column is 10 and the last row 6.
    bool onOutline = p.first == 1 || p.first == 10 || p.second == 1 || p.second == 6;
    EXPECT_TRUE(onOutline) << p.first << "," << p.second;
    EXPECT_EQ(canvas.at(p.first, p.second), 0u);
  }
  // The dots start on the top left corner, so its right neighbour is skipped.
  EXPECT_TRUE(inked.count({1, 1}));
  EXPECT_FALSE(inked.count({2, 1}));
  // The same rectangle picks the same dots, and inverting them again restores the white.
  DrawFocusRect(canvas.dc, &r);
  EXPECT_TRUE(canvas.inked(0xFFFFFF).empty());
}

}  // namespace
