/*
 * Checks a reference line first as plain arithmetic, then as pixels. The arithmetic covers where
 * the line crosses an edge, how a forced line widens the y range, and how a table applies that to
 * its lines in order. The drawing tests take pen, font and label colour from a context and tell
 * line and label apart by ink. Draw leaves its clip region selected in the DC, so the canvas is
 * read or reused only after the region has been lifted.
 */
#include "ondrel/plot/ref_line.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "ondrel/drawing/descriptions.h"
#include "ondrel/views/tests/recording_context.h"
#include "testing/canvas.h"

namespace ondrel {
namespace {

using testing_support::RecordingContext;

TEST(RefLine, InterceptsWithVerticalAndHorizontalEdges) {
  struct Case {
    float x, y, angle;
    RPOINT a, b;
    bool crosses;
    RPOINT at;
  };
  const Case cases[] = {
      {0, 5, 0, {2, 0}, {2, 10}, true, {2, 5}},       // horizontal line, vertical edge
      {0, 5, 0, {0, 10}, {4, 10}, false, {0, 0}},     // horizontal line never meets a horizontal edge
      {0, 5, 0, {2, 6}, {2, 10}, false, {2, 5}},      // crossing beyond the edge's end
      {0, 0, 45, {3, 0}, {3, 10}, true, {3, 3}},      // y = x
      {0, 0, 45, {0, 4}, {10, 4}, true, {4, 4}},
      {3, 1, 90, {0, 7}, {10, 7}, true, {3, 7}},      // vertical line, horizontal edge
      {3, 1, 90, {5, 0}, {5, 10}, false, {0, 0}},     // vertical line never meets a vertical edge
      {0, 0, 45, {0, 0}, {10, 10}, false, {0, 0}},    // a slanted edge is no edge
  };
  // The 45 degree line through the origin meets the edge at x = 3 in y = 3 * tan(45) = 3, which
  // lies between 0 and 10. The point is compared with a tolerance because the angle passes through
  // floating-point trigonometry.
  for (const Case& c : cases) {
    RefLine line;
    line.SetLine(c.x, c.y, c.angle);
    RPOINT out{-99, -99};
    // ComputeIntercept takes its ends by non-const reference, so the constant case is copied into
    // variables first.
    RPOINT a = c.a, b = c.b;
    EXPECT_EQ(line.ComputeIntercept(a, b, &out), c.crosses) << c.angle << " through " << c.x << "," << c.y;
    if (c.crosses) {
      EXPECT_NEAR(out.x, c.at.x, 1e-5);
      EXPECT_NEAR(out.y, c.at.y, 1e-5);
    }
  }
}

TEST(RefLine, ForcedHorizontalLineWidensTheYRangeToStayVisible) {
  struct Case {
    float at;
    unsigned flags;
    bool forced;
    float angle;
    float low, high;
  };
  // The room is a twentieth of the range, here 100 / 20 = 5, and twice that on the side where a
  // label is shown. A line at 2 is closer than 5 to the low end, so the end moves to 0 - 5; with
  // its label below it moves to -10. A line outside the range pulls the end to itself first: -20
  // gives -25. At 50 there is room enough and nothing changes.
  const Case cases[] = {
      {2, 0, true, 0, -5, 100},
      {2, RefLine::kShowLabel | RefLine::kLabelBelow, true, 0, -10, 100},
      {2, RefLine::kShowLabel, true, 0, -5, 100},  // the label above needs no room below
      {98, 0, true, 0, 0, 105},
      {98, RefLine::kShowLabel, true, 0, 0, 110},
      {98, RefLine::kShowLabel | RefLine::kLabelBelow, true, 0, 0, 105},
      {50, RefLine::kShowLabel, true, 0, 0, 100},
      {-20, 0, true, 0, -25, 100},
      {130, 0, true, 0, 0, 135},
      {2, 0, false, 0, 0, 100},  // not forced
      {2, 0, true, 10, 0, 100},  // not horizontal
  };
  for (const Case& c : cases) {
    RefLine line;
    line.SetLine(0, c.at, c.angle);
    line.SetFlags(c.flags);
    line.ForceDisplay(c.forced);
    // The x values are deliberately uneven, so that a change to either of them would show.
    float xLow = 1, yLow = 0, xHigh = 7, yHigh = 100;
    line.ExpandPlotRectangleToDisplayReferenceLine(xLow, yLow, xHigh, yHigh);
    EXPECT_FLOAT_EQ(yLow, c.low) << c.at << " flags " << c.flags;
    EXPECT_FLOAT_EQ(yHigh, c.high) << c.at << " flags " << c.flags;
    EXPECT_EQ(xLow, 1);
    EXPECT_EQ(xHigh, 7);
  }
}

TEST(RefLine, FieldsFlagsLabelAndClipRectangle) {
  RefLine line;
  EXPECT_FALSE(line.ShowsLabel() || line.LabelBelow() || line.ShouldForceDisplay());
  EXPECT_STREQ(line.GetLabel(), "");
  MvRect r(0, 0, 100, 50);
  // The stored rectangle is one pixel smaller on each side than the one given, which is what the
  // drawing tests below are clipped to.
  line.SetRect(r);
  EXPECT_EQ(line.GetRect(), MvRect(1, 1, 99, 49));
  line.SetFlags(2);
  EXPECT_TRUE(line.LabelBelow());
  EXPECT_FALSE(line.ShowsLabel());
  std::string longText(100, 'x');
  // The text is 21 characters too long; the cut leaves room for the terminator in the fixed array.
  line.SetLabel(longText.c_str());
  EXPECT_EQ(std::string(line.GetLabel()), std::string(79, 'x'));
  MvPoint p(4, 5);
  RefLine placed(p, 12.5f);
  EXPECT_EQ(placed.GetPosition(), p);
  EXPECT_EQ(placed.GetAngle(), 12.5f);
}

TEST(RefLineTable, AddsInOrderAndWidensWithEveryLine) {
  RefLineTable table;
  // The returned pointers stay owned by the table, which deletes the lines when it ends, so the
  // test must not delete them.
  RefLine* low = table.Add(0, 2, 0);
  table.Add(0, 50, 30);
  RefLine* high = table.Add(0, 98, 0);
  EXPECT_EQ(table.GetTotal(), 3u);
  EXPECT_EQ(table.Get(0), low);
  EXPECT_EQ(table.Get(2), high);
  EXPECT_EQ(table.Get(3), nullptr);
  EXPECT_EQ(table.GetTotal(), 3u) << "looking past the end does not grow the table";
  float x;
  float y;
  high->GetRefPoint(x, y);
  EXPECT_EQ(y, 98);
  low->ForceDisplay(true);
  high->ForceDisplay(true);
  float xLow = 0, yLow = 0, xHigh = 1, yHigh = 100;
  // Only the two forced lines take part. The first moves the low end to -5, which makes the range
  // 105, and the second line therefore adds 5.25 instead of 5 at the top. The result depends on
  // the order of the lines.
  table.ExpandRangeForRefLineDisplay(xLow, yLow, xHigh, yHigh);
  // The second widening sees the range the first left: c = 105 / 20.
  EXPECT_FLOAT_EQ(yLow, -5);
  EXPECT_FLOAT_EQ(yHigh, 100 + 105.0f / 20);
}

constexpr COLORREF kPenInk = 0x00FF00, kLabelInk = 0x0000FF;

// A black canvas and a context whose reference-line role has a green pen, the fixed-cell font
// and a red label colour.
class RefLineDrawing : public ::testing::Test {
 protected:
  void SetUp() override {
    ctx.SetPen(VS_REFLINE, GenPenDesc(PS_SOLID, 0, kPenInk), 1);
    auto* lf = new LOGFONTA{};
    lf->lfHeight = 16;
    lf->lfWidth = 8;
    std::snprintf(lf->lfFaceName, LF_FACESIZE, "%s", kFixedTestFace);
    ctx.SetFont(VS_REFLINE, lf, 1);
    ctx.SetColor(VS_REFLINE, kLabelInk, 1);
    // After the one-pixel inset the clip covers columns 11 to 88 and rows 11 to 68, since a
    // rectangle's right and bottom are exclusive.
    MvRect plot(10, 10, 90, 70);
    line.SetRect(plot);
  }
  // GetPixel answers nothing outside a clip region, and the line leaves its own selected.
  std::set<std::pair<int, int>> inked(COLORREF c) {
    dc.SelectClipRgn(nullptr);
    std::set<std::pair<int, int>> s;
    for (const auto& p : canvas.inked())
      if (canvas.at(p.first, p.second) == c) s.insert(p);
    return s;
  }
  size_t allInk() {
    dc.SelectClipRgn(nullptr);
    return canvas.inked().size();
  }

