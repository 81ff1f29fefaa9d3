/*
 * Runs ScatterGram against small data sets and checks its axis limits, pixels, stored selections,
 * labels and metafile records. The fixture puts a private selection store into the global library
 * state, builds the graph on it, and hands data over as Matrix, then MappedMatrix, then graph.
 * Drawing or DefineLimits has to come before a value is turned into a pixel, because the axes get
 * their limits there. The pixel tests draw the graph twice, once complete and once without points
 * or labels, add the left-out part by hand to the second canvas and expect no differing pixel.
 */
#include "qem/views/scatter_gram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "grafon/plot/info_rect.h"
#include "grafon/plot/ref_line.h"
#include "grafon/printing/mv_printer.h"
#include "platform/gdi/metafile.h"
#include "qem/library/library_state.h"
#include "qem/views/view_info.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_set_manager.h"
#include "velmar/data/mv_names.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/text_string.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using Canvas = testkit::MvCanvas;

// A scatter over a 300 x 300 canvas with its own selection store; columns are given as lists.
class ScatterGramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kept_ = qemLibraryState().selections;
    selections_ = new SelectionSetManager;
    selections_->AddRef();
    // The store is global state, so it is swapped before the graph is built; selections published
    // by a test then land in this store and not in the one kept aside.
    qemLibraryState().selections = selections_;
    view = new ViewInfo(2);
    view->AddRef();
    graph = new ScatterGram(tagRECT{0, 0, 299, 299}, 0, nullptr, view);
  }
  // Undoes SetUp in reverse: the graph goes first, while the data, view and store it was given
  // still exist. The old store is back in the global state before the private one is released, so
  // the global pointer does not dangle.
  void TearDown() override {
    delete graph;
    if (data) data->Release();
    for (Matrix* m : held_) m->Release();
    view->Release();
    qemLibraryState().selections = kept_;
    selections_->Release();
  }
  // Columns and rows count from 1, so {{5}, {7}} becomes Set(1, 1, 5) and Set(2, 1, 7). The first
  // column fixes the number of rows; at least one column is needed, and the others must have the
  // same length or values fall outside the matrix or stay unset.
  void load(std::initializer_list<std::initializer_list<float>> columns, ULONG x = 1, ULONG y = 2) {
    ULONG rows = static_cast<ULONG>(columns.begin()->size());
    auto* m = new Matrix(static_cast<ULONG>(columns.size()), rows);
    m->AddRef();
    // The fixture's own reference to the matrix, dropped in TearDown after the mapped matrix has
    // been released.
    held_.push_back(m);
    ULONG c = 1;
    for (auto& column : columns) {
      ULONG r = 1;
      for (float v : column) m->Set(c, r++, v);
      ++c;
    }
    // A local whose address is passed on; it is gone when load returns, so the constructor below
    // must be done with it by then.
    DataBitmap included(rows, false, 1);
    data = new MappedMatrix(m, nullptr, nullptr, nullptr, &included);
    data->AddRef();
    graph->SetXColumn(x);
    graph->SetYColumn(y);
    graph->SetScatterData(data);
  }
  // The pixel of a value from the axis limits and the pixel span of the axis read back.
  static int expectedPixel(PlotAxis& a, float v) {
    int p0 = a.ScaleCoordNoLimit(a.GetMin()), p1 = a.ScaleCoordNoLimit(a.GetMax());
    // Only the two ends are read from the axis, and the value is interpolated between them, which
    // gives a check on ScaleCoord for the points inside. A vertical axis works too, as p1 - p0 is
    // then negative: limits 0 and 10 at pixels 250 and 50 put 2.5 at 250 + lround(0.25 * -200) =
    // 200. The limits must differ.
    return p0 + static_cast<int>(std::lround((v - a.GetMin()) / (a.GetMax() - a.GetMin()) * (p1 - p0)));
  }
  // Called before positions are computed, since the axes are defined by the drawing. A failed
  // ASSERT leaves only this helper; the calling test runs on.
  void drawn() {
    graph->DrawPlot(canvas.dc);
    ASSERT_TRUE(graph->IsOpened());
  }
  // A box in pixels about a value: pixel (100, 200) with pad 3 gives {97, 197, 103, 203}. With pad
  // 0 it shrinks to a single point, which the tests use as a click.
  tagRECT around(float x, float y, int pad = 3) {
    int px = graph->AxisX().ScaleCoord(x), py = graph->AxisY().ScaleCoord(y);
    return tagRECT{px - pad, py - pad, px + pad, py + pad};
  }
  // Gives null when the stored object is not a bitmap as well as when there is none, so callers
  // assert on it before reading bits.
  DataBitmap* stored(const char* name) { return dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel(name)); }

  Canvas canvas{300, 300};
  ViewInfo* view = nullptr;
  ScatterGram* graph = nullptr;
  MappedMatrix* data = nullptr;

 private:
  SelectionSetManager* kept_ = nullptr;
  SelectionSetManager* selections_ = nullptr;
  std::vector<Matrix*> held_;
};

