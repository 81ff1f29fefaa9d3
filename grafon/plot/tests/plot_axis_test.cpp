/*
 * Checks an axis from its limits to its pixels. SetLimits derives the ticks, ComputeScaleFactor
 * fits the limits to the two end points, and Calc prepares what ticks and labels need, such as
 * orientation and tick length, so the tests that draw those call it first. The tests that probe
 * single pixels use scales of 10 pixels per unit, so that the expected places follow from simple
 * arithmetic.
 */
#include "grafon/plot/plot_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "testing/mv_canvas.h"
#include "velmar/data/mv_names.h"

namespace {

using Canvas = testkit::MvCanvas;

struct TickCase {
  float min, max;
  float first, step;
  int exponent, decimals;
};

TEST(PlotAxis, TickTable) {
  const TickCase cases[] = {
      {0, 10, 0, 2, 0, 0},        {0.5f, 7.5f, 0, 2, 0, 0},   {-0.5f, 7.5f, -2, 2, 0, 0},
      {-10, -2, -10, 2, 0, 0},    {-7.5f, -0.5f, -8, 2, 0, 0}, {0, 1, 0, 0.2f, 0, 1},
      {12000, 19000, 12000, 2000, 4, 1},
  };
  for (const TickCase& c : cases) {
    PlotAxis axis;
    axis.SetLimits(c.min, c.max);
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max);
    // The first tick is the multiple of the step at or below the minimum: -0.5 with step 2 starts
    // at -2, while 12000 with step 2000 starts on the minimum itself.
    EXPECT_FLOAT_EQ(axis.GetFirstTick(), c.first);
    EXPECT_FLOAT_EQ(axis.GetTickStep(), c.step);
    EXPECT_EQ(axis.GetExponent(), c.exponent);
    EXPECT_EQ(axis.GetDecimals(), c.decimals);
    EXPECT_TRUE(axis.IsDefined());
  }
}

TEST(PlotAxis, ThreeIntervalsWinTiesOnRangeSeven) {
  PlotAxis axis;
  axis.SetLimits(0.5f, 7.5f);
  EXPECT_EQ(axis.GetTickIntervals(), 3);
}

TEST(PlotAxis, DegenerateLimitsAreWidened) {
  PlotAxis axis;
  axis.SetLimits(0, 0);
  // A share of zero would leave the range empty, so zero gets a fixed 0.1 each way; 5 is widened
  // by 0.25, a twentieth of it.
  EXPECT_FLOAT_EQ(axis.GetMin(), -0.1f);
  EXPECT_FLOAT_EQ(axis.GetMax(), 0.1f);
  axis.SetLimits(5, 5);
  EXPECT_FLOAT_EQ(axis.GetMin(), 4.75f);
  EXPECT_FLOAT_EQ(axis.GetMax(), 5.25f);
}

TEST(PlotAxis, NarrowRangeOnFreshAxisStaysNearTheData) {
  PlotAxis axis;
  // Near 1000 a float still resolves about 0.00006, so this range of a sixteenth is small but
  // exact. The checks allow rounding outwards, though not to a range of 1 or more.
  axis.SetLimits(1000.0f, 1000.0625f);
  EXPECT_LE(axis.GetMin(), 1000.0f);
  EXPECT_GE(axis.GetMax(), 1000.0625f);
  EXPECT_LT(axis.GetMax() - axis.GetMin(), 1.0f);
  EXPECT_GT(axis.GetTickStep(), 0.0f);
}

TEST(PlotAxis, ExponentLabels) {
  PlotAxis axis;
  axis.SetLimits(12000, 19000);
  axis.SetLabel("Mass");
  // The exponent 4 divides the value by 10000, and the label then has three decimals; the exponent
  // itself goes into the axis label.
  EXPECT_STREQ(axis.TickString(12000), "1.200");
  char text[160];
  axis.AxisLabelText(text, sizeof text);
  EXPECT_STREQ(text, "Mass (E +04)");
}

TEST(PlotAxis, LabelFormats) {
  PlotAxis axis;
  axis.SetLimits(0, 1);
  EXPECT_STREQ(axis.TickString(0.4f), "0.4");
  axis.SetIntegerLabels(true);
  axis.SetLimits(0, 10);
  EXPECT_STREQ(axis.TickString(4), "4");
}

