/*
 * Checks a plot from its data to its pixels and selections. TestPlot supplies fixed limits, the
 * fixture builds matrices and opens a full-size plot, and the tests then ask the plot for the
 * pixel of a point or value rather than working out the layout themselves. Data and columns go in
 * before Open, which lays the plot out. Tests of points and curves draw into a second canvas, so
 * that what Open drew cannot be mistaken for them.
 */
#include "grafon/plot/plot_frame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <set>
#include <vector>

#include "grafon/drawing/mono_bitmap.h"
#include "testing/mv_canvas.h"
#include "velmar/data/color_buffer.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

using Canvas = testkit::MvCanvas;

// Limits of 0 to 6 on both axes and an empty DrawPlot leave just the work of the base class to be
// tested. The fixed tick face makes the size of the tick labels predictable.
class TestPlot : public ImPlot {
 public:
  TestPlot() : ImPlot(nullptr, ViewDataTR::kScatterPlot) {
    LOGFONTA lf{};
    lf.lfHeight = 8;
    lf.lfWidth = 4;
    std::strcpy(lf.lfFaceName, kFixedTestFace);
    ULONG white = 0xFFFFFF;
    font.Set(&lf, &white);
    AxisX().SetTickFont(&font);
    AxisY().SetTickFont(&font);
  }
  void DefineLimits() override {
    ++limitsDefined;
    AxisX().SetLimits(0, 6);
    AxisY().SetLimits(0, 6);
  }
  void DrawPlot(MvDC&) override {}
  using ImPlot::PointPixel;
  int limitsDefined = 0;
  Font font;
};

// A held matrix, one list per column.
class PlotFrameTest : public ::testing::Test {
 protected:
  // Each inner list is a column, and the first one sets the row count, so the lists must be
  // equally long. The fixture keeps one reference until TearDown, which runs after the plots local
  // to the test have been destroyed.
  Matrix* matrix(std::initializer_list<std::initializer_list<float>> columns) {
    ULONG rows = static_cast<ULONG>(columns.begin()->size());
    auto* m = new Matrix(static_cast<ULONG>(columns.size()), rows);
    m->AddRef();
    ULONG c = 1;
    for (auto& column : columns) {
      ULONG r = 1;
      for (float v : column) m->Set(c, r++, v);
      ++c;
    }
    held_.push_back(m);
    return m;
  }
  void TearDown() override {
    for (Matrix* m : held_) m->Release();
  }
  // Display rectangle, limits and layout of a full-size plot.
  void open(TestPlot& plot, Canvas& canvas) {
    tagRECT r{0, 0, canvas.width - 1, canvas.height - 1};
    plot.SetSize(r);
    plot.DefineLimits();
    plot.SetDspSizeAndAdjustFlags(kSizeFull);
    // ASSERT_TRUE leaves only this helper; a calling test goes on after a failure.
    ASSERT_TRUE(plot.Open(canvas.dc));
  }
  std::set<UINT> selected(TestPlot& plot) {
    std::set<UINT> s;
    DataBitmap* b = plot.GetSelection(0);
    for (ULONG i = 1; i <= b->NumBits(); ++i)
      if (b->TestBit(i)) s.insert(i);
    return s;
  }
  std::vector<Matrix*> held_;
};

TEST_F(PlotFrameTest, SizeClassesFollowTheMinimumDimensions) {
  Canvas canvas(10, 10);
  TestPlot plot;
  struct Case {
    int w, h;
    VIEWSIZE size;
  } cases[] = {{1, 300, kSizeNone}, {40, 40, kSizeTooSmall}, {300, 49, kSizeTooSmall},
               {60, 60, kSizeSmall}, {99, 300, kSizeSmall}, {400, 400, kSizeFull}};
  // The shorter side decides: 300 x 49 is too small and 99 x 300 is small. The offset of 5 shows
  // that width and height are taken as differences, not from the right and bottom edges.
  for (const Case& c : cases) EXPECT_EQ(plot.GetBestSize(canvas.dc, _IRC{5, 5, 5 + c.w, 5 + c.h}), c.size) << c.w;
  EXPECT_EQ(plot.limitsDefined, 1);  // only while the axes had no ticks
}