TEST_F(ScatterGramTest, ConstructionSetsTheFlagsAndTheSelectTool) {
  EXPECT_EQ(graph->GetFlags(), 14u);
  // The two axis words differ in one bit, 16000 - 13952 = 2048, which is set for x alone.
  EXPECT_EQ(graph->GetFlagsX(), 16000u);
  EXPECT_EQ(graph->GetFlagsY(), 13952u);
  EXPECT_EQ(graph->GetCursorMode(), MvPlotData::kModeSelect);
  EXPECT_EQ(graph->GetPointLabelType(), 3u);
  EXPECT_EQ(graph->GetAxisLabelType(), 1u);
}

// With a single value there is no range to scale, so one is taken from 1 below to 1 above: 5 gives
// 4..6, width 2, margin 2 / 20 = 0.1, and so limits 3.9 and 6.1. In the same way 7 gives 5.9 and
// 8.1.
TEST_F(ScatterGramTest, OneRowSpansTwoAroundEachValueWithAMarginOfAWidthTwentieth) {
  load({{5}, {7}});
  EXPECT_FLOAT_EQ(graph->LimitMarginX(), 0.1f);
  EXPECT_FLOAT_EQ(graph->LimitMarginY(), 0.1f);
  graph->DefineLimits();
  EXPECT_NEAR(graph->AxisX().GetMin(), 3.9f, 1e-5);
  EXPECT_NEAR(graph->AxisX().GetMax(), 6.1f, 1e-5);
  EXPECT_NEAR(graph->AxisY().GetMin(), 5.9f, 1e-5);
  EXPECT_NEAR(graph->AxisY().GetMax(), 8.1f, 1e-5);
}

TEST_F(ScatterGramTest, OnlyAHorizontalOrVerticalLineWidensTheMargin) {
  // Through (3, 10) over x data 0..2 and y data 0..5: the y range, then its margin, then the limits.
  struct Case {
    float angle, marginX, marginY, yMax;
  } cases[] = {{0, 0.1f, 0.5f, 10.5f}, {45, 0.1f, 0.25f, 5.25f}, {90, 0.15f, 0.25f, 5.25f}};
  // At 0 degrees the line lies at y = 10 and stretches y to 0..10, margin 0.5, top 10.5. At 90
  // degrees it lies at x = 3 and stretches x to 0..3, margin 0.15. At 45 degrees neither range
  // changes, leaving 2 / 20 and 5 / 20.
  for (const Case& c : cases) {
    graph->RefLines().Clear();
    graph->AddRefLine(3, 10, c.angle);
    load({{0, 1, 2}, {0, 5, 2}});
    EXPECT_FLOAT_EQ(graph->LimitMarginY(), c.marginY) << "angle " << c.angle;
    EXPECT_FLOAT_EQ(graph->LimitMarginX(), c.marginX) << "angle " << c.angle;
    // Makes each case start from undefined axes, whatever the previous case left in them.
    graph->InvalidateAxes();
    graph->DefineLimits();
    EXPECT_NEAR(graph->AxisY().GetMin(), -c.marginY, 1e-5) << "angle " << c.angle;
    EXPECT_NEAR(graph->AxisY().GetMax(), c.yMax, 1e-5) << "angle " << c.angle;
  }
}

TEST_F(ScatterGramTest, EachPointIsDrawnInItsGroupColourWhereTheAxesPutIt) {
  // Off the ticks, so that no grid line crosses a symbol.
  const float xs[] = {1.3f, 2.2f, 3.1f}, ys[] = {2.3f, 4.1f, 5.7f};
  load({{xs[0], xs[1], xs[2]}, {ys[0], ys[1], ys[2]}, {3, 6, 9}});
  // Drawn again after the colours are assigned anew, the points take the new colours.
  for (ULONG first : {0x0000FFu, 0x808000u}) {
    auto* sequence = new ColorBuffer(3, 0, 1, 0);
    for (ULONG c : {first, 0x00FF00u, 0xFF0000u}) sequence->Add(c);
    graph->SetColorSequence(sequence);
    // Colours are given to the points here, so this has to follow SetColorSequence; setting the
    // sequence alone is not what the test relies on.
    ASSERT_TRUE(graph->AssignPoints(data, 0));
    drawn();
    for (int i = 0; i < 3; ++i) {
      int x = expectedPixel(graph->AxisX(), xs[i]), y = expectedPixel(graph->AxisY(), ys[i]);
      // An unselected symbol is an outline with an empty centre, so the probe is one pixel to the
      // left, where the corner of the outline lies when half the point size is 1.
      EXPECT_EQ(canvas.at(x - 1, y), graph->GetColorPoints()->GetPtColor(i + 1)) << "row " << i + 1;
    }
  }
}

