/*
 * Checks an axis through its getters rather than its pixels: the state after construction, how
 * flags and fonts are stored, and how limits turn into a scale. End points and limits go in first,
 * ComputeScale derives pixels per unit from them, and ScaleCoord and UnscaleCoord convert with the
 * result. Further tests cover the tolerant comparisons, the range of whole positions, the byte
 * block that saves and restores an axis, and the logged report line.
 */
#include "ondrel/plot/plot_axis.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "ondrel/drawing/descriptions.h"
#include "testing/canvas.h"
#include "testing/declared_error_test.h"
#include "testing/scratch_log.h"

namespace ondrel {
namespace {

LOGFONTA cellFont() {
  LOGFONTA lf{};
  lf.lfHeight = 16;
  lf.lfWidth = 8;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
  return lf;
}

TEST(PlotAxisState, TheResetState) {
  PlotAxis axis;
  EXPECT_FALSE(axis.IsVertical());
  EXPECT_TRUE(PlotAxis(true).IsVertical());
  EXPECT_FALSE(axis.IsScaled());
  EXPECT_EQ(axis.GetDisplaySize(), 3);
  EXPECT_EQ(axis.GetGridColour(), 0xC0C0C0u);
  EXPECT_EQ(axis.GetTickLabelColour(), 0xFFFFFFu);
  EXPECT_EQ(axis.GetAxisColour(), 0xFFFFFFu);
  EXPECT_EQ(axis.GetFlags(), 0u);
  // The switches are kept apart from the flag word: this one is on while GetFlags still answers 0.
  // SetFlags then overwrites it.
  EXPECT_TRUE(axis.HasFlag(PlotAxis::kTickSide));
  EXPECT_FALSE(axis.HasFlag(PlotAxis::kGrid));
  EXPECT_TRUE(axis.GetCentreLabels());
  EXPECT_EQ(axis.GetTickMode(), 0);
  EXPECT_STREQ(axis.GetLabel(), "");
  EXPECT_EQ(axis.GetLabelCount(), 5u);
  EXPECT_EQ(axis.GetLabelMode(), 0);
  EXPECT_EQ(axis.GetTickScale().GetFewestTicks(), 4u);
  EXPECT_EQ(axis.GetTickScale().GetMostTicks(), 6u);
  bool present = true;
  LONG exponent = 1;
  double factor = 0;
  axis.GetVerticalExponent(present, exponent, factor);
  EXPECT_FALSE(present);
  EXPECT_EQ(factor, 1.0);
  // A count of zero is not taken over; the axis stays at five.
  axis.SetLabelCount(0);
  EXPECT_EQ(axis.GetLabelCount(), 5u);
  axis.SetLabelCount(7);
  EXPECT_EQ(axis.GetLabelCount(), 7u);
}

TEST(PlotAxisState, FlagsSetTheirBooleansAndTheTickMode) {
  PlotAxis axis;
  axis.SetFlags(0x80 | 0x200 | 0x2000);
  EXPECT_TRUE(axis.HasFlag(PlotAxis::kHalveStep));
  EXPECT_TRUE(axis.HasFlag(PlotAxis::kBit6)) << "bit 7 sets bit 6's boolean";
  EXPECT_TRUE(axis.HasFlag(PlotAxis::kWidest)) << "bit 9 sets bit 8's boolean";
  EXPECT_TRUE(axis.HasFlag(PlotAxis::kZeroLine));
  EXPECT_FALSE(axis.HasFlag(PlotAxis::kTickSide));
  EXPECT_FALSE(axis.HasFlag(PlotAxis::kAxisLabel));
  struct Case {
    ULONG flags;
    LONG mode;
  } modes[] = {{0x1, 1}, {0x4 | 0x1, 2}, {0x2 | 0x4, 3}, {0x800, 3}, {0x1, 1}};
  // One axis runs through the list, so the order matters: 0x800 has none of the low three bits and
  // must still show the 3 left by the case before it. The last case shows that a kept mode can be
  // replaced again.
  for (const Case& c : modes) {
    axis.SetFlags(c.flags);
    EXPECT_EQ(axis.GetTickMode(), c.mode) << c.flags << ": a flag without bits 0 to 2 keeps the mode";
  }
}

TEST(PlotAxisState, DescriptionsAreCopiesAndAVerticalLabelFontTurns) {
  PlotAxis vertical(true), horizontal;
  LOGFONTA lf = cellFont();
  vertical.SetLabelFont(&lf);
  horizontal.SetLabelFont(&lf);
  // Escapement counts tenths of a degree, so 900 is a quarter turn and the text runs upwards.
  EXPECT_EQ(vertical.GetLabelFont()->lfEscapement, 900);
  EXPECT_EQ(horizontal.GetLabelFont()->lfEscapement, 0);
  EXPECT_EQ(lf.lfEscapement, 0) << "the caller's own is untouched";
  EXPECT_NE(horizontal.GetLabelFont(), &lf);
  LOGPEN* pen = GenPenDesc(PS_SOLID, 2, 0xFF);
  horizontal.SetAxisPen(pen);
  // Deleting the description before reading the colour back proves that the axis does not hold the
  // caller's pointer.
  delete pen;
  EXPECT_EQ(horizontal.GetAxisPen()->lopnColor, 0xFFu);
}

TEST(PlotAxisComparisons, ToleranceIsRelativeToTheLargerMagnitude) {
  // The allowed difference grows with the values: about 0.0012 at 1000. Near zero it shrinks to
  // almost nothing, which is why 0 and 1e-300 count as different below.
  const double t = 1000 * 1.1920928955078125e-6;
  EXPECT_TRUE(IsNearlyEqual(1000, 1000 + t * 0.99));
  EXPECT_FALSE(IsNearlyEqual(1000, 1000 + t * 1.01 + 1e-9));
  EXPECT_TRUE(IsDefinitelyLess(1000 - t * 1.01, 1000));
  EXPECT_FALSE(IsDefinitelyLess(1000 - t * 0.99, 1000));
  EXPECT_TRUE(IsDefinitelyGreater(1000 + t * 1.01 + 1e-9, 1000));
  EXPECT_FALSE(IsDefinitelyGreater(1000 + t * 0.99, 1000));
  EXPECT_TRUE(IsLessOrNearlyEqual(1000 + t * 0.99, 1000));
  EXPECT_FALSE(IsLessOrNearlyEqual(1000 + t * 1.01 + 1e-9, 1000));
  EXPECT_TRUE(IsNearlyEqual(0, 0));
  EXPECT_FALSE(IsNearlyEqual(0, 1e-300));
}

TEST(PlotAxisLimits, EqualLimitsWidenAndFarRangesCentreOnAFreshAxis) {
  PlotAxis axis;
  double low = 0, high = 0;
  axis.SetLimits(0, 0, 0);
  axis.GetLimits(low, high, false);
  EXPECT_DOUBLE_EQ(low, -0.1);
  EXPECT_DOUBLE_EQ(high, 0.1);
  // Equal limits move apart by 5 percent of their value on both sides, 5 * 0.05 = 0.25. For zero
  // that would be nothing, so the case above uses a fixed 0.1.
  axis.SetLimits(5, 5, 0);
  axis.GetLimits(low, high, false);
  EXPECT_DOUBLE_EQ(low, 4.75);
  EXPECT_DOUBLE_EQ(high, 5.25);
  axis.SetBaseLimits(1, 2);
  // The last argument picks the pair: true reads the base limits, false the current ones. The two
  // are stored separately.
  axis.GetLimits(low, high, true);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 2);

