/*
 * Checks how a matrix view combines exclusion bitmaps, numbers its rows and columns, maps its data
 * and answers pointer events, with ScatterGramPlot as the concrete view. Two helpers turn sets of
 * positions counted from 1 into bitmaps and back, so the expected values do not depend on a
 * bitmap's index base. The bitmap tests call the static functions directly, while the plot tests
 * register a descriptor in a table workspace and change its settings between calls on one view.
 * The last test needs no workspace: it hands the view a graph and sends it events before and after
 * that graph is opened.
 */
#include "qem/views/matrix_view_server.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/mv_plot_data.h"
#include "qem/views/scatter_gram_plot.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using Positions = std::set<ULONG>;

// A bitmap of n bits, base 1, with those positions (from 1) set.
DataBitmap* bitmap(ULONG n, Positions set, ULONG base = 1) {
  // Position p becomes index base + p - 1, so position 1 is index 0 with base 0 and index 1 with
  // base 1.
  auto* b = new DataBitmap(n, false, base);
  for (ULONG p : set) b->SetBit(base + p - 1, true);
  return b;
}

// The set positions (from 1) of a bitmap nobody holds, which goes.
Positions setOf(DataBitmap* b) {
  Positions out;
  if (!b) return out;
  for (ULONG p = 0; p < b->NumBits(); ++p)
    if (b->TestBit(b->GetBaseIndex() + p)) out.insert(p + 1);
  // The bits are copied out first, because the bitmap may be gone after this; a caller must not
  // use it again.
  b->Shake();
  return out;
}

TEST(MatrixViewServerTest, SpreadCountsOnlyTheClearPositionsOfTheFullBitmap) {
  struct Case {
    const char* what;
    ULONG shownBits;
    Positions shown;
    bool noShown;
    Positions expected;
  };
  // Full: 6 bits, 2 and 4 set; clear positions 1, 3, 5, 6.
  const Case cases[] = {
      {"bit 3 of the shown lands on position 5", 3, {3}, false, {2, 4, 5}},
      {"bits 1 and 4 land on 1 and 6", 4, {1, 4}, false, {1, 2, 4, 6}},
      {"no shown bitmap gives the full one", 0, {}, true, {2, 4}},
      {"as long as the full one: its own bits", 6, {1}, false, {1}},
      {"more bits than clear positions stop at the end", 5, {5}, false, {2, 4}},
  };
  for (const Case& c : cases) {
    DataBitmap* full = bitmap(6, {2, 4});
    DataBitmap* shown = c.noShown ? nullptr : bitmap(c.shownBits, c.shown);
    // Shown bits are dealt out over the clear positions 1, 3, 5, 6 in order. Shown bit 3 takes the
    // third of them, 5, and joining it to the full bitmap's 2 and 4 gives {2, 4, 5}. A fifth shown
    // bit finds no fifth clear position, so nothing is added.
    EXPECT_EQ(setOf(MatrixViewServer::SpreadBitmap(shown, full)), c.expected) << c.what;
    // Reading the full bitmap this way also disposes of it, so this has to follow the call that
    // uses it.
    EXPECT_EQ(setOf(full), (Positions{2, 4})) << "the full bitmap is left as it was";
    if (shown) shown->Shake();
  }
}

TEST(MatrixViewServerTest, UnionByPositionWhateverTheIndexBases) {
  EXPECT_EQ(MatrixViewServer::UniteBitmaps(nullptr, nullptr), nullptr);
  // The bases differ so that joining by index would show: position 3 of b is index 3, which in a,
  // with base 0, would be position 4. Joined by position the result is {1, 3}, in the base and
  // length of a.
  DataBitmap* a = bitmap(5, {1}, 0);
  DataBitmap* b = bitmap(4, {3}, 1);
  DataBitmap* u = MatrixViewServer::UniteBitmaps(a, b);
  ASSERT_NE(u, nullptr);
  // Base and length are read before setOf, which disposes of the union.
  EXPECT_EQ(u->GetBaseIndex(), 0u);
  EXPECT_EQ(u->NumBits(), 5u);
  EXPECT_EQ(setOf(u), (Positions{1, 3}));
  EXPECT_EQ(setOf(MatrixViewServer::UniteBitmaps(nullptr, b)), (Positions{3}));
  EXPECT_EQ(setOf(MatrixViewServer::UniteBitmaps(a, nullptr)), (Positions{1}));
  a->Shake();
  b->Shake();
}