TEST_F(ScatterGramTest, NearestPointPrefersTheEarlierRowAndSkipsBlankedPoints) {
  // Rows 1 and 2 at one place, equally near any pointer.
  load({{2, 2, 5}, {2, 2, 5}});
  drawn();
  // The offset is the same from both rows, 7 across and 3 up, so distance cannot decide between
  // them and only the row order is left.
  tagPOINT middle{graph->AxisX().ScaleCoord(2) + 7, graph->AxisY().ScaleCoord(2) - 3};
  EXPECT_EQ(graph->NearestPoint(middle), 1u);
  // The bit of row r is the base index plus r - 1; this one selects row 1.
  graph->GetSelection(0)->SetBit(graph->GetSelection(0)->GetBaseIndex(), true);
  graph->SetBlankState(kBlankSelected);
  EXPECT_EQ(graph->NearestPoint(middle), 2u) << "the selected row is hidden";
  graph->SetBlankState(kBlankUnselected);
  EXPECT_EQ(graph->NearestPoint(middle), 1u) << "only the selected row shows";
  tagPOINT far{graph->AxisX().ScaleCoord(5), graph->AxisY().ScaleCoord(5)};
  EXPECT_EQ(graph->NearestPoint(far), 1u) << "blank state 2 shows the selected row alone";
  graph->SetBlankState(kBlankNone);
  EXPECT_EQ(graph->NearestPoint(far), 3u);
}

TEST_F(ScatterGramTest, ADragPublishesTheWholeBitmapUnderTheSelectionIdAndAnEmptyClickClearsIt) {
  load({{1, 2, 5}, {1, 2, 5}});
  MvName* id = new MvName("Picked", 0);
  graph->SetSelection(id, nullptr);
  graph->SetNamesTypeFlag(true);
  drawn();
  tagRECT a = around(1, 1), b = around(2, 2);
  // Pixel rows grow downwards, so the larger value gives the top: the box runs from the left and
  // bottom of (1, 1) to the right and top of (2, 2). Row 3 at (5, 5) stays outside.
  graph->SelectPoints(canvas.dc, tagRECT{a.left, b.top, b.right, a.bottom}, 0, 0);
  DataBitmap* sel = stored("Picked");
  ASSERT_NE(sel, nullptr);
  ULONG base = sel->GetBaseIndex();
  EXPECT_TRUE(sel->TestBit(base) && sel->TestBit(base + 1));
  EXPECT_FALSE(sel->TestBit(base + 2));

  // A rectangle without extent stands for a click, placed at 3.5 between the rows at 2 and 5 so
  // that no point is hit.
  tagRECT empty = around(3.5f, 3.5f, 0);
  empty.right = empty.left, empty.bottom = empty.top;
  graph->SelectPoints(canvas.dc, empty, 1, 0);
  // Fetched again after every SelectPoints, so that the test does not depend on the earlier bitmap
  // still being the stored one.
  sel = stored("Picked");
  EXPECT_TRUE(sel->TestBit(base)) << "a Shift click on empty space changes nothing";
  graph->SelectPoints(canvas.dc, empty, 0, 0);
  sel = stored("Picked");
  ASSERT_NE(sel, nullptr);
  EXPECT_FALSE(sel->TestBit(base) || sel->TestBit(base + 1) || sel->TestBit(base + 2));
  // The cleared bitmap is still found under the name, but without a set bit it does not count as
  // an existing selection.
  EXPECT_FALSE(graph->PointSelectionsAlreadyExist());
}

TEST_F(ScatterGramTest, WithoutASelectionIdADragSelectsNothing) {
  load({{1, 2}, {1, 2}});
  drawn();
  // The rectangle takes in the whole canvas and so both points; nothing but the lack of a
  // selection id can keep them unselected.
  graph->SelectPoints(canvas.dc, tagRECT{0, 0, 299, 299}, 0, 0);
  EXPECT_FALSE(graph->PointSelectionsAlreadyExist());
}