  testkit::Canvas canvas{100, 80};
  MvDC dc{canvas.hdc(), true, DC_DEFAULT};
  RecordingContext ctx;
  RefLine line;
};

TEST_F(RefLineDrawing, PenRunsFromEndToEndInsideTheClipAndTheModesComeBack) {
  // Unusual values are set beforehand, because a Draw that merely put back the defaults would
  // otherwise go unnoticed.
  SetTextColor(canvas.hdc(), 0x123456);
  SetTextAlign(canvas.hdc(), TA_RIGHT);
  int mode = dc.GetBkMode();
  MvPoint p1(20, 40), p2(60, 40);
  line.Draw(dc, &ctx, p1, p2);
  std::set<std::pair<int, int>> expected;
  // GDI leaves out the end pixel of a line, so the run stops at 59.
  for (int x = 20; x < 60; ++x) expected.insert({x, 40});
  EXPECT_EQ(inked(kPenInk), expected);
  EXPECT_EQ(allInk(), expected.size()) << "no label without the flag";
  EXPECT_EQ(dc.GetBkMode(), mode);
  EXPECT_EQ(dc.GetTextColor(), 0x123456u);
  EXPECT_EQ(dc.GetTextAlign(), static_cast<UINT>(TA_RIGHT));

  dc.SelectClipRgn(nullptr);
  canvas.clear(0);
  // Both ends lie outside the clip rectangle, so the ink has to stop at its sides, 11 and 88.
  MvPoint far1(0, 30), far2(100, 30);
  line.Draw(dc, &ctx, far1, far2);
  auto ink = inked(kPenInk);
  ASSERT_FALSE(ink.empty());
  for (const auto& p : ink) {
    EXPECT_GE(p.first, 11);
    EXPECT_LT(p.first, 89);
  }
}

TEST_F(RefLineDrawing, LabelSitsAboveOrBelowTheLineCentredOnItsMidpoint) {
  for (bool below : {false, true}) {
    dc.SelectClipRgn(nullptr);
    canvas.clear(0);
    line.SetLabel("AB");
    // The same line is drawn twice with the side flag changed, and the label must change sides
    // with it while the line stays in row 40.
    line.SetFlags(RefLine::kShowLabel | (below ? RefLine::kLabelBelow : 0u));
    MvPoint p1(20, 40), p2(80, 40);
    line.Draw(dc, &ctx, p1, p2);
    auto ink = inked(kLabelInk);
    ASSERT_FALSE(ink.empty()) << below;
    int minX = 1000, maxX = -1;
    for (const auto& p : ink) {
      if (below)
        EXPECT_GT(p.second, 40);
      else
        EXPECT_LT(p.second, 40);
      minX = std::min(minX, p.first);
      maxX = std::max(maxX, p.first);
    }
    // Two cells are 16 pixels wide and start at 50 - 8 = 42. Glyphs do not fill their cells, so
    // the middle of the ink may be off by a pixel or two.
    EXPECT_NEAR((minX + maxX) / 2.0, 50, 2) << below;
    EXPECT_FALSE(inked(kPenInk).empty());
  }
}

TEST_F(RefLineDrawing, LabelExtentOnlyForAHorizontalLineWithAContext) {
  line.SetLabel("AB");
  // Two characters of 8 by 16 pixels give 16 by 16. The label is measured although the flag that
  // shows it was never set.
  CSize flat = line.GetLabelExtent(dc, &ctx);
  EXPECT_EQ(flat.cx, 16);
  EXPECT_EQ(flat.cy, 16);
  EXPECT_EQ(line.GetLabelExtent(dc, nullptr), CSize(0, 0));
  line.SetLine(0, 0, 30);
  EXPECT_EQ(line.GetLabelExtent(dc, &ctx), CSize(0, 0));
}

}  // namespace
}  // namespace ondrel
