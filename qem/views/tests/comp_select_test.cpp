/*
 * Tests the CompSelect graph from the marker's pixels up to the selection store and the
 * broadcasts. The fixture feeds curves through load(), draws on a memory canvas and turns factor
 * numbers into pixels with at(); the tests that use at() draw first, since it reads the axis
 * scales. Choices enter through the drag methods or through ModifySelections, and their effect is
 * read from the chosen factor, the stored count and the messages a second chart records. Since the
 * marker is drawn by XOR, many checks compare whole canvases pixel by pixel.
 */
#include "qem/views/comp_select.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qem/charts/plot_descriptor.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/tests/recording_views.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

using Canvas = testkit::MvCanvas;
using Pixel = std::pair<int, int>;

constexpr ULONG kMarker = 0x00FF00, kInterior = 0x804020;

// The 16 pixels of the diamond, listed as the outline runs.
std::set<Pixel> diamond() {
  // Four edges of five steps give 20 points. The four corners (0,4), (8,4), (4,0) and (4,8) each
  // turn up twice, and the set folds them to 16. The centre is (4,4), which is why the tests place
  // the diamond at a point minus 4.
  std::set<Pixel> out;
  for (int i = 0; i <= 4; ++i)
    for (Pixel p : {Pixel{i, 4 - i}, Pixel{i, i + 4}, Pixel{8 - i, 4 - i}, Pixel{8 - i, i + 4}}) out.insert(p);
  return out;
}