TEST(PlotAxis, TickNamesAreCutAndLookedUpByValue) {
  MvNames names;
  names.Add("zero");
  names.Add("one");
  names.Add(std::string(40, 'x').c_str());
  PlotAxis axis;
  axis.SetLimits(0, 10);
  axis.SetTickNames(&names);
  // The value is the index from 0: 1 finds the second name, and 7, beyond the three names, gives
  // an empty text rather than a number.
  EXPECT_STREQ(axis.TickString(1), "one");
  EXPECT_EQ(std::string(axis.TickString(2)), std::string(35, 'x') + "~");
  EXPECT_STREQ(axis.TickString(7), "");
  axis.SetTickNames(nullptr);
  EXPECT_STREQ(axis.TickString(2), "2");
}

TEST(PlotAxis, InfiniteLimitStillDefinesTicks) {
  PlotAxis axis;
  axis.SetLimits(0, INFINITY);  // the tick walks must end
  EXPECT_TRUE(axis.IsDefined());
  axis.SetLimits(0, 10);
  EXPECT_FLOAT_EQ(axis.GetTickStep(), 2.0f);
}

TEST(PlotAxis, AlternateLabelsHalveTheStep) {
  PlotAxis axis;
  axis.SetFlags(0x80);
  axis.SetLimits(0, 10);
  EXPECT_FLOAT_EQ(axis.GetTickStep(), 1.0f);
}

TEST(PlotAxis, ScaleCoordMapsAndClamps) {
  PlotAxis axis(_IPT{10, 100}, _IPT{110, 100});
  axis.SetLimits(0, 10);
  axis.ComputeScaleFactor();
  // 100 pixels for 10 units make 10 a unit, so 5 lies at 10 + 50.
  EXPECT_EQ(axis.ScaleCoord(5), 60);
  EXPECT_EQ(axis.ScaleCoord(0.25f), 13);  // 2.5 pixels round away from zero
  EXPECT_FLOAT_EQ(axis.UnscaleCoord(60), 5.0f);
  // 1e9 would be near pixel 1e10, too large for an int, so ScaleCoord holds its result between
  // -0x20000000 and 0x1FFFFFFF. A value just past the axis end runs on along the same scale: 20
  // gives 210.
  EXPECT_EQ(axis.ScaleCoord(1e9f), 0x1FFFFFFF);
  EXPECT_EQ(axis.ScaleCoord(-1e9f), static_cast<int>(0xE0000000u));
  EXPECT_EQ(axis.ScaleCoordNoLimit(20), 210);
}

TEST(PlotAxis, VerticalAxisUpwardsMapsHighValuesHigh) {
  PlotAxis axis(_IPT{50, 300}, _IPT{50, 20});
  axis.SetLimits(0, 280);
  axis.ComputeScaleFactor();
  EXPECT_TRUE(axis.IsVertical());
  // The first end point belongs to the minimum, so here rows fall as values rise, one pixel a
  // unit.
  EXPECT_EQ(axis.ScaleCoord(0), 300);
  EXPECT_EQ(axis.ScaleCoord(280), 20);
}

TEST(PlotAxis, Orientation) {
  struct Case {
    _IPT p1, p2;
    UINT flags;
    // 1 and 2 are vertical, 3 and 4 horizontal; bit 0x800 picks the second of each pair.
    int orientation;
  } cases[] = {
      {{50, 300}, {50, 20}, 0x800, 2}, {{50, 300}, {50, 20}, 0, 1},
      {{10, 200}, {300, 200}, 0x800, 4}, {{10, 200}, {300, 200}, 0, 3},
  };
  for (const Case& c : cases) {
    PlotAxis axis(c.p1, c.p2);
    axis.SetFlags(c.flags);
    axis.DetermineOrientation();
    EXPECT_EQ(axis.GetOrientation(), c.orientation);
  }
}

TEST(PlotAxis, FlagsChooseRescaleOption) {
  PlotAxis axis;
  EXPECT_EQ(axis.GetRescale(), kRescaleNone0);
  axis.SetFlags(0x1);
  EXPECT_EQ(axis.GetRescale(), kRescaleExpand);
  // Bit 0x1 turns rescaling on, 0x4 with it changes it to scrolling, and adding 0x2 to both gives
  // none.
  axis.SetFlags(0x5);
  EXPECT_EQ(axis.GetRescale(), kRescaleScroll);
  axis.SetFlags(0x7);
  EXPECT_EQ(axis.GetRescale(), kRescaleNone);
  axis.SetFlags(0x100);
  EXPECT_EQ(axis.GetRescale(), kRescaleNone);
}

