/*
 * Drives a plot context through layout, scaling, zooming, selection and drawing, mostly with
 * simulated mouse events, and checks the resulting pixels, limits and bitmaps. The layout fixture
 * goes through the specifications and PrepareToDraw. The zoom and selection fixtures set the plot
 * rectangle and axis limits directly, so expected coordinates can be worked out by hand. Shared
 * data must be in place before a layout or a drag, and presses, moves and releases must come in
 * the order a user would produce them, because the context keeps the tool, the drag and the
 * near-edge flag between events.
 */
#include "ondrel/views/matrix_view_context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "ondrel/views/drag_info_pack.h"
#include "ondrel/views/tests/plot_context.h"
#include "platform/user/destroy_cursor.h"
#include "platform/user/input.h"
#include "testing/canvas.h"

namespace ondrel {
namespace {

using testing_support::bits;
using testing_support::cellFont;
using testing_support::PlotTest;

// Every font the fixed cell face, X over 1..101, the title "Title".
MatrixPlotSpecifications specs(HWND hwnd, const MvRect& client) {
  MatrixPlotSpecifications s;
  std::snprintf(s.title, sizeof s.title, "%s", "Title");
  s.clientRect = client;
  s.window = hwnd;
  s.settings.xLower = 1;
  s.settings.xUpper = 101;
  // One cell font for all five roles keeps text sizes predictable.
  s.settings.axisLabelFont = s.settings.tickLabelFont = s.settings.infoFont = s.settings.titleFont =
      s.settings.lineLabelFont = cellFont();
  return s;
}

// The widest Y tick label, from the axis's own ticks at 8 pixels a character.
int widestYTick(const PlotAxis& axis) {
  double first = 0, step = 0, low = 0, high = 0;
  LONG decimals = 0;
  axis.GetVerticalTicks(first, step, decimals);
  axis.GetLimits(low, high, false);
  int widest = 0;
  char text[PlotAxis::kTickLabelChars + 1];
  // The tolerance of a millionth of a step keeps the last tick when repeated addition lands
  // slightly above the limit.
  for (double v = first; v <= high + step * 1e-6; v += step) {
    if (v < low - step * 1e-6) continue;
    axis.FormatTickLabel(v, text);
    widest = std::max(widest, 8 * static_cast<int>(std::strlen(text)));
  }
  return widest;
}

// Shares two traces of three points with values from 0 to 10. A test then calls lay, which applies
// the specifications before preparing the draw; settings that must precede the layout, such as the
// display size, are made before lay.
class MatrixViewLayout : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    share({{0, 5, 10}, {2, 4, 6}});
  }
  void lay(const MvRect& client) {
    MatrixPlotSpecifications s = specs(hwnd, client);
    ctx.SetViewSpecs(&s);
    ctx.PrepareToDraw();
  }
};

TEST_F(MatrixViewLayout, SizeThreeLeavesRoomForTitleAndLabels) {
  lay(MvRect(0, 0, 400, 300));
  MvRect p = ctx.GetPlotRect();
  EXPECT_EQ(p.top, 22);
  EXPECT_EQ(p.bottom, 256);
  EXPECT_EQ(p.right, 398);
  int widest = widestYTick(*ctx.GetYAxis());
  EXPECT_GT(widest, 0);
  // The left edge depends on the label text, so it is computed from the axis's ticks, while the
  // other edges are fixed for this client size and font.
  EXPECT_EQ(p.left, 44 + widest);
  EXPECT_STREQ(ctx.GetYAxis()->GetLabel(), "Response");
}

TEST_F(MatrixViewLayout, ALowClientGivesAPlotOfZeroHeight) {
  // Forty pixels cannot hold the title and the labels, and the bottom edge stops at the top
  // instead of passing above it.
  lay(MvRect(0, 0, 400, 40));
  EXPECT_EQ(ctx.GetPlotRect().bottom, ctx.GetPlotRect().top);
}

TEST_F(MatrixViewLayout, SizeTwoIsTheClientAndTheSameSizeLeavesTheAxes) {
  ctx.SetDisplaySize(2);
  lay(MvRect(5, 6, 300, 200));
  EXPECT_EQ(ctx.GetPlotRect(), MvRect(5, 6, 300, 200));
  EXPECT_EQ(ctx.GetXAxis()->GetDisplaySize(), 2);
  // The axis is changed behind the context's back. If the repeated size were passed on, the axis
  // would return to 2.
  ctx.GetXAxis()->SetDisplaySize(3);
  ctx.SetDisplaySize(2);
  EXPECT_EQ(ctx.GetXAxis()->GetDisplaySize(), 3) << "the current size changes nothing";
}