// The symbols as the point-by-point drawing makes them, drawn here over the same background.
void drawSymbol(HDC h, int x, int y, unsigned size, ULONG colour, bool selected, bool bitmap, ULONG back) {
  // Size 9 gives 4, and the symbol fills columns 0 to 8 evenly. With an even size such as 8 the
  // stamp ends at column 7 and loses its right and bottom corners, while the lines still reach
  // them.
  int c = static_cast<int>(size / 2);
  if (bitmap) {
    HDC stamp = CreateCompatibleDC(h);
    HBITMAP bits = CreateCompatibleBitmap(h, size, size);
    HGDIOBJ old = SelectObject(stamp, bits);
    for (int row = 0; row < static_cast<int>(size); ++row)
      for (int col = 0; col < static_cast<int>(size); ++col) {
        // Half the width of the diamond in this row. For size 9, row 1 has reach 4 - 3 = 1: a
        // selected symbol fills columns 3 to 5, an unselected one sets only 3 and 5.
        int reach = c - std::abs(row - c);
        bool on = selected ? std::abs(col - c) <= reach : std::abs(col - c) == reach;
        SetPixel(stamp, col, row, on ? (colour ^ back) : 0);
      }
    // The stamp is combined by XOR, so colour ^ back turns the background into the colour and 0
    // leaves a pixel alone: 0x0000FF on white is stored as 0xFFFF00, and 0xFFFF00 ^ 0xFFFFFF is
    // 0x0000FF again. Where symbols overlap the colours mix, but the result does not depend on
    // their order.
    BitBlt(h, x - c, y - c, size, size, stamp, 0, 0, SRCINVERT);
    // The old bitmap goes back first, because GDI does not delete a bitmap that is still selected
    // into a device context.
    SelectObject(stamp, old);
    DeleteObject(bits);
    DeleteDC(stamp);
    return;
  }
  if (selected) {
    POINT diamond[4] = {{x - c, y}, {x, y - c}, {x + c, y}, {x, y + c}};
    LPtoDP(h, diamond, 4);  // a region is filled in device units
    // A region fill leaves out the right and bottom edges of the polygon. The code therefore runs
    // on into the outline below, which completes the border of a selected symbol.
    HRGN region = CreatePolygonRgn(diamond, 4, WINDING);
    HBRUSH brush = CreateSolidBrush(colour);
    FillRgn(h, region, brush);
    DeleteObject(brush);
    DeleteObject(region);
  }
  // A pen of width 0 draws one device pixel wide under any mapping, so the outline stays thin on
  // the scaled page too.
  HPEN pen = CreatePen(PS_SOLID, 0, colour);
  HGDIOBJ oldPen = SelectObject(h, pen);
  MoveToEx(h, x - c, y, nullptr);
  LineTo(h, x, y - c);
  LineTo(h, x + c, y);
  LineTo(h, x, y + c);
  // LineTo does not draw its end pixel. Ending at the starting corner closes the outline, as the
  // first segment has already set that pixel.
  LineTo(h, x - c, y);
  SelectObject(h, oldPen);
  DeleteObject(pen);
}

// n points spread over the plot in 16 colours, every seventh selected, labels off.
void scattered(ScatterGram* graph, MappedMatrix*& data, std::vector<float>& xs, std::vector<float>& ys, int n) {
  auto* colours = new ColorBuffer(16, 0, 1, 0);
  // The multiplications bind before the XOR. For k = 0 the colour is 0x0F0F0F; for k = 1 it is
  // 0x1E1E1E ^ 0x003501 = 0x1E2B1F.
  for (ULONG k = 0; k < 16; ++k) colours->Add(0x0F0F0F * (k + 1) ^ (k * 0x3501));
  graph->SetColorSequence(colours);
  unsigned seed = 11;
  // A fixed seed and wrapping unsigned arithmetic give the same points on each run. The shift
  // binds before the mask, so the result is 0 to 65535, and dividing by 655.36 spreads it from 0
  // to just under 100.
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
  for (int i = 0; i < n; ++i) xs.push_back(next() / 655.36f), ys.push_back(next() / 655.36f);
  Matrix* m = new Matrix(2, static_cast<ULONG>(n));
  m->AddRef();
  for (ULONG i = 1; i <= static_cast<ULONG>(n); ++i) m->Set(1, i, xs[i - 1]), m->Set(2, i, ys[i - 1]);
  DataBitmap included(static_cast<ULONG>(n), false, 1);
  // Assigned through the reference to the fixture's member, so TearDown releases it.
  data = new MappedMatrix(m, nullptr, nullptr, nullptr, &included);
  data->AddRef();
  m->Release();
  graph->SetXColumn(1);
  graph->SetYColumn(2);
  graph->SetPointLabelType(0);
  graph->SetPointSize(9);
  graph->SetScatterData(data);
  ASSERT_TRUE(graph->AssignPoints(data, 0));
  DataBitmap* selection = graph->GetSelection(0);
  // Selects rows 1, 8, 15 and so on, 29 of 200 or 18 of 120, so that filled and outlined symbols
  // both occur.
  for (ULONG i = 1; i <= static_cast<ULONG>(n); i += 7) selection->SetBit(selection->GetBaseIndex() + i - 1, true);
}

// The graph drawn with its points hidden: nothing selected, and the unselected blanked.
template <class Draw>
void withoutPoints(ScatterGram* graph, Draw draw) {
  // The selection is emptied and later refilled in place, so the graph keeps the same bitmap
  // throughout and the copy only carries the bits across the drawing.
  DataBitmap* selection = graph->GetSelection(0);
  DataBitmap kept(*selection);
  selection->ClearAll();
  graph->SetBlankState(kBlankUnselected);
  draw();
  // The state is set to none and not to what it was before, so callers must come in with nothing
  // blanked.
  graph->SetBlankState(kBlankNone);
  selection->Copy(&kept);
}