// A factor-selection graph over a 300 x 300 canvas, its descriptor naming the count "Factors"
// in a table's exclusion set, with a second chart that hears what the graph broadcasts.
class CompSelectTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
    makeTable(3, 0, 0, 3);
    ULONG set = makeSet("S1", {}, {});
    pd = new PlotDescriptor(set);
    pd->AddRef();
    pd->SetSelectionID("Factors", 2);
    graph = std::make_unique<CompSelect>(tagRECT{0, 0, 299, 299}, 0, pd);
    // Colours are numbered from 1 while the array starts at 0, hence e - 1. All are read first and
    // written back with two replaced, so the remaining ones keep the graph's own values.
    ULONG colours[MvPlotData::kColors];
    for (int e = 1; e <= MvPlotData::kColors; ++e) colours[e - 1] = graph->GetColor(e);
    colours[MvPlotData::kMarkerColor - 1] = kMarker;
    colours[MvPlotData::kInteriorColor - 1] = kInterior;
    graph->SetColors(colours);
  }
  void TearDown() override {
    // The graph goes first because it works with the held data and with pd, whose references are
    // given back only after it. The selections end before the base fixture is torn down.
    graph.reset();
    watched.reset();
    for (DataType* d : held_) d->Release();
    pd->Release();
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  // Curves as lists of values, one row per factor; the factor numbers are 1 to n.
  void load(std::initializer_list<std::initializer_list<float>> curves) {
    // The row count comes from the first curve, so there must be at least one curve and all should
    // have the same length. A matrix is addressed by column, then row: curve c fills column c.
    ULONG rows = static_cast<ULONG>(curves.begin()->size());
    auto* m = new Matrix(static_cast<ULONG>(curves.size()), rows);
    auto* n = new Matrix(1, rows);
    ULONG c = 1;
    for (auto& curve : curves) {
      ULONG r = 1;
      for (float v : curve) m->Set(c, r++, v);
      ++c;
    }
    for (ULONG r = 1; r <= rows; ++r) n->Set(1, r, static_cast<float>(r));
    DataBitmap none(rows, false, 1);
    auto* data = new MappedMatrix(m, nullptr, nullptr, nullptr, &none);
    auto* numbers = new MappedMatrix(n, nullptr, nullptr, nullptr, &none);
    data->SetTransposed(true);  // as the view's data: one colour per curve
    // The order matters: data is pushed before numbers, so the data of the latest load is at
    // held_.size() - 2, where colourCurves() and at() look for it. The reference taken here is
    // released in TearDown.
    for (DataType* d : std::initializer_list<DataType*>{data, numbers}) d->AddRef(), held_.push_back(d);
    graph->SetPlotData(numbers, data);
    graph->SetYColumn(1);
  }
  void colourCurves(std::initializer_list<ULONG> list) {
    // Needs a load() before it, as the points are assigned over the latest data. The list holds
    // one colour per curve in curve order.
    auto* colours = new ColorBuffer(static_cast<ULONG>(list.size()), 0, 1, 0);
    for (ULONG c : list) colours->Add(c);
    graph->SetColorSequence(colours);
    graph->AssignPoints(static_cast<MappedMatrix*>(held_[held_.size() - 2]), 1);
  }
  tagPOINT at(UINT row, UINT curve = 1) {
    // The row serves as the x value and the matrix cell as the y value. With the curve 5, 3, 2,
    // 1.5, 1.2, at(3) is the pixel of the point (3, 2).
    MappedMatrix* data = static_cast<MappedMatrix*>(held_[held_.size() - 2]);
    return tagPOINT{graph->AxisX().ScaleCoord(static_cast<float>(row)), graph->AxisY().ScaleCoord(data->Get(curve, row))};
  }
  // The InvID names, and a chart whose recording view hears the broadcasts.
  void invalidatedBy(std::vector<const char*> names, ULONG handle = kNoHandle) {
    // With a handle the InvID also names a node to be invalidated; without one the names are only
    // broadcast. The second chart must be open and watched before the test acts, or its messages
    // would be missed.
    auto* list = new MvNames(static_cast<ULONG>(names.size()), 0u);
    for (ULONG k = 0; k < names.size(); ++k) list->Set(k, names[k]);
    graph->SetInvalidateID(new InvID(list, handle));
    PlotDescriptor* other = new PlotDescriptor(kNoHandle);
    ULONG node = registered(new Datum(other, "other"), other, "other");
    ASSERT_GE(qemOpenPlotDatum(node), 0);
    watched = std::make_unique<viewtest::WatchedCharts>();
    watched->watch(openCharts().back());
    // Drops whatever opening the chart has recorded, so that heard() starts empty.
    watched->rec.verbs.clear(), watched->rec.packetTexts.clear();
  }
  ULONG registered(Datum* node, DataType* data, const char* name) {
    MvName* n = new MvName(name, 0);
    // The reference keeps the name alive across the call and is given back right after it.
    n->AddRef();
    ULONG h = qemDSMAdd(node, data, n);
    n->Release();
    return h;
  }
  std::vector<std::string> heard() const { return watched ? watched->heard() : std::vector<std::string>{}; }
  // The pixels of the square around (x, y) that differ between the canvases.
  static std::set<Pixel> changed(Canvas& a, Canvas& b, int x, int y, int reach = 12) {
    // The default reach of 12 covers a square of 25 x 25 pixels, and parts beyond the 300 x 300
    // canvas are skipped. Called with centre 150 and reach 149 it spans 1 to 299, which is the
    // whole canvas but for row 0 and column 0.
    std::set<Pixel> out;
    for (int v = y - reach; v <= y + reach; ++v)
      for (int u = x - reach; u <= x + reach; ++u)
        if (u >= 0 && v >= 0 && u < 300 && v < 300 && a.at(u, v) != b.at(u, v)) out.insert({u, v});
    return out;
  }
  static void copy(Canvas& from, Canvas& to) { BitBlt(to.hdc(), 0, 0, 300, 300, from.hdc(), 0, 0, SRCCOPY); }
  static void fill(Canvas& c, int x, int y, ULONG colour) {
    // Uses the same reach as changed() by default, so the compared square has one flat colour and
    // no curve or axis line disturbs the expected pixels.
    for (int v = y - 12; v <= y + 12; ++v)
      for (int u = x - 12; u <= x + 12; ++u) SetPixel(c.hdc(), u, v, colour);
  }

  PlotDescriptor* pd = nullptr;
  std::unique_ptr<CompSelect> graph;
  std::unique_ptr<viewtest::WatchedCharts> watched;
  Canvas canvas{300, 300};

 private:
  std::vector<DataType*> held_;
};