TEST_F(MatrixViewLayout, TheFirstScaleIsTheZoomBaseAndAnUnchangedRedrawKeepsIt) {
  lay(MvRect(0, 0, 400, 300));
  double low = 0, high = 0;
  ctx.GetXAxis()->GetLimits(low, high, false);
  // The limits 1..101 are widened by 5 percent of their span at both ends: 1 - 5 = -4 and 101 + 5
  // = 106. The data 0..10 becomes -0.5..10.5 in the same way.
  EXPECT_DOUBLE_EQ(low, -4);
  EXPECT_DOUBLE_EQ(high, 106);
  ZoomStackTR* stack = ctx.ZoomStack_Ref();
  ASSERT_EQ(stack->Count(), 1u);
  double a[3], b[3];
  stack->GetBase(a, b);
  EXPECT_DOUBLE_EQ(a[0], -4);
  EXPECT_DOUBLE_EQ(b[0], 106);
  EXPECT_DOUBLE_EQ(a[1], -0.5);
  EXPECT_DOUBLE_EQ(b[1], 10.5);
  EXPECT_EQ(a[2], 0);
  EXPECT_EQ(b[2], 0);

  ctx.GetXAxis()->SetLimits(0, 5, 0);  // what a rescale would undo
  ctx.PrepareToDraw();
  ctx.GetXAxis()->GetLimits(low, high, false);
  EXPECT_EQ(high, 5) << "no rescale without a change";
  // Invalidating brings the rescale back, but the stack already has its base, so no second one is
  // pushed.
  ctx.InvalidateAxes();
  ctx.PrepareToDraw();
  ctx.GetXAxis()->GetLimits(low, high, false);
  EXPECT_DOUBLE_EQ(high, 106);
  EXPECT_EQ(stack->Count(), 1u) << "the base is never stacked twice";
}

TEST(MatrixViewRoles, DefaultsAndRoleSixFollowsRoleFour) {
  MatrixViewContext ctx;
  const struct {
    PlotComponent role;
    COLORREF colour;
  } table[] = {{PC_COLOR8, 0xFFFF},           {PC_TITLE, 0xFFFFFF},   {PC_AXIS_LABEL, 0xFFFFFF},
               {PC_SELECTED_RANGE, 128},      {PC_SELECTED_TOO, 128}, {PC_EXCLUDED_RANGE, 0xC0C0C0},
               {PC_COLOR7, 0xFF00},           {PC_FONT9, 0xFFFFFF}};
  for (const auto& row : table) EXPECT_EQ(ctx.GetColor(row.role, 0), row.colour) << row.role;
  // PC_SELECTED_TOO reads the colour of PC_SELECTED_RANGE. Setting the former is ignored, so both
  // keep 0x123456.
  ctx.SetColor(PC_SELECTED_RANGE, 0x123456, 0);
  EXPECT_EQ(ctx.GetColor(PC_SELECTED_TOO, 0), 0x123456u);
  ctx.SetColor(PC_SELECTED_TOO, 0x654321, 0);
  EXPECT_EQ(ctx.GetColor(PC_SELECTED_TOO, 0), 0x123456u);
  EXPECT_EQ(ctx.GetColor(PC_SELECTED_RANGE, 0), 0x123456u);
  EXPECT_EQ(ctx.GetPen(PC_AXIS_LABEL, 0), nullptr);
  EXPECT_EQ(ctx.GetCurrentTool(), VT_SELECT);
  EXPECT_EQ(ctx.GetDisplaySize(), 3);
  EXPECT_EQ(ctx.GetStrobeDelay(), 5u);
  EXPECT_TRUE(ctx.ShouldDrawTitle());
  // The view-context roles go through to the base.
  ctx.SetColor(VS_COLOR6, 0x111111, 0);
  EXPECT_EQ(ctx.GetColor(VS_COLOR6, 0), 0x111111u);
}

TEST(MatrixViewCursors, DestroyingTheContextLeavesTheSharedArrow) {
  HCURSOR arrow = LoadCursor(0, IDC_ARROW);
  {
    MatrixViewContext ctx;
    ToolCursors c;
    // One handle sits in three slots, so a context that destroyed its cursors would destroy the
    // arrow more than once.
    c.arrow = c.select = c.zoom = arrow;
    c.range = LoadCursor(0, IDC_SIZEWE);
    ctx.SetToolCursors(c);
  }
  // The result serves as a probe: success means that the handle outlived the context.
  EXPECT_TRUE(DestroyCursor(arrow)) << "still a live cursor";
  EXPECT_EQ(LoadCursor(0, IDC_ARROW), arrow);
  EXPECT_TRUE(DestroyCursor(LoadCursor(0, IDC_SIZEWE)));
}

