/*
 * Tests the cursors without a drag around them: begin with a start point and limits, then update,
 * erase or terminate through a short-lived DC, and compare the inked pixels. Drawing is by XOR, so
 * the same band drawn twice leaves the surface as it was, and the tests use this to see that
 * nothing stays behind.
 */
#include "ondrel/drags/rect_cursor.h"

#include <gtest/gtest.h>

#include "ondrel/drags/tests/headless_view.h"

namespace ondrel {
namespace {

using namespace testing_support;

class RectCursors : public HeadlessView {};

TEST_F(RectCursors, XorBandInksItsPerimeterAndASecondDrawRestoresEveryPixel) {
  RectCursor band;
  ASSERT_TRUE(band.Begin(MvPoint(10, 10), MvRect(0, 0, kWidth, kHeight)));
  draw([&](MvDC& dc) { band.Update(dc, MvPoint(20, 15)); });
  EXPECT_EQ(band.GetRect(), MvRect(10, 10, 20, 15));
  Pixels ink = inked();
  // The band is 11 pixels wide and 6 high with both corners included: 2 * 11 + 2 * 6, less the 4
  // corners counted twice, is 30.
  EXPECT_EQ(ink.size(), 30u);
  EXPECT_EQ(ink, border(10, 10, 20, 15));
  EXPECT_EQ(at(10, 10), 0xFFFFFFu);
  draw([&](MvDC& dc) { band.Erase(dc); });
  EXPECT_TRUE(inked().empty());

  // Over a coloured background too: XOR twice is no change.
  paint(MvRect(0, 0, 50, 40), 0x336699);
  draw([&](MvDC& dc) { band.Draw(dc); });
  // XOR with white flips all 24 colour bits, so 0x336699 shows as 0xCC9966 while the band is
  // drawn.
  EXPECT_EQ(at(10, 12), 0x336699u ^ 0xFFFFFFu);
  draw([&](MvDC& dc) { band.Draw(dc); });
  Pixels patterned = inked();
  EXPECT_EQ(patterned.size(), 50u * 40u);
  EXPECT_EQ(at(10, 12), 0x336699u);
}

TEST_F(RectCursors, BandsOfZeroWidthOrHeightInkNothing) {
  const MvPoint ends[] = {{10, 30}, {30, 10}, {10, 10}};
  for (const MvPoint& end : ends) {
    RectCursor band;
    RangeCursor range;
    ASSERT_TRUE(band.Begin(MvPoint(10, 10), MvRect(0, 0, kWidth, kHeight)));
    ASSERT_TRUE(range.Begin(MvPoint(10, 10), MvRect(0, 0, kWidth, kHeight)));
    draw([&](MvDC& dc) {
      band.Update(dc, end);
      // The range cursor gets only the ends whose x equals the start's. At (30, 10) it has a
      // width, and its verticals would ink pixels although the height is zero.
      if (end.x == 10) range.Update(dc, end);
    });
    EXPECT_TRUE(inked().empty()) << end.x << "," << end.y;
  }
}

TEST_F(RectCursors, CursorRefusesAStartOutsideAndClampsMovesToTheLimits) {
  RectCursor band;
  // The limits are half-open for a start, so x = 60 is refused, yet a later move may be clamped to
  // exactly 60.
  EXPECT_FALSE(band.Begin(MvPoint(60, 20), kLimits)) << "the right edge lies outside";
  EXPECT_FALSE(band.Begin(MvPoint(5, 20), kLimits));
  ASSERT_TRUE(band.Begin(MvPoint(20, 20), kLimits));
  const struct {
    MvPoint to;
    MvRect band;
  } moves[] = {{{200, -5}, {20, 10, 60, 20}}, {{-7, 300}, {10, 20, 20, 50}}, {{30, 40}, {20, 20, 30, 40}}};
  for (const auto& m : moves) {
    draw([&](MvDC& dc) { band.Update(dc, m.to); });
    EXPECT_EQ(band.GetRect(), m.band) << m.to.x << "," << m.to.y;
    // Comparing the whole window also shows that the band of the pass before is gone.
    EXPECT_EQ(inked(), border(m.band.left, m.band.top, m.band.right, m.band.bottom));
  }
  draw([&](MvDC& dc) { EXPECT_EQ(band.Terminate(dc, MvPoint(35, 45)), MvRect(20, 20, 35, 45)); });
  EXPECT_TRUE(inked().empty()) << "terminating takes the band away";
}

TEST_F(RectCursors, RangeCursorDrawsTwoVerticalsAndTheRangeLimitCursorOne) {
  RangeCursor range;
  ASSERT_TRUE(range.Begin(MvPoint(20, 20), kLimits));
  draw([&](MvDC& dc) { range.Update(dc, MvPoint(40, 30)); });
  // A line leaves out its last pixel. Drawn down from 10 to 50 it inks 10 to 49; drawn up from 50
  // to 10 it inks 50 to 11.
  Pixels expected = column(40, 10, 49);  // top to bottom
  for (const auto& p : column(20, 11, 50)) expected.insert(p);  // bottom to top
  EXPECT_EQ(inked(), expected);
  draw([&](MvDC& dc) { range.Erase(dc); });
  EXPECT_TRUE(inked().empty());

  RangeLimitCursor limit;
  ASSERT_TRUE(limit.Begin(MvPoint(20, 20), kLimits));
  draw([&](MvDC& dc) { limit.Update(dc, MvPoint(20, 45)); });
  EXPECT_TRUE(inked().empty()) << "no line while x has not moved";
  draw([&](MvDC& dc) { limit.Update(dc, MvPoint(40, 45)); });
  EXPECT_EQ(inked(), column(40, 10, 49));
  EXPECT_EQ(limit.GetDragModifiers(), 0u);
  draw([&](MvDC& dc) { limit.Erase(dc); });
  EXPECT_TRUE(inked().empty());
}

}  // namespace
}  // namespace ondrel