TEST_F(PlotFrameTest, SizeSetsTheDecorationFlags) {
  TestPlot plot;
  plot.SetDspSizeAndAdjustFlags(kSizeFull);
  EXPECT_EQ(plot.GetFlagsX(), 0x3E80u);
  // The y axis differs from the x axis by bit 0x800, which chooses the side of the axis.
  EXPECT_EQ(plot.GetFlagsY(), 0x3680u);
  EXPECT_EQ(plot.GetFlags(), 0xEu);
  plot.SetDspSizeAndAdjustFlags(kSizeTooSmall);
  // Too small leaves the flags of the last size as they were.
  EXPECT_EQ(plot.GetFlagsX(), 0x3E80u);
  plot.SetDspSizeAndAdjustFlags(kSizeSmall);
  // Small keeps 0x3000 on the axes and takes 0x2 from the plot's flags, 0xE to 0xC.
  EXPECT_EQ(plot.GetFlagsX(), 0x3000u);
  EXPECT_EQ(plot.GetFlagsY(), 0x3000u);
  EXPECT_EQ(plot.GetFlags(), 0xCu);
  plot.SetFlags(0xFF);
  EXPECT_EQ(plot.GetFlags(), 0xFu);
}

TEST_F(PlotFrameTest, TooSmallADisplayDrawsNothing) {
  Canvas canvas(40, 40);
  TestPlot plot;
  plot.SetMinDimensions(50, 50);
  tagRECT r{0, 0, 39, 39};
  plot.SetDisplayRect(r);
  // A border pen is set so that an empty canvas proves that Open gave up before drawing.
  plot.SetBorderPen(0xFFFFFF, 0, PS_SOLID);
  EXPECT_FALSE(plot.Open(canvas.dc));
  EXPECT_EQ(plot.GetDspSize(), kSizeTooSmall);
  EXPECT_TRUE(canvas.inked().empty());
}

TEST_F(PlotFrameTest, DragSelectsReplacesExtendsAndFlips) {
  Canvas canvas(300, 300);
  TestPlot plot;
  plot.SetColumns(1, 2);
  plot.SetPlotData(matrix({{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}}), nullptr);
  open(plot, canvas);
  std::vector<tagPOINT> at(6);
  for (UINT i = 1; i <= 5; ++i) ASSERT_TRUE(plot.PointPixel(i, at[i].x, at[i].y));
  // Screen rows grow downwards: point i + 1 lies up and right of point i.
  auto around = [&](UINT first, UINT last) {
    // The last point gives the top because it lies higher; the margin of 2 pixels keeps the points
    // off the edges.
    return tagRECT{at[first].x - 2, at[last].y - 2, at[last].x + 2, at[first].y + 2};
  };
  plot.SelectPoints(canvas.dc, around(2, 3), 0, 0);
  EXPECT_EQ(selected(plot), (std::set<UINT>{2, 3}));
  EXPECT_TRUE(plot.PointSelectionsAlreadyExist());
  // The first flag adds to the selection, here 4 to {2, 3}. The second flips, so points 3 and 4,
  // both selected, drop out and 2 remains. With neither flag the drag replaces the selection.
  plot.SelectPoints(canvas.dc, around(4, 4), 1, 0);
  EXPECT_EQ(selected(plot), (std::set<UINT>{2, 3, 4}));
  plot.SelectPoints(canvas.dc, around(3, 4), 0, 1);
  EXPECT_EQ(selected(plot), (std::set<UINT>{2}));
  DataBitmap* inRect = plot.GetInRect(0);
  EXPECT_TRUE(inRect->TestBit(3) && inRect->TestBit(4) && !inRect->TestBit(2));
  plot.SelectPoints(canvas.dc, around(5, 5), 0, 0);
  EXPECT_EQ(selected(plot), (std::set<UINT>{5}));
  EXPECT_TRUE(plot.RectContainsPoints(around(1, 1)));
  // Starts 3 pixels inside the corners at points 1 and 2, so it covers the space between them and
  // neither point.
  EXPECT_FALSE(plot.RectContainsPoints(tagRECT{at[1].x + 3, at[2].y + 3, at[2].x - 3, at[1].y - 3}));
  plot.ClearAllPointSelections();
  EXPECT_FALSE(plot.PointSelectionsAlreadyExist());
}