TEST_F(MatrixViewLayout, ViewSpecificationsDressTheAxesAndRoles) {
  record->AxisLabelXBaseLineP_Set("Wavelength");
  // Label type 2 adds the word "Index" after the base label, as the check below the loop shows.
  record->AxisLabelTypeLinePSet(2);
  for (int16_t grid : {int16_t(-1), int16_t(0)}) {
    MatrixPlotSpecifications s = specs(hwnd, MvRect(0, 0, 400, 300));
    s.settings.gridFlag = grid;
    s.settings.xLabelCount = 7;
    s.settings.redrawDelay = 40;
    s.settings.selectedRangeColor = 0x11;
    s.settings.excludedRangeColor = 0x22;
    s.settings.role7Color = 0x33;
    s.settings.interiorColor = 0x44;
    s.settings.titleColor = 0x55;
    s.settings.axisLabelColor = 0x66;
    s.settings.backgroundColor = 0x77;
    s.settings.gridColor = 0x88;
    // Preparing first gives the axis a scale, so the unscaled state checked below comes from the
    // new specifications.
    ctx.PrepareToDraw();
    ctx.SetViewSpecs(&s);
    EXPECT_FALSE(ctx.GetXAxis()->IsScaled()) << "new specifications ask for a new scale";
    // The grid accounts for 4096 in the flags of both axes: 7680 - 3584 and 5632 - 1536.
    EXPECT_EQ(ctx.GetXAxis()->GetFlags(), grid == -1 ? 7680u : 3584u);
    EXPECT_EQ(ctx.GetYAxis()->GetFlags(), grid == -1 ? 5632u : 1536u);
  }
  EXPECT_STREQ(ctx.GetXAxis()->GetLabel(), "Wavelength Index");
  EXPECT_EQ(ctx.GetXAxis()->GetLabelCount(), 7u);
  EXPECT_EQ(ctx.GetXAxis()->GetGridColour(), 0x88u);
  EXPECT_EQ(ctx.GetYAxis()->GetAxisColour(), 0x66u);
  EXPECT_EQ(ctx.GetStrobeDelay(), 40u);
  EXPECT_STREQ(ctx.GetPlotTitle(), "Title");
  const struct {
    PlotComponent role;
    COLORREF colour;
  } table[] = {{PC_SELECTED_RANGE, 0x11}, {PC_SELECTED_TOO, 0x11}, {PC_EXCLUDED_RANGE, 0x22},
               {PC_COLOR7, 0x33},         {PC_INTERIOR, 0x44},     {PC_TITLE, 0x55},
               {PC_AXIS_LABEL, 0x66}};
  for (const auto& row : table) EXPECT_EQ(ctx.GetColor(row.role, 0), row.colour) << row.role;
  // The background belongs to the base view's roles, so it is read with a VS_ constant.
  EXPECT_EQ(ctx.GetColor(VS_BACKGROUND, 0), 0x77u);
  EXPECT_EQ(ctx.GetFontHeight(PC_TITLE, 0), 16);
  MvPen* pen = ctx.GetPen(PC_PEN2, 0);
  ASSERT_NE(pen, nullptr);
  // GetPen hands out a new pen here, which the caller deletes.
  delete pen;
  EXPECT_EQ(ctx.GetClientRect(), MvRect(0, 0, 400, 300));
  EXPECT_EQ(ctx.GetWindowHandle(), hwnd);
}

TEST_F(MatrixViewLayout, DataLimitsFollowTheZoomOnceThereIsOne) {
  // With an empty stack the limits come from the data, 0 to 10.
  EXPECT_EQ(ctx.GetDataMin(), 0);
  EXPECT_EQ(ctx.GetDataMax(), 10);
  ctx.ZoomStack_Ref()->PushState(0, -1, 0, 100, 30, 0);
  ctx.ZoomStack_Ref()->PushState(2, 3, 0, 4, 5, 0);
  // The Y part of the top entry now decides, giving 3 and 5 and not the -1 and 30 of the entry
  // below it.
  EXPECT_EQ(ctx.GetDataMin(), 3);
  EXPECT_EQ(ctx.GetDataMax(), 5);
  ctx.InvalidateZooms();
  EXPECT_EQ(ctx.ZoomStack_Ref()->Count(), 1u);
}

TEST_F(MatrixViewLayout, CurveColoursAndPensFollowTheSequence) {
  ColorBuffer* colours = new ColorBuffer(0, 0, 4, 0);
  colours->Add(0x0000FF);
  colours->Add(0x00FF00);
  ctx.SetColorSequence(colours);
  auto* assignments = new CUIntArray;
  // Element 0 is the number of curves. Curve 1 then takes colour 1 of the sequence and curve 2
  // colour 0.
  assignments->SetAtGrow(0, 2);
  assignments->SetAtGrow(1, 1);
  assignments->SetAtGrow(2, 0);
  ctx.AssignColors(assignments);
  EXPECT_EQ(ctx.GetCurveColor(1), 0x00FF00u);
  EXPECT_EQ(ctx.GetCurveColor(2), 0x0000FFu);
  MvPen** pens = ctx.GetPenColorSequence(2);
  ASSERT_NE(pens[0], nullptr);
  ASSERT_NE(pens[1], nullptr);
  // A null pointer ends the array.
  EXPECT_EQ(pens[2], nullptr);
  LOGPEN lp{};
  pens[1]->GetLogPen(&lp);
  // Pens follow the colour sequence, not the curves: pens[1] has the second colour, although curve
  // 2 uses the first.
  EXPECT_EQ(lp.lopnColor, 0x00FF00u);
  EXPECT_EQ(lp.lopnWidth.x, 2);
  MatrixViewContext::FreePenColorSequence(pens);
}

