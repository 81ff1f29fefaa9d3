/*
 * Draws the server into a 400 x 300 memory canvas and judges the result by pixel colour. The
 * curves are mostly constant, so each should fill one pixel row, and a stray line shows up as its
 * colour on another row. Expected positions are worked out from the plot rectangle and axis limits
 * the server reports, which is why a test draws once before it measures. The fixture's draw moves
 * the performance counter on; tests that call Draw directly reuse the old count.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "lendrow/tests/mcurve_host.h"

namespace lendrow_test {
namespace {

const std::vector<std::vector<float>> kThree = {std::vector<float>(11, 10), std::vector<float>(11, 20),
                                                std::vector<float>(11, 30)};
const COLORREF kCurveColours[3] = {kRed, kGreen, kBlue};
const float kValues[3] = {10, 20, 30};

using McurveDraw = McurveHost;

// A free pixel of the plot: between the first two curves, right of the first position.
POINT freePixel(IMvViewServer* s) {
  // One pixel right of position 5 and halfway between the rows of values 10 and 20, where
  // background or shading shows without a curve over it.
  return POINT{McurveHost::xPixel(s, 5) + 1, (McurveHost::yPixel(s, 10) + McurveHost::yPixel(s, 20)) / 2};
}

TEST_F(McurveDraw, DrawsEachCurveOnItsRowInsideThePlot) {
  IMvViewServer* s = make(kThree);
  draw(s);
  RECT p = plotRect(s);
  ASSERT_GT(p.right - p.left, 100);
  ASSERT_GT(p.bottom - p.top, 100);
  EXPECT_EQ(canvas.at(2, 297), kExterior);
  POINT f = freePixel(s);
  EXPECT_EQ(canvas.at(f.x, f.y), kInterior);
  for (int c = 0; c < 3; ++c) {
    int y = yPixel(s, kValues[c]);
    EXPECT_TRUE(rowIs(y, xPixel(s, 1), xPixel(s, 11), kCurveColours[c])) << "curve " << c + 1;
    // The row above being free of the colour is what shows the line is one pixel thick.
    EXPECT_FALSE(rowHas(y - 1, xPixel(s, 1), xPixel(s, 11), kCurveColours[c])) << "thin curve " << c + 1;
  }
  // Scans the whole canvas, so a curve pixel on the plot's frame or beyond it fails wherever it
  // falls.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      COLORREF c = canvas.at(x, y);
      if (c == kRed || c == kGreen || c == kBlue) {
        ASSERT_TRUE(x > p.left && x < p.right && y > p.top && y < p.bottom) << x << "," << y;
      }
    }
}

TEST_F(McurveDraw, ASelectedCurveIsThickAndBlankingHidesOneSide) {
  IMvViewServer* s = make(kThree);
  // Curve 2 of 3 is the second bit from the top, so the block's one bit byte is 0x40.
  Bytes second = bitmapBlock(3, {2});
  ASSERT_TRUE(s->SetSelectionBitmap("Variable", second.data()));
  draw(s);
  // Measured from position 2 to 10, clear of the ends of the curves.
  int y = yPixel(s, 20), x0 = xPixel(s, 2), x1 = xPixel(s, 10);
  EXPECT_TRUE(rowIs(y - 1, x0, x1, kGreen));
  EXPECT_TRUE(rowIs(y, x0, x1, kGreen));
  EXPECT_TRUE(rowIs(y + 1, x0, x1, kGreen));
  EXPECT_FALSE(rowHas(yPixel(s, 10) - 1, x0, x1, kRed));

  // The presses add up over the cases: the first leaves just the selected curve, the second just
  // the others, and the third brings all three back.
  struct Case {
    int presses;
    bool red, green, blue;
  } cases[] = {{1, false, true, false}, {1, true, false, true}, {1, true, true, true}};
  for (const Case& k : cases) {
    for (int i = 0; i < k.presses; ++i) s->Execute(kCmdBlanking);
    canvas.clear(0x123456);
    draw(s);
    EXPECT_EQ(rowHas(yPixel(s, 10), x0, x1, kRed), k.red);
    EXPECT_EQ(rowHas(yPixel(s, 20), x0, x1, kGreen), k.green);
    EXPECT_EQ(rowHas(yPixel(s, 30), x0, x1, kBlue), k.blue);
  }

  EXPECT_TRUE(s->SetSelectionBitmap("Variable", nullptr)) << "a null block clears";
  canvas.clear(0x123456);
  draw(s);
  EXPECT_FALSE(rowHas(y - 1, x0, x1, kGreen));
  EXPECT_FALSE(s->SetSelectionBitmap("Nonsense", second.data()));
}

TEST_F(McurveDraw, ShadesTheSelectedRangeToTheLastPositionAndTheExcludedOne) {
  // Must be set before make, which builds the exclusion marks into the host's record.
  exclude = 4;
  IMvViewServer* s = make(kThree);
  Bytes range = bitmapBlock(11, {9, 10, 11});
  ASSERT_TRUE(s->SetSelectionBitmap("Sample", range.data()));
  draw(s);
  RECT p = plotRect(s);
  // Half the distance between two positions. A position's band reaches this far to each side, so
  // the range 9 to 11 starts at position 9 less h, and its end is cut at the plot's right edge if
  // it would pass it.
  int h = (xPixel(s, 2) - xPixel(s, 1)) / 2;
  int y = freePixel(s).y;
  int from = xPixel(s, 9) - h, to = std::min(xPixel(s, 11) + h, static_cast<int>(p.right));
  EXPECT_EQ(canvas.at(from - 1, y), kInterior);
  EXPECT_TRUE(rowIs(y, from, to, kSelectedRange));
  EXPECT_NE(canvas.at(to, y), kSelectedRange);
  EXPECT_EQ(canvas.at(xPixel(s, 4) - h - 1, y), kInterior);
  // The excluded band is one position wide, from halfway between 3 and 4 up to, but not including,
  // halfway between 4 and 5.
  EXPECT_TRUE(rowIs(y, xPixel(s, 4) - h, xPixel(s, 5) - h, kExcluded));
  EXPECT_EQ(canvas.at(xPixel(s, 5) - h, y), kInterior);
}

// Zoomed in, each curve is drawn from the vertex before the plotted range, even when that vertex
// is a lone line end before a gap: no line may come from where the previous curve left the pen.
TEST_F(McurveDraw, AZoomedDrawKeepsEachCurveOnItsOwnRow) {
  std::vector<float> gap(11, 20);
  gap[3] = kMissing;  // position 4
  IMvViewServer* s = make({std::vector<float>(11, 10), gap, std::vector<float>(11, 30)});
  draw(s);
  Limits l = limits(s);
  // Lower x, y and z, then upper x, y and z. With x from 3.6 to 8.4, positions 4 to 8 are in view
  // and 3 is the vertex just before them; in the second curve it ends a run, as 4 is missing.
  double corners[6] = {3.6, l.y0, 0, 8.4, l.y1, 0};
  BYTE block[kZoomCornersSize];
  std::memcpy(block, corners, sizeof corners);
  s->PushZoom(block);
  canvas.clear(0x123456);
  draw(s);
  RECT p = plotRect(s);
  for (int c = 0; c < 3; ++c) {
    int row = yPixel(s, kValues[c]);
    // The second curve's row is broken at position 4, so it is checked separately below, from
    // position 5 on.
    if (c != 1) {
      EXPECT_TRUE(rowIs(row, p.left + 1, p.right - 1, kCurveColours[c])) << "curve " << c + 1;
    }
    // A line drawn from the previous curve's last point would slant across the plot and colour
    // pixels on these other rows.
    for (int y = p.top + 1; y < p.bottom; ++y) {
      if (y == row) continue;
      EXPECT_FALSE(rowHas(y, p.left + 1, p.right, kCurveColours[c])) << "curve " << c + 1 << " row " << y;
    }
  }
  EXPECT_TRUE(rowIs(yPixel(s, 20), xPixel(s, 5), p.right - 1, kGreen)) << "the run after the gap";
}

TEST_F(McurveDraw, SizeOneDrawsOnlyTheOutlines) {
  IMvViewServer* s = make(kThree);
  draw(s);  // lays the plot out
  RECT p = plotRect(s);
  s->SetDisplaySize(kViewSizeFrame);
  canvas.clear(0x123456);
  draw(s);
  // Counts the touched pixels so that a draw that paints nothing cannot pass the loop.
  int changed = 0;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) {
      if (canvas.at(x, y) == 0x123456) continue;
      ++changed;
      bool onPlot = (x == p.left || x == p.right || y == p.top || y == p.bottom) && x >= p.left && x <= p.right &&
                    y >= p.top && y <= p.bottom;
      bool onClient = x == 0 || x == 400 || y == 0 || y == 300 || x == 399 || y == 299;
      ASSERT_TRUE(onPlot || onClient) << x << "," << y;
    }
  EXPECT_GT(changed, 0);
}

TEST_F(McurveDraw, AGapMovesThePenAndTheCodesOfLaterCurvesSurviveIt) {
  std::vector<float> gap(11, 20);
  // Index 2 is position 3, so the curve should run from 1 to 2 and again from 4 to 11.
  gap[2] = kMissing;
  IMvViewServer* s = make({std::vector<float>(11, 10), gap, std::vector<float>(11, 30)});
  draw(s);
  int y = yPixel(s, 20);
  EXPECT_TRUE(rowIs(y, xPixel(s, 1), xPixel(s, 2), kGreen));
  // The span can start on position 2 itself because a GDI line leaves out its end pixel.
  EXPECT_FALSE(rowHas(y, xPixel(s, 2), xPixel(s, 4), kGreen)) << "no line across the missing value";
  EXPECT_TRUE(rowIs(y, xPixel(s, 4), xPixel(s, 11), kGreen)) << "a point after the gap starts a new run";
  EXPECT_TRUE(rowIs(yPixel(s, 30), xPixel(s, 1), xPixel(s, 11), kBlue));
  EXPECT_TRUE(rowIs(yPixel(s, 10), xPixel(s, 1), xPixel(s, 11), kRed));
}

TEST_F(McurveDraw, ASecondDrawAtTheSameCountIsDroppedButATitledOneIsNot) {
  IMvViewServer* s = make(kThree);
  draw(s);
  canvas.clear(0x123456);
  // Empties the update region first, so an update rectangle found after the drop can only have
  // been asked for by that drop.
  ValidateRect(hwnd, nullptr);
  Bytes dc = dcBlock();
  // Calls Draw directly because the fixture's draw would advance the counter, and this draw must
  // see the same count as the one before.
  s->Draw(dc.data());
  EXPECT_EQ(canvas.inked(0x123456).size(), 0u) << "dropped whole";
  RECT again{};
  EXPECT_TRUE(GetUpdateRect(hwnd, &again, FALSE)) << "the dropped paint is asked for again";
  EXPECT_EQ(again.right - again.left, 400);
  // The erase count is shared by the whole process, so it is zeroed just before the pending paint
  // is forced through.
  erases() = 0;
  UpdateWindow(hwnd);
  EXPECT_EQ(erases(), 0) << "without erasing what was drawn";

  // The new server draws at the very count at which the first one dropped its draw, so one
  // server's last draw does not hold back another's.
  IMvViewServer* other = make(kThree);
  other->Draw(dc.data());
  EXPECT_TRUE(rowIs(yPixel(other, 20), xPixel(other, 1), xPixel(other, 11), kGreen)) << "another server draws at once";

  canvas.clear(0x123456);
  s->DrawWithTitle(dc.data(), "Printed");
  RECT p = plotRect(s);
  EXPECT_TRUE(rowIs(yPixel(s, 20), xPixel(s, 1), xPixel(s, 11), kGreen));
  bool title = false;
  for (int y = 2; y < p.top && !title; ++y) title = rowHas(y, p.left, p.right, kTitle);
  EXPECT_TRUE(title) << "the title shows";
  canvas.clear(0x123456);
  s->DrawWithTitle(dc.data(), "Printed");
  EXPECT_GT(canvas.inked(0x123456).size(), 0u) << "never dropped";
}

TEST_F(McurveDraw, TheStrobeSlowsExactlyOneDraw) {
  IMvViewServer* s = make(kThree);
  draw(s);
  EXPECT_TRUE(sleeps().empty());
  s->Execute(kCmdStrobe);
  draw(s);
  // One wait of the record's strobe delay, 7, for each of the three curves. The later draw adds
  // none, so the size stays 3 and the command has worn off.
  EXPECT_EQ(sleeps(), (std::vector<DWORD>{kStrobeDelay, kStrobeDelay, kStrobeDelay}));
  draw(s);
  EXPECT_EQ(sleeps().size(), 3u);
}

}  // namespace
}  // namespace lendrow_test