// Every symbol drawn by hand in the test, clipped to the device rectangle.
void drawSymbols(ScatterGram* graph, HDC h, const tagRECT& device, const std::vector<float>& xs,
                 const std::vector<float>& ys, bool bitmap) {
  // Clip regions are in device units while the symbols are placed in logical ones, hence the
  // separate device rectangle. Its right and bottom edges are outside the region.
  HRGN clip = CreateRectRgn(device.left, device.top, device.right, device.bottom);
  SelectClipRgn(h, clip);
  DataBitmap* selection = graph->GetSelection(0);
  // The line symbols are opaque, so a later row covers an earlier one. Going through the rows in
  // order is part of what is compared.
  for (UINT i = 1; i <= xs.size(); ++i) {
    int x = graph->AxisX().ScaleCoord(xs[i - 1]), y = graph->AxisY().ScaleCoord(ys[i - 1]);
    bool selected = selection->TestBit(selection->GetBaseIndex() + i - 1);
    drawSymbol(h, x, y, graph->GetPointSize(), graph->GetColorPoints()->GetPtColor(i), selected, bitmap,
               graph->GetBackColor());
  }
  SelectClipRgn(h, 0);
  DeleteObject(clip);
}

// Pixels that differ between two canvases, as their bitmaps hold them.
int differingAll(Canvas& a, Canvas& b) {
  std::vector<uint32_t> p = a.pixels(), q = b.pixels();
  int n = 0;
  // Both canvases must be the same size, as the second is read at the indices of the first.
  for (size_t k = 0; k < p.size(); ++k) n += p[k] != q[k];
  return n;
}

TEST_F(ScatterGramTest, StampedSymbolsEqualThePointByPointDrawingInBothStyles) {
  std::vector<float> xs, ys;
  scattered(graph, data, xs, ys, 200);
  for (int bitmap : {1, 0}) {
    graph->SetBitmapPointUsage(bitmap);
    Canvas stamped(300, 300, 0xFFFFFF), byHand(300, 300, 0xFFFFFF);
    graph->DrawPlot(stamped.dc);
    withoutPoints(graph, [&] { graph->DrawPlot(byHand.dc); });
    // Without this check two canvases that both lack points would pass the comparison for
    // equality.
    ASSERT_GT(differingAll(stamped, byHand), 200) << "the points were drawn";
    const tagRECT& plot = graph->GetPlotRect();
    // Covers the inside of the frame only: with a plot from 40 to 260 the clip starts at column
    // 41, and since its right edge is excluded, it ends at 259.
    drawSymbols(graph, byHand.hdc(), tagRECT{plot.left + 1, plot.top + 1, plot.right, plot.bottom}, xs, ys, bitmap);
    EXPECT_EQ(differingAll(stamped, byHand), 0) << (bitmap ? "stamps" : "lines");
  }
}

// A printed page shows the line symbols whatever the screen's style, clipped to the plot a pixel
// wider, at the page's own mapping: one to one, moved, or scaled.
TEST_F(ScatterGramTest, APrintedPageDrawsTheLineSymbolsAsThePenDrawsThem) {
  // A colour page printer, so that the points keep their colours.
  MvPrinter* kept = qemLibraryState().printer;
  MvPrinter* printer = new MvPrinter;
  printer->AddRef();
  // The printer is global state like the selection store, so it is put back at the end, before
  // this one is released.
  qemLibraryState().printer = printer;
  std::vector<float> xs, ys;
  scattered(graph, data, xs, ys, 120);
  // The stamp style is switched on deliberately, while the symbols by hand are drawn as lines: the
  // page has to ignore the screen's style.
  graph->SetBitmapPointUsage(1);
  struct Case {
    const char* name;
    int mode, originX, originY, scale;
  } cases[] = {{"one to one", MM_TEXT, 0, 0, 1}, {"moved", MM_TEXT, 17, 9, 1}, {"scaled", MM_ANISOTROPIC, 0, 0, 2}};
  for (const Case& c : cases) {
    auto mapped = [&](Canvas& canvas) {
      HDC h = canvas.hdc();
      SetMapMode(h, c.mode);
      // The extents count only in a scaling mode and so follow SetMapMode. With scale 2, 300
      // logical units cover 600 pixels, which the 640 pixel canvas still holds.
      if (c.mode != MM_TEXT) SetWindowExtEx(h, 300, 300, nullptr), SetViewportExtEx(h, 300 * c.scale, 300 * c.scale, nullptr);
      SetViewportOrgEx(h, c.originX, c.originY, nullptr);
    };
    Canvas printed(640, 640, 0xFFFFFF), byHand(640, 640, 0xFFFFFF);
    mapped(printed);
    mapped(byHand);
    graph->PrintDraw(printed.dc, nullptr);
    withoutPoints(graph, [&] { graph->PrintDraw(byHand.dc, nullptr); });
    EXPECT_GT(differingAll(printed, byHand), 100) << c.name << ": the points were drawn";
    // The drawing inside the plot rectangle a pixel wider, in device units.
    const tagRECT& plot = graph->GetPlotRect();
    // Logical corners, turned into device units by the mapping of the case. A left edge of 40
    // gives 39, which becomes 56 when moved by 17 and 78 when scaled by 2.
    POINT corners[2] = {{plot.left - 1, plot.top - 1}, {plot.right + 1, plot.bottom + 1}};
    LPtoDP(byHand.hdc(), corners, 2);
    drawSymbols(graph, byHand.hdc(), tagRECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y}, xs, ys, false);
    EXPECT_EQ(differingAll(printed, byHand), 0) << c.name;
  }
  qemLibraryState().printer = kept;
  printer->Release();
}