TEST(MatrixViewWindowless, ALayoutBeforeAnyWindowIsHarmless) {
  MatrixViewContext ctx;
  ctx.SetClientRect(MvRect(0, 0, 200, 100));
  ViewDataTR* record = new ViewDataTR;
  // The tag is the test's own hold on the record and is given back at the end.
  ULONG tag = record->Tag();
  ctx.GetViewData()->ViewInfoShare(record);
  ctx.PrepareToDraw();
  EXPECT_EQ(ctx.GetMaxNumPlotVertices(), 0u);
  // Curves count from 1, so 0 means that none was found.
  EXPECT_EQ(ctx.FindNearestCurve(MvPoint(50, 50)), 0u);
  record->UnTag(tag);
}

// Fixes a plot of 400 by 300 pixels over X 0..100 and Y 0..30, so an X unit is 4 pixels and a Y
// unit 10, with Y growing upwards. The base zoom is pushed by hand because PrepareToDraw is not
// called in this setup.
class MatrixViewZoom : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    share({{1, 2, 3}});
    ctx.SetPlotRect(MvRect(50, 20, 450, 320));
    ctx.GetXAxis()->SetLimits(0, 100, 0);
    ctx.GetYAxis()->SetLimits(0, 30, 0);
    stack = ctx.ZoomStack_Ref();
    stack->PushState(0, 0, 0, 100, 30, 0);
    ctx.Execute(MatrixViewContext::kCmdZoom);
  }
  void TearDown() override {
    // The simulated key state outlives a test, so a key left down would turn drags in later tests
    // into pans.
    for (int key : {VK_LEFT, VK_RIGHT, VK_UP, VK_DOWN}) platform::SetKeyDown(key, false);
    PlotTest::TearDown();
  }
  void expectTop(double x0, double y0, double x1, double y1) {
    double a[3], b[3];
    ASSERT_EQ(ctx.GetZoom(a, b), 1);
    EXPECT_DOUBLE_EQ(a[0], x0);
    EXPECT_DOUBLE_EQ(a[1], y0);
    EXPECT_DOUBLE_EQ(b[0], x1);
    EXPECT_DOUBLE_EQ(b[1], y1);
    EXPECT_EQ(a[2], 0);
  }
  ZoomStackTR* stack = nullptr;
};

TEST_F(MatrixViewZoom, ADragZoomsToItsRectangle) {
  double a[3], b[3];
  // The base alone does not count as a zoom.
  EXPECT_EQ(ctx.GetZoom(a, b), -1);
  drag(MvPoint(150, 95), MvPoint(250, 170));
  EXPECT_EQ(stack->Count(), 2u);
  // X runs from (150 - 50) / 4 = 25 to (250 - 50) / 4 = 50. Y runs from 30 - (170 - 20) / 10 = 15
  // to 30 - (95 - 20) / 10 = 22.5.
  expectTop(25, 15, 50, 22.5);
  double low, high;
  ctx.GetXAxis()->GetLimits(low, high, false);
  EXPECT_DOUBLE_EQ(low, 25);
  EXPECT_FALSE(ctx.GetXAxis()->IsScaled());
}

TEST_F(MatrixViewZoom, ModifiersAndTinyDrags) {
  drag(MvPoint(150, 95), MvPoint(152, 97));
  EXPECT_EQ(stack->Count(), 1u) << "2 x 2 pixels push nothing";
  drag(MvPoint(150, 95), MvPoint(250, 170), MK_SHIFT);
  EXPECT_EQ(stack->Count(), 1u) << "shift does nothing";
  drag(MvPoint(240, 160), MvPoint(250, 170), MK_CONTROL);
  EXPECT_EQ(stack->Count(), 2u);
  // Control ignores where the drag was and halves the current limits about their centre (50, 15):
  // X 25..75 and Y 7.5..22.5.
  expectTop(25, 7.5, 75, 22.5);
}