TEST_F(PlotFrameTest, SelectedPointsAreDrawnFilled) {
  Canvas canvas(300, 300);
  TestPlot plot;
  plot.SetColumns(1, 2);
  plot.SetPlotData(matrix({{1, 2, 3}, {1, 2, 3}}), nullptr);
  open(plot, canvas);
  std::vector<tagPOINT> at(4);
  for (UINT i = 1; i <= 3; ++i) plot.PointPixel(i, at[i].x, at[i].y);
  plot.GetSelection(0)->SetBit(2, true);
  Canvas points(300, 300);
  plot.PlotPoints(points.dc);
  EXPECT_EQ(points.at(at[2].x, at[2].y), 0x00FFFFu);  // filled centre
  EXPECT_EQ(points.at(at[1].x, at[1].y), 0u);         // outline only
  EXPECT_EQ(points.at(at[1].x - 1, at[1].y), 0x00FFFFu);
  plot.SetBlankState(kBlankSelected);
  Canvas blanked(300, 300);
  plot.PlotPoints(blanked.dc);
  EXPECT_EQ(blanked.at(at[2].x, at[2].y), 0u);
  EXPECT_EQ(blanked.at(at[1].x - 1, at[1].y), 0x00FFFFu);
}

TEST_F(PlotFrameTest, PointsTakeTheColourOfTheirGroup) {
  Canvas canvas(300, 300);
  TestPlot plot;
  auto* colours = new ColorBuffer(3, 0, 1, 0);
  for (ULONG c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) colours->Add(c);
  plot.SetColorSequence(colours);
  DataBitmap rows(3, false, 1);
  // A set bit excludes its row, leaving rows 1 and 3 as the shown points 1 and 2.
  rows.SetBit(2, true);
  Matrix* m = matrix({{1, 2, 3}, {1, 2, 3}});
  auto* y = new MappedMatrix(m, nullptr, nullptr, nullptr, &rows);
  plot.SetColumns(1, 2);
  plot.SetPlotData(y, nullptr);
  ASSERT_TRUE(plot.AssignPoints(y, 0));
  open(plot, canvas);
  int x1, y1, x3, y3;
  plot.PointPixel(1, x1, y1);
  plot.PointPixel(2, x3, y3);  // the second shown point is row 3
  Canvas points(300, 300);
  plot.PlotPoints(points.dc);
  EXPECT_EQ(points.at(x1 - 1, y1), 0x0000FFu);
  // The colour follows the row, not the place among the shown points: point 2 is row 3 and takes
  // the third colour.
  EXPECT_EQ(points.at(x3 - 1, y3), 0xFF0000u);
  EXPECT_EQ(plot.GetCurveColor(1, 99), 0x0000FFu);
  // The sequence has three colours, so 7 gives back the default passed in.
  EXPECT_EQ(plot.GetCurveColor(7, 99), 99u);
}

// Marked transposed or not, a curve's vertices are its rows.
TEST_F(PlotFrameTest, CurveBreaksAtExcludedRowsAndRestartsWithADot) {
  for (bool transposed : {false, true}) {
    Canvas canvas(300, 300);
    TestPlot plot;
    Matrix* ym = matrix({{3, 3, 3, 3, 3, 3}});
    Matrix* xm = matrix({{0.5f, 1, 2, 4, 5, 5.5f}});
    DataBitmap rows(6, false, 1);
    rows.SetBit(3, true);
    rows.SetBit(4, true);
    auto* y = new MappedMatrix(ym, nullptr, nullptr, nullptr, &rows);
    auto* x = new MappedMatrix(xm, nullptr, nullptr, nullptr, &rows);
    y->SetTransposed(transposed);
    plot.SetPlotData(y, x);
    ASSERT_EQ(plot.GetNumPoints(), 4u);
    open(plot, canvas);
    Canvas curve(300, 300);
    plot.AddCurvePen(0x0000FF, 0, PS_SOLID, 0);
    plot.PlotCurve(curve.dc, nullptr);
    int py = plot.AxisY().ScaleCoord(3);
    auto px = [&](float v) { return plot.AxisX().ScaleCoord(v); };
    EXPECT_EQ(curve.at(px(0.5f), py), 0x0000FFu);
    EXPECT_EQ(curve.at((px(0.5f) + px(1)) / 2, py), 0x0000FFu);
    EXPECT_EQ(curve.at(px(1) - 1, py), 0x0000FFu);  // lines leave out their end point
    // These values lie between 1 and 5, the last vertex before the excluded rows and the first one
    // after them.
    for (float v : {1.5f, 3.0f, 4.5f}) EXPECT_EQ(curve.at(px(v), py), 0u) << v;  // the gap
    EXPECT_EQ(curve.at(px(1) + 1, py), 0u);
    EXPECT_EQ(curve.at(px(5), py), 0x0000FFu);  // the dot that restarts it
    EXPECT_EQ(curve.at(px(5) - 1, py), 0u);
    EXPECT_EQ(curve.at((px(5) + px(5.5f)) / 2, py), 0x0000FFu);
    // The last vertex is inked too, although the line towards it leaves out its end point.
    EXPECT_EQ(curve.at(px(5.5f), py), 0x0000FFu);
  }
}

