// Reference shapes on their column pairs, and the table that draws them.
#include "grafon/plot/ref_line.h"

#include <gtest/gtest.h>

#include "grafon/plot/plot_axis.h"
#include "grafon/plot/ref_line_table.h"
#include "testing/mv_canvas.h"

namespace {

using Canvas = testkit::MvCanvas;

// A shape shows when its columns fit the plot's pair in either order, and it is swapped when only
// the reverse order fits. The line with y column 2 is therefore swapped on plot 2,5, where column
// 2 lies along x, but not on 5,2.
TEST(RefLine, WhichPlotsShowAShape) {
  RefLineTable table;
  RefLine* any = table.add(1, 2, 30, kAnyColumn, kAnyColumn);
  RefLine* rect = table.AddRect(1, 4, 3, 2, 2, 5);
  RefLine* line = table.add(1, 2, 30, kAnyColumn, 2);
  struct Case {
    UINT x, y;
    bool anyShows, anySwapped, rectShows, rectSwapped, lineShows, lineSwapped;
  } cases[] = {
      {2, 5, true, false, true, false, true, true},
      {5, 2, true, false, true, true, true, false},
      {2, 3, true, false, false, false, true, true},
      {7, 7, true, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    table.CalculatePlotParameters(c.x, c.y);
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(any->WillShow(), c.anyShows);
    EXPECT_EQ(any->IsSwapped(), c.anySwapped);
    EXPECT_EQ(rect->WillShow(), c.rectShows);
    EXPECT_EQ(rect->IsSwapped(), c.rectSwapped);
    EXPECT_EQ(line->WillShow(), c.lineShows);
    EXPECT_EQ(line->IsSwapped(), c.lineSwapped);
  }
}

TEST(RefLine, SwappedValuesAsThePlotSeesThem) {
  RefLine shape;
  shape.SetColumns(2, 5);
  shape.SetRectangle(1, 4, 3, 2);
  shape.DeterminePlotParams(5, 2);
  float l, t, r, b;
  shape.GetRefRectangle(l, t, r, b);
  // Swapping exchanges the axes: the old bottom 2 and top 4 become left and right, and the old
  // right 3 and left 1 become top and bottom.
  EXPECT_EQ(l, 2);
  EXPECT_EQ(t, 3);
  EXPECT_EQ(r, 4);
  EXPECT_EQ(b, 1);
  shape.SetLine(1, 2, 30);
  shape.DeterminePlotParams(5, 2);
  float x, y;
  shape.GetRefPoint(x, y);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 1);
  // Mirroring across the diagonal turns an angle into its complement, 90 - 30 = 60.
  EXPECT_FLOAT_EQ(shape.GetRefAngle(), 60);
  RefLine oval;
  oval.SetColumns(2, 5);
  oval.SetOval(10, 20, 1, 2);
  oval.DeterminePlotParams(5, 2);
  float x0, x1, y0, y1;
  oval.GetRefOvalExtremes(x0, x1, y0, y1);
  // The centre 10,20 becomes 20,10 and the radii 1,2 become 2,1, so x spans 20 ± 2 and y spans 10
  // ± 1.
  EXPECT_EQ(x0, 18);
  EXPECT_EQ(x1, 22);
  EXPECT_EQ(y0, 9);
  EXPECT_EQ(y1, 11);
}

TEST(RefLine, ScreenAngleFollowsTheAxisScales) {
  RefLine shape;
  shape.SetLine(0, 0, 45);
  // The slope is multiplied by the y scale over the x scale: 1 * -2 / 2 = -1, which is -45
  // degrees.
  shape.ScaleAngle(2, -2);
  EXPECT_NEAR(shape.GetScreenAngle(), -45, 1e-4);
  // Scaling starts from the shape's own 45 degrees, not the previous result: atan(3) is 71.565,
  // whereas starting from -45 would give a negative angle.
  shape.ScaleAngle(1, 3);
  EXPECT_NEAR(shape.GetScreenAngle(), 71.565f, 1e-3);
  // A vertical line has no finite slope and stays at exactly 90, even with a negative y scale.
  shape.SetLine(0, 0, 90);
  shape.ScaleAngle(2, -2);
  EXPECT_EQ(shape.GetScreenAngle(), 90);
}

TEST(RefLineTable, DrawsShownShapesInPixels) {
  Canvas canvas(120, 120);
  // Both axes take 10 pixels per unit. The y axis starts at the bottom, so value v lands on row
  // 110 - 10v.
  PlotAxis x(_IPT{10, 110}, _IPT{110, 110}), y(_IPT{10, 110}, _IPT{10, 10});
  x.SetLimits(0, 10);
  y.SetLimits(0, 10);
  x.ComputeScaleFactor();
  y.ComputeScaleFactor();
  RefLineTable table;
  table.SetRect(tagRECT{10, 10, 110, 110});
  table.add(5, 5, 0, kAnyColumn, kAnyColumn);  // horizontal through y = 5: pixel row 60
  RefLine* rect = table.AddRect(2, 8, 4, 6, 1, 2);
  table.AddOval(5, 5, 1, 1, 3, 4);  // not on this plot
  // This picks the shapes for columns 1 and 2, so it has to come before Draw.
  table.CalculatePlotParameters(1, 2);
  table.Draw(canvas.dc, x, y, 0);
  EXPECT_EQ(rect->GetPoint1().x, 30);
  EXPECT_EQ(rect->GetPoint1().y, 30);
  EXPECT_EQ(rect->GetPoint2().x, 50);
  EXPECT_EQ(rect->GetPoint2().y, 50);
  EXPECT_EQ(canvas.at(80, 60), 0xFFFFFFu);
  EXPECT_EQ(canvas.at(30, 40), 0xFFFFFFu);  // left edge of the rectangle
  EXPECT_EQ(canvas.at(40, 40), 0u);
  // The oval's top would be y = 6, row 50, at column 60.
  EXPECT_EQ(canvas.at(60, 50), 0u);  // the oval's place stays empty
}

TEST(RefLineTable, ColoursReachTheSharedPenAndReplaceCopiesShapes) {
  RefLineTable a, b;
  a.add(1, 2, 3, 4, 5);
  b.AddOval(1, 1, 2, 2, 7, 8);
  // The colour is set through one table and read through the other, since their shapes use one
  // pen.
  a.SetAllColors(0x0000FF);
  EXPECT_EQ(b.At(0)->GetPen()->GetColor(), 0x0000FFu);
  EXPECT_EQ(a.GetColor(), 0x0000FFu);
  // The shared pen outlives the test, so its colour is set to white again.
  a.SetAllColors(0xFFFFFF);
  a.Replace(&b);
  ASSERT_EQ(a.Count(), 1u);
  EXPECT_EQ(a.At(0)->GetKind(), kRefOval);
  EXPECT_EQ(a.At(0)->GetXColumn(), 7u);
  EXPECT_EQ(a.At(0)->GetPen(), &ReferencePen());
}

}  // namespace