TEST_F(MatrixViewZoom, AnArrowHeldPansWithinTheBase) {
  drag(MvPoint(150, 95), MvPoint(250, 170));  // x 25..50
  platform::SetKeyDown(VK_LEFT, true);
  drag(MvPoint(100, 100), MvPoint(300, 200));
  // A pan moves by half the visible width, here 12.5 of 25, and keeps the size. The dragged
  // rectangle itself plays no part.
  expectTop(12.5, 15, 37.5, 22.5);
  drag(MvPoint(100, 100), MvPoint(300, 200));
  expectTop(0, 15, 25, 22.5);
  drag(MvPoint(100, 100), MvPoint(300, 200));
  // The four entries are the base, the zoom and two pans.
  EXPECT_EQ(stack->Count(), 4u) << "at the base's left edge nothing is pushed";
  platform::SetKeyDown(VK_LEFT, false);

  // This window already touches the right edge of the base at 100.
  double a[3] = {50, 0, 0}, b[3] = {100, 30, 0};
  ctx.PushZoom(a, b);
  ULONG count = stack->Count();
  platform::SetKeyDown(VK_RIGHT, true);
  drag(MvPoint(100, 100), MvPoint(300, 200));
  EXPECT_EQ(stack->Count(), count) << "at the base's right edge nothing is pushed";
}

TEST_F(MatrixViewZoom, RightClickPopsOneAndDoubleClickPopsToTheBase) {
  ctx.ZoomStack_Ref()->PushState(1, 1, 0, 9, 9, 0);
  ctx.ZoomStack_Ref()->PushState(2, 2, 0, 8, 8, 0);
  // Message 516 is a right button press and 515 a left double click. From three entries the first
  // leaves two and the second goes straight to the base.
  press(MvPoint(100, 100), 516);
  EXPECT_EQ(stack->Count(), 2u);
  press(MvPoint(100, 100), 515);
  EXPECT_EQ(stack->Count(), 1u);
  press(MvPoint(100, 100), 516);
  press(MvPoint(100, 100), 515);
  EXPECT_EQ(stack->Count(), 1u) << "the base stays";
}

TEST_F(MatrixViewZoom, PressesOnTheEdgesAndDuringADrag) {
  const struct {
    MvPoint at;
    bool drags;
  } table[] = {{MvPoint(50, 100), true}, {MvPoint(100, 20), true}, {MvPoint(450, 100), false},
               {MvPoint(100, 320), false}, {MvPoint(49, 100), false}};
  for (const auto& row : table) {
    press(row.at);
    EXPECT_EQ(ctx.GetActiveDrag() != nullptr, row.drags) << row.at.x << "," << row.at.y;
    press(row.at, 514);
  }
  // The releases in the loop may have counted as selections, so the counter starts again.
  ctx.selects = 0;
  press(MvPoint(100, 100));
  // A second press without a release drops the running drag and starts another, which the later
  // release completes.
  press(MvPoint(200, 200));
  EXPECT_EQ(ctx.selects, 0) << "the first drag is aborted, not selected";
  press(MvPoint(300, 250), 514);
  EXPECT_EQ(ctx.selects, 1);
}

TEST(MatrixViewCommands, IsEnabledByToolAndCommand) {
  MatrixViewContext ctx;
  const UINT tools[] = {32780, 32773, 32772, 32781, 32795};
  for (UINT current : tools) {
    ctx.Execute(current);
    // The command of the current tool is disabled while the other four stay enabled.
    for (UINT command : tools) EXPECT_EQ(ctx.IsEnabled(command), command != current) << current << " " << command;
  }
  EXPECT_FALSE(ctx.IsEnabled(32779));
  ctx.SetSelectionBitmap(ctx.GetOtherSelectionStr(), nullptr);
  EXPECT_FALSE(ctx.IsEnabled(32779)) << "a null bitmap stores none";
  // No bit is set, yet the command becomes enabled: a stored bitmap is enough. With no record
  // shared, the axis types fall back to LN_OWN, and the view's own selection name is accepted.
  DataBitmap none(2, false, 1);
  EXPECT_TRUE(ctx.SetSelectionBitmap(ctx.GetOtherSelectionStr(), &none));
  EXPECT_TRUE(ctx.IsEnabled(32779));
  EXPECT_TRUE(ctx.IsEnabled(32782));
  for (UINT id = 32774; id <= 32778; ++id) EXPECT_FALSE(ctx.IsEnabled(id)) << id;
  for (UINT id = 32783; id <= 32794; ++id) EXPECT_FALSE(ctx.IsEnabled(id)) << id;
  for (UINT id : {0u, 1u, 32771u, 32796u}) EXPECT_FALSE(ctx.IsEnabled(id)) << id;
  ctx.Execute(32782);
  // Asking also clears the request, so one command gives one strobe.
  EXPECT_TRUE(ctx.StrobePlot());
  EXPECT_FALSE(ctx.StrobePlot()) << "one shot";
}

// Positions 1..9 at x pixels 20..100 (10 apart); y value v at pixel 110 - v.
class MatrixViewSelection : public PlotTest {
 protected:
  void SetUp() override {
    PlotTest::SetUp();
    const std::vector<float> flat50(9, 50), flat51(9, 51);
    // Position 4 lies at pixel (50, 100) and position 5 at (60, 20), a climb steep enough to cross
    // a rectangle between two vertices.
    std::vector<float> steep{0, 0, 0, 10, 90, 0, 0, 0, 0};
    share({flat50, flat51, steep}, {1, 1, 1});
  }
  void placeIt() { place(MvRect(10, 10, 110, 110), 0, 10, 0, 100); }
};