  // The margin is kept beside the limits and is not worked into what GetLimits answers.
  axis.SetLimits(1, 3, 0.5);
  axis.GetLimits(low, high, false);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 3);
  EXPECT_EQ(axis.GetMargin(), 0.5);
}

class PlotAxisScale : public ::testing::Test {
 protected:
  testkit::Canvas canvas{16, 16};
  MvDC dc{canvas.hdc(), true, DC_DEFAULT};
};

TEST_F(PlotAxisScale, AHorizontalAxisMapsAndClamps) {
  PlotAxis axis;
  axis.SetEndPoints(MvPoint(100, 300), MvPoint(500, 300));
  axis.SetLimits(0, 10, 0);
  axis.ComputeScale(dc);
  // 400 pixels for 10 units make 40 per unit, so 2.5 lands at 100 + 100 = 200. Values far outside
  // are held at fixed bounds, because the product would not fit a LONG.
  EXPECT_DOUBLE_EQ(axis.GetScale(), 40);
  EXPECT_EQ(axis.GetTickSide(), 4);
  EXPECT_EQ(axis.ScaleCoord(2.5), 200);
  EXPECT_EQ(axis.ScaleCoord(1e300), 0x1FFFFFFF);
  EXPECT_EQ(axis.ScaleCoord(-1e300), static_cast<LONG>(0xE0000000));
  EXPECT_EQ(axis.ScaleCoord(0.0125), 101) << "halves away from zero";
  // The offset is rounded before the end point is added: -0.0125 * 40 = -0.5 goes to -1 and gives
  // 99, whereas rounding the sum 99.5 would give 100.
  EXPECT_EQ(axis.ScaleCoord(-0.0125), 99);
  int lowest, highest, length;
  axis.GetPixelRange(lowest, highest, length);
  EXPECT_EQ(lowest, 100);
  EXPECT_EQ(highest, 500);
  EXPECT_EQ(length, 400);
}