TEST(PlotAxis, ExpandRescaleTakesTheNewValue) {
  PlotAxis axis(_IPT{0, 100}, _IPT{100, 100});
  axis.SetFlags(0x1);
  axis.SetLimits(0, 10);
  axis.ComputeScaleFactor();
  EXPECT_FALSE(axis.WillRescale(5));
  EXPECT_TRUE(axis.WillRescale(15));
  EXPECT_TRUE(axis.Rescale(15));
  EXPECT_GE(axis.GetMax(), 15.0f);
  EXPECT_FLOAT_EQ(axis.GetMin(), 0.0f);
}

TEST(PlotAxis, TicksAndLabelsDrawOnTheAxis) {
  Canvas canvas(140, 60);
  PlotAxis axis(_IPT{10, 20}, _IPT{110, 20});
  axis.SetFlags(0x100 | 0x800);
  axis.SetTickPen(0x0000FF, 0, PS_SOLID);
  LOGFONTA lf{};
  lf.lfHeight = 8;
  lf.lfWidth = 4;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  ULONG white = 0xFFFFFF;
  Font font;
  font.Set(&lf, &white);
  axis.SetTickFont(&font);
  axis.SetLimits(0, 10);
  axis.Calc(canvas.dc);
  EXPECT_EQ(axis.GetOrientation(), 4);
  EXPECT_EQ(axis.GetTickLen(), 4);
  axis.TicksDraw(canvas.dc, 0);
  // Value 2 lies at 10 + 2 * 10 = 30, and row 21 is the first below the axis.
  EXPECT_EQ(canvas.at(30, 21), 0x0000FFu);  // tick at 2
  EXPECT_EQ(canvas.at(31, 21), 0u);
  EXPECT_EQ(canvas.at(110, 21), 0x0000FFu);  // the last tick, at the axis end
  axis.TickLabelsDraw(canvas.dc);
  EXPECT_NE(canvas.at(50, 27), 0u);  // "4" centred under its tick
}

// The inked columns of one canvas row between two columns, as [first, last]; {-1, -1} when none.
std::pair<int, int> inkedColumns(const Canvas& canvas, int row, int from, int to) {
  std::pair<int, int> out{-1, -1};
  for (int x = from; x < to; ++x)
    if (canvas.at(x, row) != 0) {
      if (out.first < 0) out.first = x;
      out.second = x;
    }
  return out;
}

// The end labels sit centred on their ticks unless that would take them past an axis end; then
// they move in just far enough to end on it. The fixed test face inks columns 1 and 2 of each
// 4-pixel cell, so "0" inside [10, 14) inks 11..12 and "10" inside [102, 110) inks 103..108.
TEST(PlotAxis, HorizontalEndLabelsStayInsideTheAxis) {
  // Centred on x = 10, "0" would cover [8, 12) and moves to [10, 14). Mirrored, "10" fills [10,
  // 18) and inks 11..16, and "0" fills [106, 110) and inks 107..108.
  struct Case {
    _IPT from, to;
    unsigned flags;  // the side bit chosen so that the labels sit below the axis either way
    std::pair<int, int> low, high;  // ink of the labels at the left and at the right end
  } cases[] = {
      {{10, 20}, {110, 20}, 0x100 | 0x800, {11, 12}, {103, 108}},  // "0" at the left, "10" at the right
      {{110, 20}, {10, 20}, 0x100, {11, 16}, {107, 108}},  // mirrored: "10" at the left, "0" at the right
  };
  LOGFONTA lf{};
  lf.lfHeight = 8;
  lf.lfWidth = 4;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  ULONG white = 0xFFFFFF;
  Font font;
  font.Set(&lf, &white);
  for (const Case& c : cases) {
    Canvas canvas(140, 60);
    PlotAxis axis(c.from, c.to);
    axis.SetFlags(c.flags);
    axis.SetTickFont(&font);
    axis.SetLimits(0, 10);
    axis.Calc(canvas.dc);
    ASSERT_EQ(axis.GetOrientation(), 4) << c.from.x;
    axis.TickLabelsDraw(canvas.dc);
    // The column windows stop short of the neighbouring labels, which are centred on x = 30 and x
    // = 90.
    EXPECT_EQ(inkedColumns(canvas, 27, 0, 24), c.low) << c.from.x;
    EXPECT_EQ(inkedColumns(canvas, 27, 96, 140), c.high) << c.from.x;
  }
}