TEST_F(MatrixViewSelection, AClickSelectsTheFirstShownCurveWithinThreePixels) {
  placeIt();
  EXPECT_EQ(ctx.GetVertexPoint(1, 3), MvPoint(40, 60));
  // Curve 1 runs at pixel 60 and curve 2 at 59. Both are within three pixels of 61, and the lower
  // number wins.
  drag(MvPoint(45, 61), MvPoint(45, 61));
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{1}));
  drag(MvPoint(45, 80), MvPoint(45, 80));
  EXPECT_EQ(bits(ctx.GetCurveSelections()), std::vector<ULONG>{}) << "a click on nothing clears a selection";
}

TEST_F(MatrixViewSelection, AClickOnNothingWithNothingSelectedIsIgnored) {
  placeIt();
  drag(MvPoint(45, 80), MvPoint(45, 80));
  EXPECT_TRUE(ctx.ignored);
  // No bitmap is created for a click that changes nothing, unlike the emptied one left after
  // clearing a selection.
  EXPECT_EQ(ctx.GetCurveSelections(), nullptr);
}

TEST_F(MatrixViewSelection, AHiddenTraceGivesWayToTheNextCurve) {
  // A 0 in the row map hides the first trace, so the same click as above reaches curve 2.
  record->TracesMapRowLineP_Share(map({0, 1, 1}));
  placeIt();
  drag(MvPoint(45, 61), MvPoint(45, 61));
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{2}));
}

TEST_F(MatrixViewSelection, ARectangleThatTheSegmentCrossesSelectsTheCurve) {
  placeIt();
  // Curve 3 climbs from (50, 100) to (60, 20); no vertex lies in the rectangle.
  drag(MvPoint(52, 70), MvPoint(56, 85));
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{3}));
}

TEST_F(MatrixViewSelection, ShiftMergesControlTogglesAPlainDragReplaces) {
  placeIt();
  drag(MvPoint(15, 55), MvPoint(45, 65));  // curves 1 and 2
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{1, 2}));
  // Shift adds curve 3 to the two already selected. The Control drag then takes 1 and 2 out again,
  // and the plain drag starts afresh.
  drag(MvPoint(52, 70), MvPoint(56, 85), MK_SHIFT);
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{1, 2, 3}));
  drag(MvPoint(15, 58), MvPoint(45, 62), MK_CONTROL);
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{3}));
  drag(MvPoint(15, 58), MvPoint(45, 62));
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{1, 2}));
}

TEST_F(MatrixViewSelection, DraggingARangeEdgeRemovesOrAddsTheSweptPositions) {
  placeIt();
  ctx.Execute(MatrixViewContext::kCmdRange);
  drag(MvPoint(45, 30), MvPoint(75, 30));  // pixels 50, 60, 70
  EXPECT_EQ(bits(ctx.GetRangeSelections()), (std::vector<ULONG>{4, 5, 6}));
  // Half a step outside the run's first and last positions.
  int left = 0, right = 0;
  ctx.FindNearestRangeEdges(74, left, right);
  // Pixel 45 stands for position 3.5 and 75 for 6.5, around the run 4..6.
  EXPECT_EQ(left, 45);
  EXPECT_EQ(right, 75);

  MvEvent near(512, 0, MvPoint(46, 30));
  // The move must come first, because it sets the near-edge flag that makes the next drag adjust
  // the range instead of selecting a new one.
  ctx.Process(near);
  ASSERT_TRUE(ctx.IsNearRangeEdge());
  drag(MvPoint(46, 30), MvPoint(66, 30));
  // The drag from 46 to 66 passes pixels 50 and 60, which are positions 4 and 5.
  EXPECT_EQ(bits(ctx.GetRangeSelections()), (std::vector<ULONG>{6})) << "4 and 5 swept off";

  // With 6 alone left, the left edge lies at 65. Dragging outwards from 64 to 25 passes pixels 60
  // down to 30, so 2 to 5 join.
  ctx.Process(near = MvEvent(512, 0, MvPoint(64, 30)));
  ASSERT_TRUE(ctx.IsNearRangeEdge());
  drag(MvPoint(64, 30), MvPoint(25, 30));
  EXPECT_EQ(bits(ctx.GetRangeSelections()), (std::vector<ULONG>{2, 3, 4, 5, 6})) << "2..5 swept on";
  MvEvent far(512, 0, MvPoint(90, 30));
  ctx.Process(far);
  EXPECT_FALSE(ctx.IsNearRangeEdge());
}