TEST_F(ScatterGramTest, ABroadcastSelectionIsCopiedAndAnInvalidatingNameRedefinesTheAxes) {
  load({{1, 2, 3}, {1, 2, 3}});
  drawn();
  DataBitmap* incoming = new DataBitmap(3, false, 1);
  incoming->AddRef();
  incoming->SetBit(2, true);
  ULONG changed = 0;
  // A name that does not invalidate the graph returns false and reports the copied selection
  // through the flag. The invalidating name further down does the opposite: it returns true and
  // leaves the flag at 0.
  EXPECT_FALSE(graph->ModifySelections(nullptr, "Other", changed, incoming));
  EXPECT_EQ(changed, 1u);
  EXPECT_TRUE(graph->GetSelection(0)->IsEqual(incoming));

  MvNames* names = new MvNames(1, 0u);
  names->Set(0, "Scores");
  graph->SetInvalidateID(new InvID(names, kNoHandle));
  changed = 0;
  // Shows that the axes are still defined at this point, so their loss afterwards is due to the
  // call.
  ASSERT_TRUE(graph->AxisX().IsDefined());
  EXPECT_TRUE(graph->ModifySelections(nullptr, "Scores", changed, incoming));
  EXPECT_EQ(changed, 0u) << "an invalidating name leaves the flag";
  EXPECT_FALSE(graph->AxisX().IsDefined() || graph->AxisY().IsDefined());
  incoming->Release();
}

// The information box shows the value of its selection again when its name invalidates the graph,
// and only then.
TEST_F(ScatterGramTest, TheInformationBoxFollowsItsSelectionWhenItsNameInvalidates) {
  load({{1, 2, 3}, {1, 2, 3}});
  MvName* box = new MvName("Count", 0);
  box->AddRef();
  graph->SetInfoBoxName(box);
  box->Release();
  auto stores = [](const char* name, ULONG value) {
    // The local reference keeps the value alive across the call; after the release it is up to the
    // store to hold it.
    Ulong* v = new Ulong(value);
    v->AddRef();
    qemSSMUnmarshalledSelSet(name, v);
    v->Release();
  };
  stores("Count", 3);
  ULONG changed = 0;
  EXPECT_FALSE(graph->ModifySelections(nullptr, "Count", changed, nullptr)) << "not one of the graph's ids";
  EXPECT_EQ(graph->InfoBox().GetText(), nullptr);
  MvNames* names = new MvNames(1, 0u);
  names->Set(0, "Count");
  graph->SetInvalidateID(new InvID(names, kNoHandle));
  // A different value from the one before, so that "4" can only come from reading the store again.
  stores("Count", 4);
  EXPECT_TRUE(graph->ModifySelections(nullptr, "Count", changed, nullptr));
  ASSERT_NE(graph->InfoBox().GetText(), nullptr);
  EXPECT_STREQ(graph->InfoBox().GetText()->Text(), "4");
}

TEST_F(ScatterGramTest, SomeButNotAllSelectedAllowsAnExclude) {
  load({{1, 2, 3}, {1, 2, 3}});
  graph->SetNamesTypeFlag(true);
  graph->SetSelection(new MvName("Picked", 0), nullptr);
  drawn();
  EXPECT_FALSE(graph->CanCreateExclude(0)) << "names type 0 never";
  // The box reaches 3 pixels to each side of row 1, so one row of three is selected: some, but not
  // all.
  tagRECT one = around(1, 1);
  graph->SelectPoints(canvas.dc, one, 0, 0);
  struct Case {
    ULONG namesType;
    bool want;
  } cases[] = {{1, true}, {2, true}, {3, false}};
  for (const Case& c : cases) EXPECT_EQ(graph->CanCreateExclude(c.namesType), c.want) << c.namesType;
}