TEST(PlotAxis, VerticalTicksGoRightAndTheLabelSitsBelowAHorizontalAxis) {
  Canvas canvas(140, 140);
  LOGFONTA lf{};
  lf.lfHeight = 8;
  lf.lfWidth = 4;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  ULONG white = 0xFFFFFF;
  Font font;
  font.Set(&lf, &white);
  PlotAxis y(_IPT{50, 110}, _IPT{50, 10});
  y.SetFlags(0x100 | 0x800);
  y.SetTickPen(0x0000FF, 0, PS_SOLID);
  y.SetTickFont(&font);
  y.SetLimits(0, 10);
  y.Calc(canvas.dc);
  ASSERT_EQ(y.GetOrientation(), 2);
  y.TicksDraw(canvas.dc, 0);
  EXPECT_EQ(canvas.at(52, 90), 0x0000FFu);  // tick at 2, to the right
  EXPECT_EQ(canvas.at(48, 90), 0u);
  PlotAxis x(_IPT{10, 120}, _IPT{110, 120});
  x.SetFlags(0x400 | 0x800);
  x.SetLabelFont(&font);
  x.SetLabel("AB");
  x.SetLimits(0, 10);
  x.Calc(canvas.dc);
  ASSERT_EQ(x.GetOrientation(), 4);
  x.AxisLabelDraw(canvas.dc);
  // "AB" is 8 wide and covers [56, 64), so column 57 is inked, column 50 lies left of it and row
  // 117 above the axis.
  EXPECT_NE(canvas.at(57, 122), 0u);  // "AB" centred on x = 60, its top on the axis
  EXPECT_EQ(canvas.at(50, 122), 0u);
  EXPECT_EQ(canvas.at(57, 117), 0u);
}

TEST(PlotAxis, GridDotsAndOriginLine) {
  Canvas canvas(140, 60);
  PlotAxis axis(_IPT{10, 50}, _IPT{110, 50});
  axis.SetFlags(0x1000 | 0x2000);
  axis.SetGridPen(0x00FF00, 0, PS_SOLID);
  axis.SetGridExtent(10, 50);
  axis.SetLimits(-5, 5);
  axis.ComputeScaleFactor();
  axis.GridDraw(canvas.dc, 0);
  // Ticks -4 .. 4 by 2 at x = 20, 40 ...: a dot every fourth pixel from the extent's start.
  EXPECT_EQ(canvas.at(20, 10), 0x00FF00u);
  EXPECT_EQ(canvas.at(20, 14), 0x00FF00u);
  EXPECT_EQ(canvas.at(20, 12), 0u);
  // Column 60 is the grid line of value 0. This row between two dots must be empty now, so that
  // the ink found after OriginDraw is the origin line's.
  EXPECT_EQ(canvas.at(60, 12), 0u);
  axis.OriginDraw(canvas.dc);
  EXPECT_EQ(canvas.at(60, 12), 0x00FF00u);  // the solid line at value 0
}

TEST(PlotAxis, CopyKeepsLimitsTicksAndDrawingObjects) {
  auto axis = std::make_unique<PlotAxis>(_IPT{0, 0}, _IPT{0, 100});
  axis->SetLimits(12000, 19000);
  axis->SetFlags(0x100);
  axis->SetTickPen(0x0000FF, 0, PS_SOLID);
  axis->SetTickFont(0xFFFFFF, 0, 4, 8);
  PlotAxis copy(*axis);
  axis.reset();  // the copy's pens and fonts outlive the original
  Canvas canvas(20, 120);
  // Calc runs on the copy after the original is gone, so ticks and tick length come from what the
  // copy holds itself.
  copy.Calc(canvas.dc);
  EXPECT_NE(copy.GetTickLen(), 0);
  copy.TicksDraw(canvas.dc, 0);
  EXPECT_FALSE(canvas.inked().empty());
  EXPECT_FLOAT_EQ(copy.GetTickStep(), 2000.0f);
  EXPECT_TRUE(copy.HasExponent());
  EXPECT_TRUE(copy.IsVertical());
}

}  // namespace