TEST_F(MatrixViewSelection, BlankingAppliesToPositionsByTheRangeSelection) {
  DataBitmap b(9, false, 1);
  b.SetBit(4, true);
  ctx.SetSelectionBitmap("Sample", &b);
  // The rows are the blanking states in order: everything shown, selected positions shown,
  // unselected positions shown. Position 4 is the selected one.
  const bool shown[3][2] = {{true, true}, {false, true}, {true, false}};  // positions 3 and 4
  for (int state = 0; state < 3; ++state) {
    EXPECT_EQ(ctx.IsPointVisible(3), shown[state][0]) << state;
    EXPECT_EQ(ctx.IsPointVisible(4), shown[state][1]) << state;
    ctx.AdvanceBlankingState();
  }
}

TEST_F(MatrixViewSelection, ToolsShowTheirCursorsAndARangeEdgeTheRangeLimitOne) {
  placeIt();
  ToolCursors c;
  c.arrow = LoadCursor(0, IDC_ARROW);
  c.select = LoadCursor(0, IDC_CROSS);
  c.zoom = LoadCursor(0, IDC_SIZEALL);
  c.range = LoadCursor(0, IDC_IBEAM);
  c.rangeLimit = LoadCursor(0, IDC_SIZEWE);
  ctx.SetToolCursors(c);
  MvEvent move(512, 0, MvPoint(30, 30));
  ctx.Execute(MatrixViewContext::kCmdZoom);
  EXPECT_EQ(ctx.GetToolCursor(), c.zoom);
  // The tool's cursor is known as soon as the tool changes, but a mouse move is what puts it on
  // screen.
  ctx.Process(move);
  EXPECT_EQ(GetCursor(), c.zoom);
  DataBitmap b(9, false, 1);
  // Position 4 alone gives range edges at pixels 45 and 55, so 46 is near an edge and 80 is not.
  b.SetBit(4, true);
  ctx.SetSelectionBitmap("Sample", &b);
  ctx.Execute(MatrixViewContext::kCmdRange);
  ctx.Process(move = MvEvent(512, 0, MvPoint(46, 30)));
  EXPECT_EQ(GetCursor(), c.rangeLimit);
  ctx.Process(move = MvEvent(512, 0, MvPoint(80, 30)));
  EXPECT_EQ(GetCursor(), c.range);
}

TEST_F(MatrixViewSelection, OptionPlotInformationIsWrittenAtTheVertex) {
  placeIt();
  MatrixPlotSpecifications s = specs(hwnd, MvRect(0, 0, 200, 200));
  ctx.UpdateViewSpecs(&s);
  ColorBuffer* colours = new ColorBuffer(0, 0, 4, 0);
  colours->Add(0x0000FF);
  ctx.SetColorSequence(colours);
  auto* assignments = new CUIntArray;
  // Curve 1 takes the first colour of the sequence, which the inked pixels must show.
  assignments->SetAtGrow(1, 0);
  ctx.AssignColors(assignments);
  testkit::Canvas canvas(200, 200, 0xFFFFFF);
  MvDC dc(reinterpret_cast<HANDLE>(canvas.hdc()), true, DC_DEFAULT);
  ctx.ShowInfoInOptionPlot(dc, 1, 3);  // the vertex (40, 60); no label, then "# 1" a line lower
  std::set<std::pair<int, int>> inked = canvas.inked(0xFFFFFF);
  ASSERT_FALSE(inked.empty());
  for (const auto& p : inked) {
    EXPECT_GE(p.first, 40);
    EXPECT_LT(p.first, 40 + 3 * 8);
    EXPECT_GE(p.second, 60 + 16) << "the first line is empty";
    EXPECT_LT(p.second, 60 + 32);
    EXPECT_EQ(canvas.at(p.first, p.second), 0x0000FFu);
  }
}

TEST_F(MatrixViewSelection, SelectionNamesAreExact) {
  DataBitmap b(3, false, 1);
  b.SetBit(2, true);
  EXPECT_TRUE(ctx.SetSelectionBitmap("Variable", &b));
  EXPECT_EQ(bits(ctx.GetCurveSelections()), (std::vector<ULONG>{2}));
  // The caller's bitmap lives on the stack, so the context must not keep its address.
  EXPECT_NE(ctx.GetCurveSelections(), &b) << "a copy is kept";
  EXPECT_TRUE(ctx.SetSelectionBitmap("Sample", &b));
  EXPECT_EQ(bits(ctx.GetRangeSelections()), (std::vector<ULONG>{2}));
  // Names must match in case and in full; a longer or unknown one is refused.
  for (const char* name : {"variable", "Samples", "Other", "", "Other:99999"})
    EXPECT_FALSE(ctx.SetSelectionBitmap(name, &b)) << name;
  EXPECT_FALSE(ctx.SetSelectionBitmap(ctx.GetOtherSelectionStr(), &b)) << "no axis shows the view's own names";
  EXPECT_STREQ(ctx.GetSelectID(1), "Sample");
  EXPECT_STREQ(ctx.GetSelectID(2), "Variable");
  EXPECT_EQ(ctx.GetSelectID(3), nullptr);
}