TEST_F(CompSelectTest, TheMaskHoldsTheDiamondAndAMarkerXorsExactlyItsPixels) {
  graph->MakeMarkerBitmaps(canvas.dc, kMarker);
  std::set<Pixel> white;
  for (int y = 0; y < 9; ++y)
    for (int x = 0; x < 9; ++x) {
      // The mask is white on the diamond and black elsewhere, with no shades between, while the
      // colour bitmap is filled throughout with the marker colour. Only the mask decides which
      // pixels change.
      COLORREF m = GetPixel(graph->MaskDC(), x, y);
      EXPECT_TRUE(m == 0 || m == 0xFFFFFF) << x << "," << y;
      if (m == 0xFFFFFF) white.insert({x, y});
      EXPECT_EQ(GetPixel(graph->ColourDC(), x, y), kMarker);
    }
  EXPECT_EQ(white, diamond());
  EXPECT_EQ(white.size(), 16u);
  graph->DeleteMarkerBitmaps();

  load({{5, 3, 2, 1.5f, 1.2f}});
  graph->DrawPlot(canvas.dc);
  tagPOINT p = at(3);
  const ULONG c = 0x102030;
  fill(canvas, p.x, p.y, c);
  Canvas before(300, 300);
  // Copied after the fill and before the marker, so that the difference holds the marker alone.
  copy(canvas, before);
  graph->SetChosenFactor(3);
  graph->DrawMarker(canvas.dc);
  std::set<Pixel> want;
  for (Pixel d : diamond()) want.insert({p.x - 4 + d.first, p.y - 4 + d.second});
  EXPECT_EQ(changed(before, canvas, p.x, p.y), want);
  // XOR with the marker colour flips only the green byte: 0x102030 becomes 0x10DF30.
  for (Pixel w : want) EXPECT_EQ(canvas.at(w.first, w.second), c ^ kMarker);
  graph->DrawMarker(canvas.dc);
  EXPECT_TRUE(changed(before, canvas, p.x, p.y).empty()) << "twice restores the square";
}

TEST_F(CompSelectTest, AMarkerOnAnEdgeOfThePlotIsDrawnFromTheMiddleOfItsBitmap) {
  load({{5, 3, 2, 1.5f, 1.2f}});
  // Factor 1 lies at the lower end of the x axis, so its marker reaches over the left edge. For
  // the top edge the zoom lets y run from 0 to 2, and factor 3 has the value 2.
  struct Case {
    const char* edge;
    UINT factor;
    bool left;
  } cases[] = {{"left", 1, true}, {"top", 3, false}};
  for (const Case& k : cases) {
    Canvas c(300, 300);
    if (k.left) graph->DrawPlot(c.dc);
    else graph->DrawZoom(c.dc, RPOINT{0.5, 0, 0}, RPOINT{5.5, 2, 0});  // factor 3 at the top
    const tagRECT& plot = graph->GetPlotRect();
    tagPOINT p = at(k.factor);
    // Guards the premise: if the marker did not cross the edge, the clipped shape expected below
    // would be wrong.
    ASSERT_EQ(k.left ? p.x - 4 < plot.left : p.y - 4 < plot.top, true) << k.edge;
    fill(c, p.x, p.y, 0x102030);
    Canvas before(300, 300);
    copy(c, before);
    graph->SetChosenFactor(k.factor);
    graph->DrawMarker(c.dc);
    std::set<Pixel> want;
    for (Pixel d : diamond()) {
      // Only columns 4 to 8 of the bitmap are wanted, and they start at the edge itself: column 4
      // lands on plot.left and column 8 on plot.left + 4. The next line does the same with rows
      // and plot.top.
      if (k.left && d.first >= 4) want.insert({plot.left + d.first - 4, p.y - 4 + d.second});
      if (!k.left && d.second >= 4) want.insert({p.x - 4 + d.first, plot.top + d.second - 4});
    }
    EXPECT_EQ(changed(before, c, p.x, p.y), want) << k.edge;
    // Takes the choice back, so that the next case draws its plot with no factor chosen.
    graph->SetChosenFactor(0);
  }
}