TEST_F(PlotAxisScale, AVerticalAxisRunsUpwards) {
  PlotAxis axis(true);
  axis.SetEndPoints(MvPoint(50, 400), MvPoint(50, 100));
  axis.SetLimits(0, 3, 0);
  LOGFONTA lf = cellFont();
  axis.SetTickLabelFont(&lf);
  axis.ComputeScale(dc);
  // The scale is negative because the first end point is the lower one: 3 units cover 400 down to
  // 100. Value 1 is therefore at 400 - 100 = 300, and unscaling 300 returns 1.
  EXPECT_DOUBLE_EQ(axis.GetScale(), -100);
  EXPECT_EQ(axis.ScaleCoord(1), 300);
  EXPECT_DOUBLE_EQ(axis.UnscaleCoord(300), 1);
  EXPECT_EQ(axis.GetTickSide(), 2) << "the switch is on after reset";
  EXPECT_EQ(axis.GetTickLengthPixels(), 8);
  axis.SetFlags(0x600);
  axis.ComputeScale(dc);
  EXPECT_EQ(axis.GetTickSide(), 1);
  // The sign carries the direction: side 1 gives a negative length, for ticks that run left from
  // the axis.
  EXPECT_EQ(axis.GetTickLengthPixels(), -8);
}

TEST_F(PlotAxisScale, MeasuresTakeTheirFont) {
  PlotAxis axis;
  LOGFONTA lf = cellFont();
  axis.SetTickLabelFont(&lf);
  axis.SetLabelFont(&lf);
  EXPECT_EQ(axis.GetTickLength(dc), 8);
  EXPECT_EQ(axis.GetTickLabelHeight(dc), 16);
  // The same font measures 16 for tick labels and 20 here, so the axis label's height includes
  // four pixels beyond the text.
  EXPECT_EQ(axis.GetLabelHeight(dc), 20);
  EXPECT_EQ(axis.GetWidestTickLabel(dc), 0) << "without bit 8 or 9";
}

TEST_F(PlotAxisScale, UnscalingWithoutAScaleAnswersTheLowLimit) {
  PlotAxis axis;
  axis.SetLimits(2, 4, 0);
  // ComputeScale was not called, so there is no factor to divide by and the pixel is ignored.
  EXPECT_EQ(axis.UnscaleCoord(123), 2);
}