TEST(MatrixViewServerTest, IndexMatrixNumbersTheRowsOfATransposedMatrixByItsMap) {
  Matrix* data = new Matrix(2, 5);
  DataBitmap* rows = bitmap(5, {2});
  DataBitmap* columns = bitmap(2, {1});
  auto* m = new MappedMatrix(data, columns, rows, nullptr, nullptr);
  m->AddRef();
  // The test gives up its bitmaps here but goes on using the matrix, which therefore has to hold
  // them itself.
  rows->Shake();
  columns->Shake();
  ScatterGramPlot view(nullptr);
  struct Case {
    bool transposed;
    std::vector<float> expected;
  };
  // Row 2 and column 1 are masked. Transposed, the rows left over are numbered 1, 3, 4, 5 in a
  // single column; otherwise the one column left, 2, is numbered in a single row.
  for (const Case& c : {Case{true, {1, 3, 4, 5}}, Case{false, {2}}}) {
    m->SetTransposed(c.transposed);
    MappedMatrix* numbers = view.GenIndexMatrix(m);
    ASSERT_NE(numbers, nullptr);
    numbers->AddRef();
    std::vector<float> seen;
    if (c.transposed) {
      EXPECT_EQ(numbers->GetCols(), 1u);
      for (ULONG r = 1; r <= numbers->GetRows(); ++r) seen.push_back(numbers->Get(1, r));
    } else {
      EXPECT_EQ(numbers->GetRows(), 1u);
      for (ULONG col = 1; col <= numbers->GetCols(); ++col) seen.push_back(numbers->Get(col, 1));
    }
    EXPECT_EQ(seen, c.expected) << "transposed " << c.transposed;
    numbers->Release();
  }
  m->Release();
}