TEST_F(CompSelectTest, AClickChoosesTheNearestFactorStoresItAndBroadcastsEachName) {
  load({{5, 3, 2, 1.5f, 1.2f}});
  invalidatedBy({"ScoresA", "ScoresB"});
  graph->DrawPlot(canvas.dc);
  tagPOINT near3 = at(3);
  // The click misses the point by 3 pixels across and 2 up, so the choice must come from nearness
  // and not from an exact hit.
  near3.x += 3, near3.y -= 2;
  graph->BeginSelectDrag(canvas.dc, near3);
  EXPECT_EQ(graph->GetChosenFactor(), 3u);
  EXPECT_EQ(qemSSMGetBestI("Factors"), 3u);
  EXPECT_EQ(heard(), (std::vector<std::string>{"SelChange/ScoresA", "SelChange/ScoresB"}));
  // The flag must be down again once the click is handled.
  EXPECT_FALSE(graph->IsBroadcasting());

  // The 7 acts as a probe: had the release of the button written factor 3 once more, the 7 would
  // be gone.
  qemSSMSetBestI("Factors", 7);
  graph->EndSelectDrag(canvas.dc, at(3), 0, 0);
  EXPECT_EQ(qemSSMGetBestI("Factors"), 7u) << "the same factor again stores nothing";
  EXPECT_EQ(heard().size(), 2u) << "and broadcasts nothing";

  tagPOINT outside{graph->GetPlotRect().right + 5, at(4).y};
  graph->EndSelectDrag(canvas.dc, outside, 0, 0);
  EXPECT_EQ(graph->GetChosenFactor(), 3u) << "beyond the axes nothing is chosen";
}

TEST_F(CompSelectTest, ADragAcrossTheCurveBroadcastsOncePerChangeOfFactor) {
  load({{5, 3, 2, 1.5f, 1.2f}});
  invalidatedBy({"Scores"});
  // With 2 already chosen, the press at factor 2 changes nothing. The first move to 3 broadcasts,
  // the repeat does not, and the release at 4 broadcasts again: two messages in all.
  graph->SetChosenFactor(2);
  graph->DrawPlot(canvas.dc);
  graph->BeginSelectDrag(canvas.dc, at(2));
  graph->UpdateSelectDrag(canvas.dc, at(3));
  graph->UpdateSelectDrag(canvas.dc, at(3));
  graph->EndSelectDrag(canvas.dc, at(4), 0, 0);
  EXPECT_EQ(heard(), (std::vector<std::string>{"SelChange/Scores", "SelChange/Scores"}));
  EXPECT_EQ(qemSSMGetBestI("Factors"), 4u);
  // The marker moved with it: the canvas is the plot drawn afresh with factor 4.
  Canvas fresh(300, 300);
  graph->DrawPlot(fresh.dc);
  EXPECT_TRUE(changed(fresh, canvas, 150, 150, 149).empty());
}

TEST_F(CompSelectTest, AStoredCountMovesTheMarkerAndTheGraphsOwnNamesInvalidateItsData) {
  load({{5, 3, 2, 1.5f, 1.2f}});
  MvName* id = new MvName("Factors", 0);
  graph->SetSelection(id);
  graph->SetChosenFactor(2);
  WNDCLASS wc{0, DefWindowProc, 0, 0, 0, "CompSelectTestWindow"};
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "CompSelectTestWindow", "", WS_VISIBLE, 0, 0, 300, 300, 0, 0, 0, nullptr);
  MvDC dc;
  // The drawing goes to the memory canvas while the window belongs to the same dc, so pixels and
  // the window's update region can be checked separately.
  dc.Set(window, canvas.hdc(), 0);
  graph->DrawPlot(dc);
  // A new visible window starts with an area to repaint. Emptying it here means that an update
  // region found later comes from ModifySelections.
  ValidateRect(window, nullptr);
  Canvas drawn(300, 300);
  copy(canvas, drawn);

  qemSSMSetBestI("Factors", 0);  // stores nothing: 0 is no count
  EXPECT_FALSE(graph->ModifySelections(&dc, "Factors"));
  EXPECT_EQ(graph->GetChosenFactor(), 2u);
  RECT dirty{0, 0, 0, 0};
  EXPECT_FALSE(GetUpdateRect(window, &dirty, FALSE));

  qemSSMSetBestI("Factors", 4);
  // The answer is false although the marker moves. True is kept for a name from the graph's own
  // InvID, as with Scores further down.
  EXPECT_FALSE(graph->ModifySelections(&dc, "Factors"));
  EXPECT_EQ(graph->GetChosenFactor(), 4u);
  Canvas fresh(300, 300);
  graph->DrawPlot(fresh.dc);
  EXPECT_TRUE(changed(fresh, canvas, 150, 150, 149).empty()) << "the old marker's pixels restored, the new one drawn";
  ASSERT_TRUE(GetUpdateRect(window, &dirty, FALSE));
  const tagRECT& plot = graph->GetPlotRect();
  EXPECT_EQ((std::vector<int>{dirty.left, dirty.top, dirty.right, dirty.bottom}),
            (std::vector<int>{plot.left, plot.top, plot.right, plot.bottom}));

  PlotDescriptor* watchedPlot = new PlotDescriptor(kNoHandle);
  ULONG node = registered(new Datum(watchedPlot, "scores"), watchedPlot, "scores");
  // The handle ties the name Scores to watchedPlot's node. Hearing that name must mark its
  // contents invalid, whereas a name that is not in the list leaves the answer false.
  invalidatedBy({"Scores"}, node);
  ASSERT_TRUE(watchedPlot->areContentsValid());
  EXPECT_TRUE(graph->ModifySelections(&dc, "Scores"));
  EXPECT_FALSE(watchedPlot->areContentsValid());
  EXPECT_FALSE(graph->ModifySelections(&dc, "Other"));
  DestroyWindow(window);
}