TEST_F(MatrixViewSelection, BlankingHidesUnselectedCurvesFromClicksAndTheInfoBox) {
  placeIt();
  DataBitmap b(3, false, 1);
  b.SetBit(3, true);
  ctx.SetSelectionBitmap("Variable", &b);
  ctx.AdvanceBlankingState();
  EXPECT_FALSE(ctx.IsCurveVisible(1));
  EXPECT_TRUE(ctx.IsCurveVisible(3));
  // The point is one pixel from curve 1, so the refusal comes from blanking and not from distance.
  EXPECT_FALSE(ctx.IsCurveUnderPoint(1, MvPoint(45, 61)));
  EXPECT_EQ(ctx.FindNearestCurve(MvPoint(45, 60)), 0u);
  drag(MvPoint(45, 61), MvPoint(45, 61));
  EXPECT_EQ(bits(ctx.GetCurveSelections()), std::vector<ULONG>{}) << "a hidden curve is not selected";
  ctx.AdvanceBlankingState();
  ctx.AdvanceBlankingState();  // back to all shown
  EXPECT_EQ(ctx.FindNearestCurve(MvPoint(45, 60)), 1u);
  // At 58, curve 2 is one pixel away and curve 1 two.
  EXPECT_EQ(ctx.FindNearestCurve(MvPoint(45, 58)), 2u);
}

TEST_F(MatrixViewSelection, TheInfoBoxStaysInsideThePlot) {
  placeIt();
  MatrixPlotSpecifications s = specs(hwnd, MvRect(0, 0, 200, 200));
  ctx.UpdateViewSpecs(&s);
  MvDC dc(reinterpret_cast<HANDLE>(hwnd), false, DC_DEFAULT);
  _DragStructTag pack(&dc, MvPoint(40, 60));
  ctx.FillInfoDragPack(&pack);
  ASSERT_TRUE(pack.show);
  EXPECT_STREQ(pack.lines->Ref(1), "# 1");
  // 3 characters wide, one line 16 high: from half a line right and below the point.
  EXPECT_EQ(pack.box, MvRect(48, 68, 72, 100));
  // Near curve 3's last vertex (100, 110): the box would reach (132, 148).
  _DragStructTag corner(&dc, MvPoint(100, 108));
  ctx.FillInfoDragPack(&corner);
  EXPECT_STREQ(corner.lines->Ref(1), "# 3");
  // The box keeps its 24 by 32 size and is pushed back until it ends at the plot's corner (110,
  // 110).
  EXPECT_EQ(corner.box, MvRect(86, 78, 110, 110));
  _DragStructTag nothing(&dc, MvPoint(25, 85));
  ctx.FillInfoDragPack(&nothing);
  // Away from the curves the box still shows, with an empty label.
  EXPECT_TRUE(nothing.show);
  EXPECT_STREQ(nothing.lines->Ref(1), "");
}

TEST_F(MatrixViewSelection, TheVertexMapLeavesUnmappedPositionsEmpty) {
  // Position 2 maps to 0, meaning no data vertex. It keeps its place in the map, so the size stays
  // 9 and later positions do not shift.
  record->TracesMapColLineP_Share(map({1, 0, 3, 4, 5, 6, 7, 8, 9}));
  placeIt();
  ASSERT_EQ(ctx.GetMaxNumPlotVertices(), 9u);
  EXPECT_EQ(ctx.GetVertexMap()->Get(2), 0);
  EXPECT_EQ(ctx.GetVertexPoint(1, 2).y, MatrixViewContext::kMissingPixel);
  EXPECT_EQ(ctx.GetVertexPoint(1, 3), MvPoint(40, 60));
}

TEST_F(MatrixViewSelection, ReferenceLinesMeetThePlottedArea) {
  placeIt();
  MvPoint a, b;
  // Through the corner (10, 100) falling at 45 degrees: it touches only there.
  RefLine* corner = ctx.AddRefLine(10, 100, -45);
  ASSERT_TRUE(ctx.ComputeRefLine(corner, a, b));
  // The line meets the top and right sides at their common corner, so two intercepts are found but
  // just one distinct point.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a, MvPoint(110, 10));
  RefLine* across = ctx.AddRefLine(0, 50, 0);
  ASSERT_TRUE(ctx.ComputeRefLine(across, a, b));
  EXPECT_EQ(a.y, 60);
  EXPECT_EQ(b.y, 60);
  // Which end comes first depends on the order the sides are tried in, so the test asks only that
  // they differ.
  EXPECT_NE(a.x, b.x);
  RefLine* outside = ctx.AddRefLine(0, 150, 0);
  EXPECT_FALSE(ctx.ComputeRefLine(outside, a, b));
  ULONG first = 0, last = 0;
  // The X limits 0..10 reach past both ends of the nine vertices, so the range is cut to 1..9.
  ctx.GetPlottedDataVertexRange(first, last);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(last, 9u);
}

}  // namespace
}  // namespace ondrel