TEST_F(ScatterGramTest, OnAMetafileThePointsAreRecordedAsPolygonsNotBitmaps) {
  load({{1, 2, 3}, {1, 2, 3}});
  graph->GetSelection(0)->SetBit(graph->GetSelection(0)->GetBaseIndex(), true);
  tagRECT frame{0, 0, 300, 300};
  // Without a file name the metafile is kept in memory. The frame is given in hundredths of a
  // millimetre, not in pixels.
  HDC recorder = CreateEnhMetaFileA(canvas.hdc(), nullptr, &frame, nullptr);
  ASSERT_NE(recorder, 0u);
  MvDC dc;
  dc.Set(0, recorder, 0);
  // Set before drawing, as the type of the device context is what tells the graph that it is
  // drawing to a metafile.
  dc.SetType(DC_METAFILE);
  graph->DrawPlot(dc);
  HENHMETAFILE emf = CloseEnhMetaFile(recorder);
  // The first call, without a buffer, only returns the size in bytes; the second fills the vector.
  // The handle can then be deleted, since the bytes are a copy.
  std::vector<uint8_t> bits(GetEnhMetaFileBits(emf, 0, nullptr));
  GetEnhMetaFileBits(emf, static_cast<UINT>(bits.size()), bits.data());
  DeleteEnhMetaFile(emf);
  constexpr uint32_t kPolygon = 3, kPolyline = 4, kBitBlt = 76, kStretchDib = 81, kDibToDevice = 80;
  int polygons = 0, polylines = 0, blits = 0;
  // Each record starts with its type and its size in bytes, header included, so adding the size
  // leads to the next one. A size below 8 cannot be a record and would stall the loop at 0, so it
  // ends there.
  for (size_t at = 0; at + 8 <= bits.size();) {
    uint32_t type, size;
    std::memcpy(&type, &bits[at], 4);
    std::memcpy(&size, &bits[at + 4], 4);
    if (size < 8) break;
    polygons += type == kPolygon, polylines += type == kPolyline;
    blits += type == kBitBlt || type == kStretchDib || type == kDibToDevice;
    at += size;
  }
  EXPECT_EQ(polygons, 1) << "the selected point";
  // A lower bound only, because other parts of the plot may be recorded as polylines too.
  EXPECT_GE(polylines, 2) << "the other two";
  EXPECT_EQ(blits, 0);
}

// Pixels that differ between two canvases in the rectangle.
int differing(Canvas& a, Canvas& b, const tagRECT& r) {
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += a.at(x, y) != b.at(x, y);
  return n;
}

TEST_F(ScatterGramTest, LabelsBesideThePointsFollowTheTypeAndTheBlanks) {
  load({{1, 2, 3}, {1, 2, 3}});
  view->NamesTypeYSet(LNT_Variables);
  graph->GetSelection(0)->SetBit(graph->GetSelection(0)->GetBaseIndex(), true);
  // Each call draws on a fresh white canvas, so two results differ only through the label type and
  // the blank state passed in.
  auto drawnWith = [&](ULONG type, int blank) {
    auto* c = new Canvas(300, 300, 0xFFFFFF);
    graph->SetPointLabelType(type);
    graph->SetBlankState(blank);
    graph->DrawPlot(c->dc);
    return std::unique_ptr<Canvas>(c);
  };
  auto none = drawnWith(0, kBlankNone);
  int x = graph->AxisX().ScaleCoord(1), y = graph->AxisY().ScaleCoord(1);
  // Labels start 4 pixels beyond half the symbol: size 9 at x = 100 gives 100 + 4 + 4 = 108. The
  // axes are already defined by the drawing above.
  int start = x + static_cast<int>(graph->GetPointSize() / 2) + 4;
  tagRECT beside{start, y - 12, start + 20, y + 14};
  EXPECT_GT(differing(*none, *drawnWith(4, kBlankNone), beside), 0) << "the row number of row 1";
  EXPECT_EQ(differing(*none, *drawnWith(5, kBlankNone), tagRECT{0, 0, 300, 300}), 0)
      << "class values only label samples";
  // Blanking also removes symbols, so each blank state needs its own picture without labels to
  // compare with.
  auto blankedNone = drawnWith(0, kBlankSelected);
  EXPECT_EQ(differing(*blankedNone, *drawnWith(4, kBlankSelected), beside), 0) << "row 1 is selected and hidden";
  auto othersNone = drawnWith(0, kBlankUnselected);
  EXPECT_GT(differing(*othersNone, *drawnWith(4, kBlankUnselected), beside), 0) << "row 1 alone shows";
  int x2 = graph->AxisX().ScaleCoord(2) + static_cast<int>(graph->GetPointSize() / 2) + 4, y2 = graph->AxisY().ScaleCoord(2);
  EXPECT_EQ(differing(*othersNone, *drawnWith(4, kBlankUnselected), tagRECT{x2, y2 - 12, x2 + 20, y2 + 14}), 0)
      << "row 2 is not selected and hidden";
}