TEST_F(CompSelectTest, TheInformationToolShowsTheFirstNearestPointInItsCurvesColour) {
  // The curves cross at row 2, where both have the value 3; at row 4 they are apart at 1.5 and
  // 4.5. That gives one tie and one clear case.
  load({{5, 3, 2, 1.5f, 1.2f}, {1, 3, 4, 4.5f, 4.8f}});
  auto* names = new MvNames(2, 1u);
  names->Set(1, "Variance");
  names->Set(2, "Press");
  graph->SetColNames(names);
  colourCurves({0x0000FF, 0xFF0000});
  graph->DrawPlot(canvas.dc);
  UINT c = 0, i = 0;
  graph->NearestPoint(at(2), c, i);
  EXPECT_EQ(std::make_pair(c, i), std::make_pair(1u, 2u)) << "both curves meet at row 2: the first wins";
  graph->NearestPoint(at(4, 2), c, i);
  EXPECT_EQ(std::make_pair(c, i), std::make_pair(2u, 4u));
  EXPECT_STREQ(graph->InfoText(2), "#2: Press");

  graph->SetInfoMode();
  Canvas before(300, 300);
  copy(canvas, before);
  tagPOINT p = at(4, 2);
  // Starts slightly off the point, so the box has to find curve 2 by nearness.
  graph->BeginInfo(canvas.dc, tagPOINT{p.x + 2, p.y + 1}, 0);
  EXPECT_TRUE(graph->IsDragging());
  // The text is smoothed into the interior: its pixels move towards the curve's colour (the
  // high byte), never towards the other curve's (the low byte).
  int towards = 0, away = 0;
  auto byte = [](COLORREF v, int k) { return static_cast<int>((v >> (8 * k)) & 0xFF); };
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) {
      COLORREF now = canvas.at(x, y), was = before.at(x, y);
      if (now == was) continue;
      // Each comparison adds 0 or 1, so the sums count pixels and not how far a colour moved.
      towards += byte(now, 2) > byte(was, 2);
      away += byte(now, 0) > byte(was, 0);
    }
  EXPECT_GT(towards, 5) << "the text in the curve's colour";
  EXPECT_EQ(away, 0);
  graph->EndInfo(canvas.dc, p, 0);
  EXPECT_FALSE(graph->IsDragging());
  EXPECT_TRUE(changed(before, canvas, 150, 150, 149).empty()) << "the box taken away";
}

TEST_F(CompSelectTest, TheLimitsSpanTheFactorsOnXAndTheValuesWithATwentiethOnY) {
  // The values of both curves together run from 1 to 6, which makes the margin 0.05 * 5 = 0.25 and
  // the y axis 0.75 to 6.25. The x axis gets no margin and runs from factor 1 to factor 5.
  load({{5, 3, 2, 1.5f, 1.2f}, {1, 3, 4, 4.5f, 6}});
  EXPECT_FLOAT_EQ(graph->LimitMarginY(), 0.05f * (6 - 1));
  graph->DefineLimits();
  EXPECT_FLOAT_EQ(graph->AxisX().GetMin(), 1);
  EXPECT_FLOAT_EQ(graph->AxisX().GetMax(), 5);
  EXPECT_FLOAT_EQ(graph->AxisY().GetMin(), 1 - 0.25f);
  EXPECT_FLOAT_EQ(graph->AxisY().GetMax(), 6 + 0.25f);
  EXPECT_EQ(graph->GetFlags(), 14u);
  EXPECT_EQ(graph->GetFlagsX(), 7808u);
  EXPECT_EQ(graph->GetFlagsY(), 5760u);
}

}  // namespace
