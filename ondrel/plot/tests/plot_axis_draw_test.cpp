/*
 * Draws axes of known geometry on a test canvas and checks the pixels by colour, so that marks,
 * grid, labels and zero line can be told apart. A drawing test prepares fonts, pen, flags and end
 * points, sets the limits, then scales and draws. The fixtures give a test one canvas and DC,
 * which it clears before drawing again. The tests without a fixture check the tick arithmetic on
 * which the expected pixel positions rest. The face has fixed cells of 8 by 16 pixels, which is
 * what makes label columns computable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ondrel/drawing/mv_drawing_objects.h"
#include "ondrel/plot/plot_axis.h"
#include "testing/canvas.h"
#include "velmar/data/mv_names.h"

namespace ondrel {
namespace {

using Pixels = std::set<std::pair<int, int>>;
// A COLORREF keeps red in its low byte, so 0x0000FF is red and 0x00FF00 green. The four differ
// from one another and from the black background, which lets a pixel's colour tell what drew it.
constexpr COLORREF kAxisInk = 0x00FF00, kGridInk = 0xC0C0C0, kLabelInk = 0xFFFFFF, kCurrentInk = 0x0000FF;

LOGFONTA cellFont() {
  LOGFONTA lf{};
  lf.lfHeight = 16;
  lf.lfWidth = 8;
  std::snprintf(lf.lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
  return lf;
}

// An axis in the fixed-cell face with a green axis pen, drawn on a black canvas whose DC holds a
// red pen (the one the zero line falls back on).
class AxisDrawing : public ::testing::Test {
 protected:
  // The pen stays selected for the whole test. TearDown has to put the old one back before the
  // members go, because current is destroyed before dc and GDI does not delete a pen that is still
  // selected.
  void SetUp() override { previous = dc.SelectObject(&current); }
  void TearDown() override { dc.SelectObject(previous); }
  // The font and pen descriptions are locals that end with this call, so later drawing depends on
  // the axis having copied them.
  void prepare(PlotAxis& axis, MvPoint first, MvPoint second, ULONG flags) {
    LOGFONTA lf = cellFont();
    axis.SetTickLabelFont(&lf);
    axis.SetLabelFont(&lf);
    LOGPEN pen{PS_SOLID, {0, 0}, kAxisInk};
    axis.SetAxisPen(&pen);
    axis.SetFlags(flags);
    axis.SetEndPoints(first, second);
  }
  // Both steps before Draw are needed: ComputeScale without MarkScaled leaves the canvas black, as
  // a test below checks. Set the limits before calling this, since the scale is derived from them.
  void scaleAndDraw(PlotAxis& axis) {
    axis.MarkScaled();
    axis.ComputeScale(dc);
    axis.Draw(dc);
  }
  Pixels inked(COLORREF colour) const {
    Pixels out;
    for (int y = 0; y < canvas.height; ++y)
      for (int x = 0; x < canvas.width; ++x)
        if (canvas.at(x, y) == colour) out.insert({x, y});
    return out;
  }
  std::set<int> columnsOf(COLORREF colour) const {
    std::set<int> xs;
    for (const auto& p : inked(colour)) xs.insert(p.first);
    return xs;
  }
  testkit::Canvas canvas{600, 420};
  MvDC dc{canvas.hdc(), true, DC_DEFAULT};
  MvPen current{PS_SOLID, 0, kCurrentInk};
  CPen* previous = nullptr;
};

// An exact 20 stays 20, but an exact 50 already moves on to 100. The tick tests depend on that
// edge: a span of 49 becomes 50 and gives the whole step 8, while a span of 50 becomes 100 and
// gives 100 / 6, rounded to 17. Input that is zero, negative or not finite answers 1.
TEST(PlotAxisTicks, NiceNumbers) {
  EXPECT_EQ(PlotAxis::NiceNumber(20), 20);
  EXPECT_EQ(PlotAxis::NiceNumber(21), 50);
  EXPECT_EQ(PlotAxis::NiceNumber(49), 50);
  EXPECT_EQ(PlotAxis::NiceNumber(50), 100);
  EXPECT_NEAR(PlotAxis::NiceNumber(0.03), 0.05, 1e-15);
  for (double bad : {0.0, -5.0, std::nan(""), HUGE_VAL}) EXPECT_EQ(PlotAxis::NiceNumber(bad), 1) << bad;
}

TEST(PlotAxisTicks, HorizontalTicksInWholeSteps) {
  PlotAxis axis;
  // The span 49 goes up to the nice number 50, and 50 / 6 = 8.33 rounds to 8. First and last are
  // the multiples of the step just outside the data: 0 below 1, and 7 * 8 = 56 above 50.
  axis.ComputeHorizontalTicks(1, 50, 5, true);
  double first, last, step;
  LONG decimals;
  axis.GetHorizontalTicks(first, last, step, decimals);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(last, 56);
  EXPECT_EQ(step, 8);  // 50 / 6 rounded
  EXPECT_EQ(decimals, 0);
  // The span 0.3 goes up to 0.5. Without whole steps the quotient 0.083 is kept, and it takes two
  // decimals to show.
  axis.ComputeHorizontalTicks(0, 0.3, 5, false);
  axis.GetHorizontalTicks(first, last, step, decimals);
  EXPECT_NEAR(step, 0.5 / 6, 1e-15);
  EXPECT_EQ(decimals, 2);
  axis.ComputeHorizontalTicks(0, 123456, 5, false);
  bool present;
  LONG exponent;
  double factor;
  // The factor is the inverse of the power of ten, so 123456 scales down to about 123.
  axis.GetHorizontalExponent(present, exponent, factor);
  EXPECT_TRUE(present);
  EXPECT_EQ(exponent, 3);
  EXPECT_NEAR(factor, 1e-3, 1e-12);
}

// Limits that are not finite leave no decade: no power of ten is shown and the step keeps the
// decimals of its own small size.
TEST(PlotAxisTicks, LimitsWithoutADecadeGiveNoExponentAndNoDecimals) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double a, b;
    bool exponent;  // a finite far end still shows its power of ten
  } cases[] = {{0, nan, false}, {nan, nan, false}, {-inf, inf, false}, {-1e308, 1e308, true}};
  // In the last case both ends are finite but their difference, 2e308, overflows a double, so the
  // exponent cannot depend on the span being finite.
  for (const Case& c : cases) {
    PlotAxis axis;
    axis.ComputeHorizontalTicks(c.a, c.b, 5, false);
    double first, last, step;
    LONG decimals = -1;
    axis.GetHorizontalTicks(first, last, step, decimals);
    bool present;
    LONG exponent;
    double factor;
    axis.GetHorizontalExponent(present, exponent, factor);
    EXPECT_EQ(present, c.exponent) << c.b;
    EXPECT_LE(decimals, 1) << c.b;
  }
}

// Where a text of the fixed-cell face, centred at x, inks a row inside its cells: columns 1 to 6
// of each 8-pixel cell.
std::set<int> centredCells(int x, const std::string& text) {
  std::set<int> xs;
  // Half the width is 4 pixels per character: "8" centred at 160 starts at 156 and inks columns
  // 157 to 162.
  int left = x - 4 * static_cast<int>(text.size());
  for (size_t i = 0; i < text.size(); ++i)
    for (int c = 1; c <= 6; ++c) xs.insert(left + 8 * static_cast<int>(i) + c);
  return xs;
}

TEST_F(AxisDrawing, AHorizontalAxisInksItsTicksBetweenItsEndsAndLabelsThem) {
  PlotAxis axis;
  prepare(axis, MvPoint(100, 300), MvPoint(500, 300), 0xE00);
  axis.SetLimits(0.5, 50.5, 0.5);
  axis.SetLabelCount(5);
  scaleAndDraw(axis);
  Pixels expected;
  // 400 pixels for 50 units make 8 pixels per unit, so the tick at 8 lies at 100 + (8 - 0.5) * 8 =
  // 160. The multiples 0 and 56 would land at 96 and 544, outside the end points, which leaves six
  // ticks.
  const int ticks[] = {160, 224, 288, 352, 416, 480};
  for (int x : ticks)
    for (int y = 301; y <= 307; ++y) expected.insert({x, y});
  EXPECT_EQ(inked(kAxisInk), expected);

  std::set<int> cells;
  const char* labels[] = {"8", "16", "24", "32", "40", "48"};
  for (int i = 0; i < 6; ++i) {
    std::set<int> one = centredCells(ticks[i], labels[i]);
    cells.insert(one.begin(), one.end());
  }
  // One row through the label cells is enough to compare columns. Row 312 lies below the ticks,
  // which end at row 307.
  std::set<int> row;
  for (const auto& p : inked(kLabelInk))
    if (p.second == 312) row.insert(p.first);
  EXPECT_EQ(row, cells);
  for (const auto& p : inked(kLabelInk)) EXPECT_GE(p.second, 308) << "labels hang below the ticks";
}

TEST_F(AxisDrawing, AtDisplaySizeTwoOnlyMarksAndGridAreInked) {
  PlotAxis axis;
  prepare(axis, MvPoint(100, 300), MvPoint(500, 300), 0x1E00);
  axis.SetLabel("Index");
  axis.SetLabelStrip(MvRect(100, 320, 500, 400));
  axis.SetGridExtent(0, 299);
  axis.SetLimits(0.5, 50.5, 0.5);
  axis.SetDisplaySize(2);
  scaleAndDraw(axis);
  EXPECT_FALSE(inked(kAxisInk).empty());
  EXPECT_FALSE(inked(kGridInk).empty());
  EXPECT_TRUE(inked(kLabelInk).empty());
  // The equal sum leaves no pixel for a third colour, so a title or line in some other ink would
  // fail here as well.
  EXPECT_EQ(canvas.inked().size(), inked(kAxisInk).size() + inked(kGridInk).size());
}

TEST_F(AxisDrawing, NothingIsDrawnUntilTheAxisIsScaled) {
  PlotAxis axis;
  prepare(axis, MvPoint(100, 300), MvPoint(500, 300), 0xE00);
  axis.SetLimits(0.5, 50.5, 0.5);
  axis.ComputeScale(dc);
  axis.Draw(dc);
  EXPECT_TRUE(canvas.inked().empty());
}

TEST_F(AxisDrawing, GridDashesFollowTheExtentAndMissTheEndPoints) {
  // The grid extents reach far past the fixture's 420 rows, so this test brings a canvas of 2000
  // rows and a DC of its own.
  testkit::Canvas tall(600, 2000);
  MvDC tallDc(tall.hdc(), true, DC_DEFAULT);
  struct Case {
    int to, spacing;
  } cases[] = {{2000, 6}, {1500, 4}};
  for (const Case& c : cases) {
    tall.clear(0);
    PlotAxis axis;
    prepare(axis, MvPoint(100, 300), MvPoint(500, 300), 0x1E00);
    axis.SetGridExtent(c.to, 0);  // in either order
    axis.SetLimits(0, 50, 0);     // ticks at 0, 17, 34 and 51: the first on the end point
    axis.MarkScaled();
    axis.ComputeScale(tallDc);
    axis.Draw(tallDc);
    std::set<int> columns, rows;
    for (int y = 0; y < 2000; ++y)
      for (int x = 0; x < 600; ++x)
        if (tall.at(x, y) == kGridInk) columns.insert(x), rows.insert(y);
    // At 8 pixels per unit 17 lies at 236 and 34 at 372. The tick 0 falls on the end point 100,
    // and 51 would lie at 508, past the other end, so neither has a grid line.
    EXPECT_EQ(columns, (std::set<int>{236, 372})) << c.to;
    std::set<int> dashes;
    // The far extent is exclusive. A dash has to win where it meets a tick: row 306 with spacing 6
    // and row 304 with spacing 4 lie among the tick rows 301 to 307 and must still show grid ink.
    for (int y = 0; y < c.to; y += c.spacing) dashes.insert(y);
    EXPECT_EQ(rows, dashes) << c.to;
    EXPECT_EQ(tall.at(100, 301), kAxisInk) << "the tick on the end point is drawn, its grid line not";
  }
}

// Stands the axis in column 100 with the bottom end point first, so larger values get smaller
// rows. The label strip lies to its left and the grid runs right to column 580.
class VerticalAxisDrawing : public AxisDrawing {
 protected:
  void prepareVertical(PlotAxis& axis, ULONG flags) {
    prepare(axis, MvPoint(100, 400), MvPoint(100, 100), flags);
    axis.SetLabel("Y");
    axis.SetLabelStrip(MvRect(0, 100, 30, 400));
    axis.SetGridExtent(100, 580);
  }
  // Reduces a tick to its row, so the size of the set counts ticks as long as they are one pixel
  // thick and on different rows.
  std::set<int> tickRows() const {
    std::set<int> rows;
    for (const auto& p : inked(kAxisInk)) rows.insert(p.second);
    return rows;
  }
};

TEST_F(VerticalAxisDrawing, LargeLimitsLabelWithoutThePowerOfTenAndSayItInTheLabel) {
  PlotAxis axis(true);
  prepareVertical(axis, 0x600);
  axis.SetLimits(12000, 35000, 0);
  scaleAndDraw(axis);
  EXPECT_EQ(axis.GetAxisLabelText(), "Y (E +04)");
  std::set<int> rows;
  // The step is 5000, and 15000 is its first multiple inside the limits; 35000, on the limit
  // itself, still has a tick.
  for (double v : {15000, 20000, 25000, 30000, 35000}) rows.insert(axis.ScaleCoord(v));
  EXPECT_EQ(tickRows(), rows);
  for (const auto& p : inked(kAxisInk)) {
    EXPECT_GE(p.first, 93);
    EXPECT_LE(p.first, 99) << "ticks run left from x - 1 for the tick length 8";
  }
  char text[PlotAxis::kTickLabelChars + 1];
  // The label text carries the power 4, so the number shown is the value divided by 10^4: 15000
  // becomes 1.5.
  axis.FormatTickLabel(15000, text);
  EXPECT_STREQ(text, "1.5");
  axis.FormatTickLabel(35000, text);
  EXPECT_STREQ(text, "3.5");
  EXPECT_FALSE(inked(kLabelInk).empty());
  for (const auto& p : inked(kLabelInk)) EXPECT_LT(p.first, 92) << "labels end left of the ticks";

  PlotAxis small(true);
  small.SetLabel("Y");
  // Small limits show their power too, while limits in the hundreds show none. The text follows
  // from the limits alone, with no scaling or drawing before it.
  small.SetLimits(0.0001, 0.0009, 0);
  EXPECT_EQ(small.GetAxisLabelText(), "Y (E -04)");
  PlotAxis plain(true);
  plain.SetLabel("Y");
  plain.SetLimits(120, 350, 0);
  EXPECT_EQ(plain.GetAxisLabelText(), "Y");
}

TEST_F(VerticalAxisDrawing, HalvingTheStepDoublesTheTicks) {
  PlotAxis axis(true), halved(true);
  prepareVertical(axis, 0x600);
  axis.SetLimits(12000, 35000, 0);
  scaleAndDraw(axis);
  size_t ticks = tickRows().size();
  canvas.clear(0);
  prepareVertical(halved, 0x680);
  halved.SetLimits(12000, 35000, 0);
  scaleAndDraw(halved);
  EXPECT_EQ(ticks, 5u);
  // With the step 2500 the four gaps between the old ticks gain one each, and 12500 appears below
  // 15000 because it is still above the low limit: 5 + 4 + 1 = 10.
  EXPECT_EQ(tickRows().size(), 2 * ticks);
}

TEST_F(VerticalAxisDrawing, TheWidestLabelLooksAtEverySecondTickWithTheStepHalved) {
  MvNames* names = new MvNames(10, 1);
  names->AddRef();  // the test's own, since each axis gives its reference back
  // Even positions get the short name, 2 cells or 16 pixels wide, and odd ones the long name of 11
  // cells or 88 pixels, so the measured width tells which ticks were looked at.
  for (ULONG i = 1; i <= 10; ++i) names->Set(i, i % 2 ? "a long name" : "ab");
  struct Case {
    ULONG flags;
    int widest;
  } cases[] = {{0x700, 16}, {0x780, 16}, {0x400, 0}};  // measuring odd ticks too would give 88
  for (const Case& c : cases) {
    PlotAxis axis(true);
    prepareVertical(axis, c.flags);
    axis.SetLabelMode(1);
    axis.SetXAxisTickNames(names);
    axis.SetLimits(0, 10, 0);  // ticks 0, 2, .. 10, or 0, 1, .. 10 halved
    EXPECT_EQ(axis.GetWidestTickLabel(dc), c.widest) << c.flags;
  }
  PlotAxis all(true);
  prepareVertical(all, 0x780);
  all.SetLabelMode(1);
  all.SetXAxisTickNames(names);
  all.SetLimits(0, 10, 0);
  char text[PlotAxis::kTickLabelChars + 1];
  all.FormatTickLabel(3, text);
  EXPECT_STREQ(text, "a long name");
  // The halved step is 1, so 3.4 is 0.4 away from position 3 and misses the reach of a third.
  // Below, 0 and 11 lie outside the names 1 to 10.
  all.FormatTickLabel(3.4, text);
  EXPECT_STREQ(text, "") << "farther than a third of the step from a position";
  all.FormatTickLabel(0, text);
  EXPECT_STREQ(text, "");
  all.FormatTickLabel(11, text);
  EXPECT_STREQ(text, "");
  all.SetXAxisTickNames(nullptr);
  // Four axes have held the names by now. A count of 1 shows that they gave back just what they
  // took and that only the test's own reference is left.
  EXPECT_EQ(names->GetRefCount(), 1);
  names->Release();
}

TEST_F(VerticalAxisDrawing, TheZeroLineOnlyInsideTheLimits) {
  PlotAxis axis(true);
  prepareVertical(axis, 0x2600);
  axis.SetGridExtent(150, 250);
  axis.SetLimits(-1, 3, 0);
  scaleAndDraw(axis);
  // 300 pixels for 4 units make 75 per unit, so zero lies one unit above row 400, at 325.
  int e = axis.ScaleCoord(0);
  EXPECT_EQ(e, 325);
  Pixels line = inked(kCurrentInk);
  EXPECT_EQ(line.count({150, e}), 1u);
  for (const auto& p : line) EXPECT_TRUE(p.second == e || p.second == e + 1) << p.second;

  // The scale computed above still holds; only the display size changes, so Draw runs again
  // without ComputeScale.
  canvas.clear(0);
  axis.SetDisplaySize(2);
  axis.Draw(dc);
  EXPECT_TRUE(inked(kCurrentInk).empty()) << "display size 2 draws marks and grid only";
  EXPECT_FALSE(inked(kAxisInk).empty());

  canvas.clear(0);
  PlotAxis positive(true);
  prepareVertical(positive, 0x2600);
  // Zero equal to the low limit does not count as inside, so no line is drawn although the flag
  // asks for it.
  positive.SetLimits(0, 3, 0);
  scaleAndDraw(positive);
  EXPECT_TRUE(inked(kCurrentInk).empty());
}

TEST_F(AxisDrawing, TickNamesLabelAHorizontalAxisInLabelModeOne) {
  MvNames* names = new MvNames(3, 1);
  // Only the middle position has a name to ink. It lies at column 300, and its 31 cells of 8
  // pixels start at 300 - 124 = 176.
  names->Set(1, "");
  names->Set(2, std::string(40, 'n').c_str());
  names->Set(3, "");
  PlotAxis axis;
  prepare(axis, MvPoint(100, 300), MvPoint(500, 300), 0xE00);
  axis.SetLabelMode(1);
  axis.SetXAxisTickNames(names);
  axis.SetLimits(0.5, 3.5, 0.5);
  scaleAndDraw(axis);
  std::set<int> row;
  for (const auto& p : inked(kLabelInk))
    if (p.second == 312) row.insert(p.first);
  EXPECT_EQ(row, centredCells(axis.ScaleCoord(2), std::string(31, 'n'))) << "cut to 31 characters";
  // No AddRef was made here, so the axis holds the only reference and this call gives it up; names
  // must not be used afterwards.
  axis.SetXAxisTickNames(nullptr);
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

// Limits without a finite range give the tick walk no step: it ends at once instead of running on.
TEST_F(VerticalAxisDrawing, LimitsWithoutAFiniteRangeDrawNoTicksAndEnd) {
  for (double high : {HUGE_VAL, std::nan("")}) {
    canvas.clear(0);
    PlotAxis axis(true);
    // These flags ask for the grid and the widest label besides the ticks, so measuring and
    // drawing both have to cope with limits that offer no step.
    prepareVertical(axis, 0x1700);
    axis.SetLimits(1, high, 0);
    scaleAndDraw(axis);
    EXPECT_EQ(axis.GetWidestTickLabel(dc), 0);
    EXPECT_TRUE(inked(kAxisInk).empty()) << high;
  }
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

struct Box {
  // The start values lie beyond any canvas pixel, so the first pixel sets all four sides. An empty
  // set leaves the box inverted, with left greater than right.
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
};

Box boxOf(const Pixels& pixels) {
  Box b;
  for (const auto& p : pixels) {
    b.left = std::min(b.left, p.first), b.right = std::max(b.right, p.first);
    b.top = std::min(b.top, p.second), b.bottom = std::max(b.bottom, p.second);
  }
  return b;
}

// Axis label and tick labels are both white by default; a colour of its own lets the axis label be
// measured alone.
constexpr COLORREF kTitleInk = 0xFF00FF;

TEST_F(VerticalAxisDrawing, TheAxisLabelTurnsByTickSideAndSitsInItsStrip) {
  PlotAxis axis(true);
  prepareVertical(axis, 0x600);  // tick side 1: turned 900, at (strip left + 2, strip centre)
  axis.SetAxisColour(kTitleInk);
  axis.SetLabel("Response");
  axis.SetLimits(0, 3, 0);
  scaleAndDraw(axis);
  Box b = boxOf(inked(kTitleInk));
  // Eight characters of 8 pixels run over about 64 rows but at most 16 columns when the text is
  // turned.
  EXPECT_GT(b.bottom - b.top, 3 * (b.right - b.left)) << "one cell high, written upwards";
  EXPECT_LT(b.right, 30);
  EXPECT_NEAR((b.top + b.bottom) / 2, 250, 4);

  canvas.clear(0);
  // Nothing is scaled again: the missing flag alone makes the next Draw leave the label out.
  axis.SetFlags(0x200);  // no bit 10: no label
  axis.Draw(dc);
  EXPECT_TRUE(inked(kTitleInk).empty());
}

TEST_F(AxisDrawing, AHorizontalLabelIsCentredOnTheBottomOfItsStrip) {
  PlotAxis axis;
  prepare(axis, MvPoint(100, 300), MvPoint(500, 300), 0xE00);
  axis.SetAxisColour(kTitleInk);
  axis.SetLabel("Index");
  axis.SetLabelStrip(MvRect(100, 320, 500, 400));
  axis.SetLimits(0.5, 50.5, 0.5);
  scaleAndDraw(axis);
  Box b = boxOf(inked(kTitleInk));
  // Five cells are 40 pixels, centred on the strip's middle column 300. The first cell starts at
  // 280 and inks from its column 1; the last starts at 312 and inks up to its column 6, which is
  // 318.
  EXPECT_EQ(b.left, 300 - 20 + 1);
  EXPECT_EQ(b.right, 300 + 20 - 2);
  EXPECT_LE(b.bottom, 397);
  EXPECT_GE(b.top, 320);
}

}  // namespace
}  // namespace ondrel

namespace ondrel {
namespace {

TEST_F(VerticalAxisDrawing, GridDashesStartByThePhaseAndSkipTheAxisAndEndRows) {
  struct Case {
    int from;
    LONG phase;
    int start;
  } cases[] = {{93, 0, 92}, {100, 3, 104}};
  // Both starts are multiples of the dash spacing 4. From 92 the dashes pass over column 100,
  // where the axis stands, and that one has to be missing; from 104 they never reach it.
  for (const Case& c : cases) {
    canvas.clear(0);
    PlotAxis axis(true);
    prepareVertical(axis, 0x1600);
    axis.SetGridExtent(c.from, 580);
    axis.SetGridPhase(c.phase);
    axis.SetLimits(0, 3, 0);  // ticks 0 to 3 at rows 400, 300, 200 and 100
    scaleAndDraw(axis);
    Pixels expected;
    for (int y : {300, 200})
      for (int x = c.start; x < 580; x += 4)
        if (x != 100) expected.insert({x, y});
    EXPECT_EQ(inked(kGridInk), expected) << c.phase;
    // Value 3 sits on the end row 100 and has no grid line, so the last one drawn is 2.
    EXPECT_EQ(axis.GetLastGridValue(), 2);
  }
}

TEST(PlotAxisTicks, TheHorizontalPowerOfTenShowsInTheLabelInLabelModeTwo) {
  PlotAxis axis;
  axis.SetLabel("X");
  axis.ComputeHorizontalTicks(0, 123456, 5, false);
  // The exponent 3 is already known here, but label mode 0 leaves the text alone; only the change
  // to mode 2 adds the power.
  EXPECT_EQ(axis.GetAxisLabelText(), "X");
  axis.SetLabelMode(2);
  EXPECT_EQ(axis.GetAxisLabelText(), "X (E +03)");
}

}  // namespace
}  // namespace ondrel