// The information tool names the point nearest the pointer among those the blank state shows,
// in the point's colour, beside the point.
TEST_F(ScatterGramTest, TheInformationToolNamesTheNearestShownPointInItsColour) {
  auto* colours = new ColorBuffer(3, 0, 1, 0);
  for (ULONG c : {0x0000FFu, 0x00FF00u, 0xFF0000u}) colours->Add(c);
  graph->SetColorSequence(colours);
  load({{1, 2, 4}, {1, 2, 4}});
  MvNames* names = new MvNames(3, 1u);
  names->Set(1, "Alpha"), names->Set(2, "Beta"), names->Set(3, "Gamma");
  graph->SetPointLabels(names);
  ASSERT_TRUE(graph->AssignPoints(data, 0));
  drawn();
  auto at = [&](float v) { return tagPOINT{graph->AxisX().ScaleCoord(v), graph->AxisY().ScaleCoord(v)}; };
  auto shown = [&] {
    InfoRect& box = graph->LabelBox();
    // A box with any other number of lines yields its count as text, so a failed comparison says
    // what was there.
    return box.GetLineCount() == 1 ? std::string(box.LineAt(0)) : std::to_string(box.GetLineCount()) + " lines";
  };
  graph->SetInfoMode();
  graph->BeginInfo(canvas.dc, at(2), 0);
  EXPECT_EQ(shown(), "#2: Beta");
  EXPECT_TRUE(graph->IsDragging());
  EXPECT_EQ(graph->InfoBoxFont()->GetColor(), graph->GetColorPoints()->GetPtColor(2));
  // 3.8 is nearer to row 3 at 4 than to row 2 at 2, so the box has to change while the drag goes
  // on.
  graph->UpdateInfo(canvas.dc, at(3.8f), 0);
  EXPECT_EQ(shown(), "#3: Gamma") << "the box holds the new point alone";
  EXPECT_EQ(graph->InfoBoxFont()->GetColor(), graph->GetColorPoints()->GetPtColor(3));
  graph->EndInfo(canvas.dc, at(3.8f), 0);
  EXPECT_FALSE(graph->IsDragging());

  graph->GetSelection(0)->SetBit(graph->GetSelection(0)->GetBaseIndex() + 1, true);
  const struct {
    int blank;
    // The pointer is on row 2, the only selected row. With the selected hidden, row 1 is a
    // distance of 1 away on each axis and row 3 a distance of 2, so row 1 is named; with the
    // unselected hidden only row 2 is left.
    const char* want;
  } cases[] = {{kBlankSelected, "#1: Alpha"}, {kBlankUnselected, "#2: Beta"}};
  for (const auto& c : cases) {
    graph->SetBlankState(c.blank);
    graph->BeginInfo(canvas.dc, at(2), 0);
    EXPECT_EQ(shown(), c.want) << "blank state " << c.blank;
    graph->EndInfo(canvas.dc, at(2), 0);
  }
  graph->BeginInfo(canvas.dc, tagPOINT{1, 1}, 0);
  EXPECT_FALSE(graph->IsDragging()) << "outside the axes nothing is shown";
}

// Two labels at one place: the set drawn later covers the earlier, whatever the rows' order.
TEST_F(ScatterGramTest, LabelsAreDrawnColourSetByColourSet) {
  const ULONG red = 0x0000FF, blue = 0xFF0000;
  auto* colours = new ColorBuffer(2, 0, 1, 0);
  colours->Add(red);
  colours->Add(blue);
  graph->SetColorSequence(colours);
  // Rows 1 and 2 at one place; rows 4 and 5 only span the axes and are hidden as selected.
  load({{2, 2, 3.5f, 0, 5}, {2, 2, 3.5f, 0, 5}});
  Vector* classes = new Vector(5, 0);
  classes->AddRef();
  // Row 1 is in class 2 and the others in class 1, so the first row gets the second colour. Row
  // order and colour order then disagree at the shared place.
  const float classOf[] = {2, 1, 1, 1, 1};
  for (ULONG i = 1; i <= 5; ++i) classes->Set(i, classOf[i - 1]);
  graph->SetClassVar(classes);
  classes->Release();
  ASSERT_TRUE(graph->AssignPoints(data, 1));
  ASSERT_EQ(graph->GetColorPoints()->GetPtColor(1), blue);
  DataBitmap* selection = graph->GetSelection(0);
  selection->SetBit(selection->GetBaseIndex() + 3, true);
  selection->SetBit(selection->GetBaseIndex() + 4, true);
  graph->SetBlankState(kBlankSelected);
  Canvas labelled(300, 300, 0xFFFFFF), byHand(300, 300, 0xFFFFFF);
  graph->SetPointLabelType(ScatterGram::kLabelNumbers);
  graph->DrawPlot(labelled.dc);
  graph->SetPointLabelType(0);
  graph->DrawPlot(byHand.dc);
  ASSERT_GT(differingAll(labelled, byHand), 0);
  // The red set holds rows 2 and 3, the blue set row 1.
  const struct {
    float at;
    const char* text;
    ULONG colour;
  } labels[] = {{2, "2", red}, {3.5f, "3", red}, {2, "1", blue}};
  Font* font = graph->PointLabelFont();
  ASSERT_NE(font, nullptr);
  HDC h = byHand.hdc();
  SetTextAlign(h, TA_LEFT);
  for (const auto& l : labels) {
    // The colour is set before Use puts the font on the canvas, and Return takes it off again
    // before the next label changes the colour.
    font->SetColor(l.colour);
    font->Use(byHand.dc);
    int x = graph->AxisX().ScaleCoord(l.at) + static_cast<int>(graph->GetPointSize() / 2) + 4;
    TextOutA(h, x, graph->AxisY().ScaleCoord(l.at), l.text, 1);
    font->Return(byHand.dc);
  }
  EXPECT_EQ(differingAll(labelled, byHand), 0);
}

}  // namespace