TEST_F(PlotFrameTest, EqualScalingWidensTheNarrowerRange) {
  TestPlot plot;
  plot.SetColumns(1, 2);
  plot.SetPlotData(matrix({{0, 10, 5}, {0, 4, 1}}), nullptr);
  PlotRanges r = plot.CalcPlotRanges(kScaleEqual, kOriginFree, kPointsIncluded, kPointsIncluded, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(r.xMin, 0);
  EXPECT_FLOAT_EQ(r.xMax, 10);
  // The x range is 10 and the y range 4, so y grows by 3 at each end around its middle, 2.
  EXPECT_FLOAT_EQ(r.yMin, -3);
  EXPECT_FLOAT_EQ(r.yMax, 7);
  r = plot.CalcPlotRanges(kScaleIndependent, kOriginFree, kPointsIncluded, kPointsIncluded, 0, 0, 1, 2);
  EXPECT_FLOAT_EQ(r.yMin, 0);
  EXPECT_FLOAT_EQ(r.yMax, 2.4f);
}

TEST_F(PlotFrameTest, ShownReferenceShapesWidenTheRanges) {
  TestPlot plot;
  plot.SetColumns(1, 2);
  plot.AddRefLine(0, 9, 0);   // horizontal, any columns
  plot.AddRefLine(-2, 0, 90);  // vertical
  plot.RefLines().AddRect(1, 1, 12, 2, 1, 2);
  plot.RefLines().AddRect(-50, -50, 50, 50, 3, 4);  // another pair of columns
  plot.SetPlotData(matrix({{0, 10, 5}, {0, 4, 1}}), nullptr);
  PlotRanges r = plot.CalcPlotRanges(kScaleIndependent, kOriginFree, kPointsIncluded, kPointsIncluded, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(r.xMin, -2);
  EXPECT_FLOAT_EQ(r.xMax, 12);
  EXPECT_FLOAT_EQ(r.yMin, 0);
  EXPECT_FLOAT_EQ(r.yMax, 9);
}

TEST_F(PlotFrameTest, ARectangleByItsCornersShowsOnThePlotsColumns) {
  for (UINT x : {1u, 2u}) {
    TestPlot plot;
    // 3 - x gives the other column, so the pair is 1, 2 and then 2, 1. The corners are given in
    // the plot's own axes, so the expected limits are the same for both orders.
    plot.SetColumns(x, 3 - x);
    plot.AddRefRectangle(-3, -1, 2, 12);
    ASSERT_EQ(plot.RefLines().Count(), 1u);
    EXPECT_EQ(plot.RefLines().At(0)->GetKind(), kRefRectangle);
    plot.SetPlotData(matrix({{0, 10, 5}, {0, 4, 1}}), nullptr);
    PlotRanges r = plot.CalcPlotRanges(kScaleIndependent, kOriginFree, kPointsIncluded, kPointsIncluded, 0, 0, 0, 0);
    EXPECT_FLOAT_EQ(r.xMin, -3) << x;
    EXPECT_FLOAT_EQ(r.yMax, 12) << x;
  }
}

TEST_F(PlotFrameTest, FontColoursReachBothAxesFontsOfTheirKindOnly) {
  TestPlot plot;
  plot.AxisX().SetLabelFont(0x000001, 0, 4, 8);
  plot.AxisY().SetLabelFont(0x000002, 0, 4, 8);
  plot.SetLabelFontColor(0x123456);
  EXPECT_EQ(plot.AxisX().GetLabelFont()->GetColor(), 0x123456u);
  EXPECT_EQ(plot.AxisY().GetLabelFont()->GetColor(), 0x123456u);
  // This font serves both axes as their tick font, so a label colour must leave it white.
  EXPECT_EQ(plot.font.GetColor(), 0xFFFFFFu);
  plot.SetTickFontColor(0x00FF00);
  EXPECT_EQ(plot.AxisX().GetTickFont()->GetColor(), 0x00FF00u);
  EXPECT_EQ(plot.AxisY().GetTickFont()->GetColor(), 0x00FF00u);
  EXPECT_EQ(plot.AxisX().GetLabelFont()->GetColor(), 0x123456u);
}

// Several point symbols stand for the points, so the curve is left out; one symbol leaves it.
TEST_F(PlotFrameTest, SeveralPointSymbolsTakeThePlaceOfTheCurves) {
  auto* symbol = new MonoBitMap;
  symbol->AddRef();
  for (UINT symbols : {1u, 2u}) {
    Canvas canvas(300, 300), curve(300, 300);
    TestPlot plot;
    plot.SetPlotData(matrix({{3, 3, 3}}), matrix({{1, 2, 4}}));
    open(plot, canvas);
    plot.AddCurvePen(0x0000FF, 0, PS_SOLID, 0);
    // Adding the same symbol twice takes two references, so the count follows the number of
    // entries and not of distinct symbols.
    for (UINT i = 0; i < symbols; ++i) plot.PointSymbols().Add(symbol);
    EXPECT_EQ(symbol->GetRefCount(), LONG(1 + symbols));
    plot.PlotCurve(curve.dc, nullptr);
    int px = (plot.AxisX().ScaleCoord(1) + plot.AxisX().ScaleCoord(2)) / 2, py = plot.AxisY().ScaleCoord(3);
    EXPECT_EQ(curve.at(px, py), symbols == 1 ? 0x0000FFu : 0u) << symbols;
  }
  EXPECT_EQ(symbol->GetRefCount(), 1) << "the plots let their symbols go";
  symbol->Release();
}

TEST_F(PlotFrameTest, GrowOnlyOriginNeverShrinksTheAxes) {
  TestPlot plot;
  plot.SetColumns(1, 2);
  plot.SetPlotData(matrix({{0, 10, 5}, {0, 4, 1}}), nullptr);
  plot.AxisX().SetLimits(-20, 20);
  plot.AxisY().SetLimits(1, 2);
  PlotRanges r = plot.CalcPlotRanges(kScaleIndependent, kOriginGrowOnly, kPointsIncluded, kPointsIncluded, 0, 0, 0, 0);
  // The old x limits already hold 0 to 10 and stay; the old y limits, 1 to 2, grow to take in 0 to
  // 4.
  EXPECT_FLOAT_EQ(r.xMin, -20);
  EXPECT_FLOAT_EQ(r.xMax, 20);
  EXPECT_FLOAT_EQ(r.yMin, 0);
  EXPECT_FLOAT_EQ(r.yMax, 4);
}

TEST_F(PlotFrameTest, RangesWithoutColumnsCountThePoints) {
  TestPlot plot;
  DataBitmap rows(4, false, 1);
  rows.SetBit(2, true);
  // 1e38 stands for an empty value. Excluding its row keeps it out of the first ranges; the second
  // call takes all rows, and the maximum is still 3.
  Matrix* m = matrix({{1, 1e38f, 3, -8}});
  plot.SetPlotData(new MappedMatrix(m, nullptr, nullptr, nullptr, &rows), nullptr);
  plot.SetColumns(0, 1);
  PlotRanges r = plot.CalcPlotRanges(kScaleIndependent, kOriginFree, kPointsAll, kPointsIncluded, 0, 0, 0, 0);
  // Without an x column the three shown points are numbered 1 to 3, and 0.4 is added at each end.
  EXPECT_FLOAT_EQ(r.xMin, 0.6f);
  EXPECT_FLOAT_EQ(r.xMax, 3.4f);
  EXPECT_FLOAT_EQ(r.yMin, -8);
  EXPECT_FLOAT_EQ(r.yMax, 3);
  r = plot.CalcPlotRanges(kScaleIndependent, kOriginFree, kPointsAll, kPointsAll, 0, 0, 0, 0);
  EXPECT_FLOAT_EQ(r.yMin, -8);  // every non-empty value of the column
  EXPECT_FLOAT_EQ(r.yMax, 3);
}

TEST_F(PlotFrameTest, ZoomSetsTheAxesAndTheBaseLimits) {
  Canvas canvas(300, 300);
  TestPlot plot;
  plot.SetColumns(1, 2);
  plot.SetPlotData(matrix({{1, 2}, {1, 2}}), nullptr);
  open(plot, canvas);
  plot.DrawZoom(canvas.dc, RPOINT{1, 2, 0}, RPOINT{3, 4, 0});
  EXPECT_FLOAT_EQ(plot.AxisX().GetMin(), 1);
  EXPECT_FLOAT_EQ(plot.AxisX().GetMax(), 3);
  EXPECT_FLOAT_EQ(plot.AxisY().GetMin(), 2);
  EXPECT_FLOAT_EQ(plot.AxisY().GetMax(), 4);
}

TEST_F(PlotFrameTest, DraggedZoomRedrawsAndBaseZoomRestores) {
  Canvas canvas(300, 300);
  TestPlot plot;
  plot.SetColumns(1, 2);
  plot.SetPlotData(matrix({{1, 2}, {1, 2}}), nullptr);
  plot.SetLimitsX(0, 6);
  plot.SetLimitsY(0, 6);
  open(plot, canvas);
  plot.InitZooms();
  const tagRECT p = plot.GetPlotRect();
  int midX = (p.left + p.right) / 2, midY = (p.top + p.bottom) / 2;
  // From the middle of the left edge to the middle of the top edge: the upper left quarter, x 0 to
  // about 3 and y about 3 to 6.
  ASSERT_TRUE(plot.BeginZoomDrag(tagPOINT{p.left, midY}));
  ASSERT_EQ(plot.EndZoomDrag(canvas.dc, tagPOINT{midX, p.top}), 1);
  EXPECT_NEAR(plot.AxisX().GetMin(), 0, 1e-5);
  // The plot area is right - left + 1 pixels wide for 6 units, so the drag takes its share of
  // that.
  EXPECT_NEAR(plot.AxisX().GetMax(), 6.0 * (midX - p.left) / (p.right - p.left + 1), 1e-5);
  EXPECT_NEAR(plot.AxisY().GetMax(), 6, 1e-5);
  EXPECT_LT(plot.AxisY().GetMin(), 3.1);
  EXPECT_GT(plot.AxisY().GetMin(), 2.9);
  plot.BaseZoom(canvas.dc);
  EXPECT_FLOAT_EQ(plot.AxisX().GetMax(), 6);
  EXPECT_FLOAT_EQ(plot.AxisY().GetMin(), 0);
  EXPECT_TRUE(plot.ZoomEmpty());
}

TEST_F(PlotFrameTest, TitleTakesTheTopStrip) {
  Canvas canvas(300, 300);
  TestPlot plot;
  LOGFONTA lf{};
  lf.lfHeight = 10;
  lf.lfWidth = 5;
  std::strcpy(lf.lfFaceName, kFixedTestFace);
  open(plot, canvas);
  int top = plot.GetPlotRect().top;
  EXPECT_EQ(top, 3);
  plot.SetTitle("Scores", 0xFFFFFF, 0, 0, 0);
  // A null colour leaves the white of SetTitle, which the scan below looks for.
  plot.TitleFont().Set(&lf, nullptr);
  // The helper open has already set the flags for a full-size plot, so the title bit is added to
  // them and the plot is laid out again.
  plot.SetFlags(plot.GetFlags() | ImPlot::kFlagTitle);
  ASSERT_TRUE(plot.Open(canvas.dc));
  EXPECT_EQ(plot.GetTitleHeight(canvas.dc), 15);
  EXPECT_EQ(plot.GetPlotRect().top, 15);
  EXPECT_EQ(plot.GetTitleRect().bottom, 15);
  bool inked = false;
  for (int x = 100; x < 200; ++x)
    for (int y = 3; y < 14; ++y) inked |= canvas.at(x, y) == 0xFFFFFFu;
  EXPECT_TRUE(inked);
}

TEST_F(PlotFrameTest, FrameDrawsTitleBorderAndPlotArea) {
  Canvas canvas(300, 300);
  TestPlot plot;
  plot.SetClientRectBrush(0x101010, BS_SOLID, 0);
  plot.SetDrawRectBrush(0x202020, BS_SOLID, 0);
  plot.SetBorderPen(0xFFFFFF, 0, PS_SOLID);
  open(plot, canvas);
  const tagRECT& p = plot.GetPlotRect();
  EXPECT_GT(p.left, 0);
  EXPECT_LT(p.bottom, 299);
  EXPECT_EQ(canvas.at(0, 0), 0xFFFFFFu);
  // Two pixels left of the plot area but inside the client area, so the client brush shows.
  EXPECT_EQ(canvas.at(p.left - 2, p.top + 5), 0x101010u);
  EXPECT_EQ(canvas.at((p.left + p.right) / 2, (p.top + p.bottom) / 2 + 3), 0x202020u);
  EXPECT_EQ(plot.GetBackColor(), 0x202020u);
}

}  // namespace