TEST(PlotAxisPositions, WholePositionsInsideTheLimitsLessTheMargin) {
  // The margin is taken off first, then the ends round inwards: 0.5 to 9.5 gives 1 to 9. A limit
  // that is itself whole goes one further out, so 3 to 7 gives 2 to 8, and 0.5 to 50.5 less 0.5 is
  // 1 to 50 and gives 0 to 51.
  struct Case {
    double low, high, margin;
    int first, last;
  } cases[] = {{0.5, 9.5, 0, 1, 9}, {3.0, 7.0, 0, 2, 8}, {0.5, 50.5, 0.5, 0, 51}, {0.2, 9.7, 0.1, 1, 9},
               // Limits past any position end just outside 2^30 on their side.
               {-1e31, 2e29, 0, -(1 << 30) - 1, (1 << 30) + 1}};
  for (const Case& c : cases) {
    PlotAxis axis;
    axis.SetLimits(c.low, c.high, c.margin);
    int first = -1, last = -1;
    axis.GetWholePositionRange(first, last);
    EXPECT_EQ(first, c.first) << c.low;
    EXPECT_EQ(last, c.last) << c.high;
  }
}

TEST(PlotAxisArchive, LabelModeAZeroAndTheLabel) {
  PlotAxis axis;
  axis.SetLabelMode(1);
  axis.SetLabel("X");
  // Four bytes of label mode, one zero byte, then the text with its terminator: 4 + 1 + 2 = 7 for
  // "X", and 6 for an empty label.
  EXPECT_EQ(axis.GetArchiveSize(), 7u);
  // Given null, Archive allocates the block itself and the caller returns it through FreeArchive;
  // given a buffer, it fills and returns that one.
  unsigned char* block = axis.Archive(nullptr);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::vector<unsigned char>(block, block + 7),
            (std::vector<unsigned char>{0x01, 0x00, 0x00, 0x00, 0x00, 0x58, 0x00}));
  PlotAxis other;
  other.SetLabel("old");
  // The result points just past the bytes read, so a caller can go on reading from there. A null
  // block answers null and leaves the axis as it was.
  EXPECT_EQ(other.Restore(block), block + 7);
  EXPECT_EQ(other.GetLabelMode(), 1);
  EXPECT_STREQ(other.GetLabel(), "X");
  PlotAxis::FreeArchive(block);
  EXPECT_EQ(other.Restore(nullptr), nullptr);
  EXPECT_STREQ(other.GetLabel(), "X");

  PlotAxis empty;
  EXPECT_EQ(empty.GetArchiveSize(), 6u);
  // Filling the buffer with nines makes sure that the zeros found afterwards were really written.
  unsigned char buffer[6] = {9, 9, 9, 9, 9, 9};
  EXPECT_EQ(empty.Archive(buffer), buffer);
  EXPECT_EQ(std::vector<unsigned char>(buffer, buffer + 6), (std::vector<unsigned char>(6, 0)));
  other.Restore(buffer);
  EXPECT_STREQ(other.GetLabel(), "") << "an empty text leaves the empty label";
  PlotAxis::FreeArchive(nullptr);
}

class PlotAxisReport : public testkit::DeclaredErrorTest {};

TEST_F(PlotAxisReport, PostsTheGeometryAndLimitsCutTo255Characters) {
  testkit::ScratchLog log;
  PlotAxis axis(true);
  axis.SetEndPoints(MvPoint(1, 2), MvPoint(3, 4));
  axis.SetLimits(0.5, 2.25, 0.125);
  axis.Report("ax");
  // The caption alone is longer than the line may be, so 255 of its characters are what remains
  // and none of the geometry follows.
  axis.Report(std::string(400, 'w').c_str());
  std::string text = log.Text();
  EXPECT_NE(text.find("ax Vert:1 X1:1 X2:3 Y1:2 Y2:4 AxMin:0.50 AxMax:2.25 Pad:0.12 MaxTicks:5"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(std::string(255, 'w')), std::string::npos);
  EXPECT_EQ(text.find(std::string(256, 'w')), std::string::npos);
}

}  // namespace
}  // namespace ondrel