// A table workspace with plots over descriptors of view class 2.
class MatrixViewServerPlotTest : public qemtest::ChartFixture {
 protected:
  void TearDown() override {
    // The plots were built from workspace nodes, so they go before the fixture takes the workspace
    // down.
    for (MvPlot* plot : plots_) delete plot;
    ChartFixture::TearDown();
  }
  MvPlot* plot(ULONG xcl, bool original, PlotDescriptor** out) {
    PlotDescriptor* pd = new PlotDescriptor(xcl);
    ViewInfo* view = new ViewInfo(2);
    if (original) view->OriginalDataMark();
    pd->SetViewInfo(view);
    // The count of plots so far keeps the names apart: plot0, plot1 and so on.
    std::string name = "plot" + std::to_string(plots_.size());
    Datum* node = new Datum(pd, name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    // The test holds the name across the add, so it can release it afterwards whether or not the
    // workspace kept it.
    n->AddRef();
    ULONG h = qemDSMAdd(node, pd, n);
    n->Release();
    *out = pd;
    plots_.push_back(new MvPlot(kPlotSingle, qemDSMGet(h)));
    return plots_.back();
  }
  std::vector<MvPlot*> plots_;
};

TEST_F(MatrixViewServerPlotTest, SampleMaskLeavesOnlyTheMappedSamples) {
  makeTable(2, 0, 0, 6);
  ULONG set = makeSet("s", {}, {3});
  PlotDescriptor* pd = nullptr;
  ScatterGramPlot view(plot(set, false, &pd));
  EXPECT_EQ(setOf(view.GenSampleMask()), (Positions{3})) << "without a map: the set's own rows";
  Vector* map = new Vector(2, 0);
  // The map names samples 2 and 5 of six, so the mask becomes the other four. Sample 3 is in it
  // because the map does not name it.
  map->Set(1, 2);
  map->Set(2, 5);
  pd->SetSampleMap(map);
  DataBitmap* mask = view.GenSampleMask();
  ASSERT_NE(mask, nullptr);
  // The mask covers the six samples of the table, not the two of the map.
  EXPECT_EQ(mask->NumBits(), 6u);
  EXPECT_EQ(setOf(mask), (Positions{1, 3, 4, 6}));
}

TEST_F(MatrixViewServerPlotTest, CurveRowsOfOriginalDataSpreadOverTheSamplesShown) {
  makeTable(2, 0, 0, 6);
  ULONG set = makeSet("s", {}, {2, 4});
  PlotDescriptor* pd = nullptr;
  ScatterGramPlot view(plot(set, true, &pd));
  ViewInfo* v = pd->GetViewInfo();
  v->NamesTypeYSet(LNT_Samples);
  // Samples 2 and 4 are out of the set, so the three curve rows stand for clear positions of 1, 3,
  // 5, 6. Row 3 lands on sample 5, and the set's own two stay in the mask.
  DataBitmap* curves = bitmap(3, {3});
  v->ExclusionsCurveRowShareContents(curves);
  curves->Shake();
  EXPECT_EQ(setOf(view.GenCurveRowMask()), (Positions{2, 4, 5}));
  v->NamesTypeYSet(7);
  EXPECT_EQ(view.GenCurveRowMask(), nullptr) << "an unknown names type gives no mask";
}

TEST_F(MatrixViewServerPlotTest, MappedDataLeavesOutTheCurveColumnsExcluded) {
  makeTable(2, 0, 0, 4);
  ULONG set = makeSet("s", {}, {});
  PlotDescriptor* pd = nullptr;
  ScatterGramPlot view(plot(set, false, &pd));
  // Asked before the descriptor has a data handle; the same view is asked again once it has one.
  EXPECT_EQ(view.GenMappedMatrix(), nullptr) << "no data";
  Matrix* data = new Matrix(3, 4);
  // Each value tells its place, 10 times the column plus the row, so a wrong column or a swapped
  // index shows up in the comparison.
  for (ULONG c = 1; c <= 3; ++c)
    for (ULONG r = 1; r <= 4; ++r) data->Set(c, r, static_cast<float>(10 * c + r));
  MvName* name = new MvName("scores", 0);
  name->AddRef();
  pd->SetDataHandle(qemDSMAdd(new Datum(data, "scores"), data, name));
  name->Release();
  ViewInfo* v = pd->GetViewInfo();
  v->NamesTypeXSet(LNT_Own);
  v->NamesTypeYSet(LNT_Own);
  DataBitmap* left = bitmap(3, {2});
  v->ExclusionsCurveColShareContents(left);
  left->Shake();
  MappedMatrix* m = view.GenMappedMatrix();
  ASSERT_NE(m, nullptr);
  m->AddRef();
  EXPECT_TRUE(m->IsTransposed());
  ASSERT_EQ(m->GetCols(), 2u);
  ASSERT_EQ(m->GetRows(), 4u);
  // Mapped column 2 reads data column 3: for row 1 the value is 31, not 21.
  for (ULONG r = 1; r <= 4; ++r) {
    EXPECT_EQ(m->Get(1, r), 10.0f + r);
    EXPECT_EQ(m->Get(2, r), 30.0f + r) << "column 2 is left out";
  }
  m->Release();
}

// A graph with the zoom tool over a canvas; its plot rectangle is where the events go.
class ZoomGraph : public MvPlotData {
 public:
  // The rectangle starts empty; the view's SetSize has to fill it in.
  explicit ZoomGraph(ViewInfo* view) : MvPlotData(tagRECT{0, 0, 0, 0}, 0, view, ViewDataTR::kScatterPlot) {}
  void DefineLimits() override {
    AxisX().SetLimits(0, 6);
    AxisY().SetLimits(0, 6);
  }
  void DrawPlot(MvDC&) override {}
  void BeginInfo(MvDC, tagPOINT, ULONG) override {}
  void UpdateInfo(MvDC, tagPOINT, ULONG) override {}
  void EndInfo(MvDC, tagPOINT, ULONG) override {}
};

TEST(MatrixViewServerEventsTest, EventsReachTheOpenedGraphAndModifiedDoubleClicksDoNothing) {
  testkit::MvCanvas canvas(300, 300);
  ViewInfo* settings = new ViewInfo(2);
  settings->AddRef();
  ZoomGraph graph(settings);
  graph.SetLimitsX(0, 6);
  graph.SetLimitsY(0, 6);
  ScatterGramPlot view(nullptr);
  view.SetGraph(&graph);
  EXPECT_EQ(view.SetSize(0, 0, 299, 299, 0), 1);
  EXPECT_TRUE(graph.GetRect().right == 299);
  auto event = [&](ULONG kind, int x, int y, ULONG keys) {
    MvPointerEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.keyFlags = keys;
    // Every event carries a drawing context of its own on the canvas bitmap.
    e.dc.Set(0, CreateDCForBitmap(canvas.bitmap), 0);
    return view.PointerEvt(e);
  };
  graph.SetZoomMode();
  EXPECT_EQ(event(kPointerLeftDown, 100, 100, 0), 0) << "not yet opened for drawing";
  graph.DefineLimits();
  ASSERT_TRUE(graph.Open(canvas.dc));
  graph.InitZooms();
  EXPECT_EQ(event(kPointerLeftDown, 100, 100, 0), 1);
  EXPECT_EQ(event(kPointerMove, 200, 150, 0), 1);
  EXPECT_EQ(event(kPointerLeftUp, 200, 150, 0), 1);
  // The count is two after InitZooms and one drag; the double clicks with Shift or Control must
  // leave it there, and the plain one empties it.
  ASSERT_EQ(graph.ZoomCount(), 2u);
  EXPECT_EQ(event(kPointerLeftDouble, 120, 120, MvPlotData::kShiftKey), 0);
  EXPECT_EQ(event(kPointerLeftDouble, 120, 120, MvPlotData::kControlKey), 0);
  EXPECT_EQ(graph.ZoomCount(), 2u);
  EXPECT_EQ(event(kPointerLeftDouble, 120, 120, 0), 1);
  EXPECT_TRUE(graph.ZoomEmpty());
  EXPECT_EQ(event(kPointerCursorQuery, 0, 0, 0), 1);
  EXPECT_EQ(event(99, 0, 0, 0), 0);
  // The graph is a local of the test, so the view lets go of it before either is destroyed.
  view.SetGraph(nullptr);
  settings->Release();
}

}  // namespace
