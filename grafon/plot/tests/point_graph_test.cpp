/*
 * Exercises ImGraph through a small subclass that records the zooms and selections the base asks
 * it to draw, with a canvas whose pixels can be read back. Most zoom checks rest on a plot
 * rectangle of 10..109 both ways. Axis limits are set first, InitZooms then seeds the history with
 * them, and DoZoom maps a pixel rectangle onto the limits on top of that history. The history and
 * the drawing are checked separately, through ZoomCount and the recorded zooms.
 */
#include "grafon/plot/point_graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/mv_canvas.h"
#include "platform/kernel/local_time.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/vector.h"

namespace {

using Canvas = testkit::MvCanvas;

struct Zoomed {
  RPOINT lo, hi;
};

// A graph that records what the base asks of the concrete drawing.
class TestGraph : public ImGraph {
 public:
  explicit TestGraph(ViewDataTR* v = nullptr, VIEWID id = ViewDataTR::kScatterPlot) : ImGraph(v, id) {
    PlotRect() = tagRECT{10, 10, 109, 109};
  }
  UINT PointsInRect(tagRECT&) override { return 0; }
  void DrawPlot(MvDC&) override {}
  // Overriding one overload hides the base's others of the same name, so the using-declaration
  // below brings them back.
  void DrawZoom(MvDC&, RPOINT lo, RPOINT hi) override { zooms.push_back({lo, hi}); }
  void SelectPoints(MvDC&, tagRECT r, int add, int toggle) override {
    selected = r, lastAdd = add, lastToggle = toggle;
  }
  using ImGraph::DrawZoom;
  std::vector<Zoomed> zooms;
  // The -1 values mark "SelectPoints not called yet", since 0 is a real value for both flags.
  tagRECT selected{-1, -1, -1, -1};
  int lastAdd = -1, lastToggle = -1;
};

// Sums the n * n mask bytes, so the result is a pixel count only while a set pixel is stored as 1.
int maskCount(const unsigned char* mask, unsigned n) {
  int count = 0;
  for (unsigned i = 0; i < n * n; ++i) count += mask[i];
  return count;
}

TEST(PointGraph, PointSizeIsOddAndAtLeastThree) {
  TestGraph g;
  EXPECT_EQ(g.GetPointSize(), 3u);
  // A diamond of radius r has 4r outline pixels and 2r² + 2r + 1 filled ones. Size 3 is r = 1,
  // giving 4 and 5; size 7 is r = 3, giving 12 and 25.
  EXPECT_EQ(maskCount(g.PointMask(), 3), 4);
  EXPECT_EQ(maskCount(g.SelPointMask(), 3), 5);
  // An even size drops to the odd one below, so that the symbol has a centre pixel.
  g.SetPointSize(8);
  EXPECT_EQ(g.GetPointSize(), 7u);
  EXPECT_EQ(maskCount(g.PointMask(), 7), 12);
  EXPECT_EQ(maskCount(g.SelPointMask(), 7), 25);
  // A size below 3 is ignored and not raised to 3, so the earlier 7 stays.
  g.SetPointSize(2);
  EXPECT_EQ(g.GetPointSize(), 7u);
  g.SetPointSize(3);
  EXPECT_EQ(g.GetPointSize(), 3u);
}

TEST(PointGraph, LineSymbolsInkOutlineAndFilledDiamond) {
  TestGraph g;
  // Zero switches from the mask bitmaps to symbols drawn with lines, which put down the point
  // colour itself.
  g.SetBitmapPointUsage(0);
  g.SetPtColor(0x00FF00);
  Canvas outline(20, 20), filled(20, 20);
  g.DrawPoint(outline.dc, tagPOINT{10, 10});
  g.DrawSelectedPoint(filled.dc, tagPOINT{10, 10});
  using P = std::set<std::pair<int, int>>;
  EXPECT_EQ(outline.inked(), (P{{9, 10}, {10, 9}, {11, 10}, {10, 11}}));
  // The fill adds the one pixel the outline leaves inside the size-3 diamond.
  P fill = filled.inked();
  EXPECT_EQ(fill.size(), 5u);
  for (const auto& q : outline.inked()) EXPECT_TRUE(fill.count(q));
  for (const auto& q : fill) EXPECT_EQ(filled.at(q.first, q.second), 0x00FF00u);
}

TEST(PointGraph, BitmapSymbolsXorOverTheBackColourAndEraseThemselves) {
  TestGraph g;
  g.SetPointSize(5);
  g.SetPtColor(0x0000FF);
  // The back colour must match the canvas for XOR to yield the point colour: 0x0000FF ^ 0x202020
  // is 0x2020DF, and that over 0x202020 gives 0x0000FF again.
  g.SetBackColor(0x202020);
  Canvas canvas(20, 20, 0x202020);
  g.DrawSelectedPoint(canvas.dc, tagPOINT{8, 8});
  EXPECT_EQ(canvas.at(8, 8), 0x0000FFu);
  EXPECT_EQ(canvas.at(8, 6), 0x0000FFu);
  EXPECT_EQ(canvas.at(6, 6), 0x202020u);  // outside the diamond
  EXPECT_EQ(canvas.inked(0x202020).size(), 13u);
  // The same XOR a second time restores each pixel, which is how a symbol is removed without
  // repainting the plot.
  g.DrawSelectedPoint(canvas.dc, tagPOINT{8, 8});
  EXPECT_TRUE(canvas.inked(0x202020).empty());
  g.DrawPoint(canvas.dc, tagPOINT{8, 8});
  EXPECT_EQ(canvas.inked(0x202020).size(), 8u);
  EXPECT_EQ(canvas.at(8, 8), 0x202020u);  // the outline leaves the centre
}

TEST(PointGraph, BlankStatesCycleAndHidePoints) {
  TestGraph g;
  // Toggling steps downwards. After the third step the state is 0, which the next check needs
  // because both kinds of point are shown there.
  const int cycle[] = {2, 1, 0};
  for (int want : cycle) {
    g.ToggleBlanks();
    EXPECT_EQ(g.GetBlankState(), want);
  }
  EXPECT_TRUE(g.PointShown(true) && g.PointShown(false));
  g.SetBlankState(kBlankSelected);
  EXPECT_TRUE(!g.PointShown(true) && g.PointShown(false));
  g.SetBlankState(kBlankUnselected);
  EXPECT_TRUE(g.PointShown(true) && !g.PointShown(false));
}

TEST(PointGraph, SizeNeedsTheMinimumDimensions) {
  TestGraph g;
  // Both edges count, so small is 49 wide and 101 high, and its width alone makes it fail.
  tagRECT small{0, 0, 48, 100}, big{0, 0, 49, 49};
  g.SetSize(small);
  EXPECT_FALSE(g.isSized());
  g.SetSize(big);  // 50 x 50 counting both edges
  EXPECT_TRUE(g.isSized());
  EXPECT_EQ(g.GetDisplayRect().right, 49);
  // A refused size still clears the sized flag, but the last accepted rectangle remains.
  g.SetSize(small);
  EXPECT_FALSE(g.isSized());
  EXPECT_EQ(g.GetDisplayRect().right, 49);  // kept
  EXPECT_TRUE(g.InPlotRect(tagPOINT{10, 108}));
  // The right edge is exclusive here: 109 is outside, although the zoom arithmetic counts 10..109
  // as 100 pixels.
  EXPECT_FALSE(g.InPlotRect(tagPOINT{109, 50}));
}

TEST(PointGraph, PointInfoIsNumberedAndBounded) {
  EXPECT_STREQ(ImGraph::MakePointInfo(12, "abc"), "#12: abc");
  std::string longText(600, 'x');
  // The limit covers the prefix too: "#7: " takes 4 characters, leaving room for 507 of the 600.
  EXPECT_EQ(std::string(ImGraph::MakePointInfo(7, longText.c_str())).size(), 511u);
}

TEST(PointGraph, LabelIsKeptInsideTheRectangle) {
  Canvas canvas(10, 10);
  SIZE e;
  // Measured on the canvas, so the expected positions follow its font and not fixed numbers.
  GetTextExtentPoint32A(canvas.hdc(), "label", 5, &e);
  const tagRECT r{0, 0, 200, 100};
  tagPOINT p{195, 98};
  // The point is both input and output. A label that would cross the right or bottom edge is moved
  // back until 2 pixels remain.
  ImGraph::SetLabelInRectPos(canvas.dc, "label", p, r);
  EXPECT_EQ(p.x, 200 - e.cx - 2);
  EXPECT_EQ(p.y, 100 - e.cy - 2);
  // The margin holds at the near edges as well, so y = 0 moves to 2 although it is inside the
  // rectangle.
  p = tagPOINT{-5, 0};
  ImGraph::SetLabelInRectPos(canvas.dc, "label", p, r);
  EXPECT_EQ(p.x, 2);
  EXPECT_EQ(p.y, 2);
}

class PointGraphZoom : public ::testing::Test {
 protected:
  // Sets limits only; each test calls InitZooms itself, because one of them needs to push onto an
  // empty history.
  PointGraphZoom() {
    g.SetLimitsX(0, 100);
    g.SetLimitsY(0, 50);
    g.SetLimitsZ(-1, 1);
  }
  Canvas canvas{4, 4};
  TestGraph g;
};

TEST_F(PointGraphZoom, DragRectangleMapsOntoTheTopLimits) {
  g.InitZooms();
  // Plot rectangle 10..109 both ways: 100 pixels, rows growing downwards.
  EXPECT_EQ(g.DoZoom(canvas.dc, tagRECT{35, 10, 60, 60}), 1);
  ASSERT_EQ(g.zooms.size(), 1u);
  const Zoomed& z = g.zooms[0];
  // Column 35 is 25 of 100 pixels in, so x is 25. Row 60 is halfway down, so the lower y is 50 -
  // 0.5 * 50 = 25.
  EXPECT_DOUBLE_EQ(z.lo.x, 25);
  EXPECT_DOUBLE_EQ(z.hi.x, 50);
  EXPECT_DOUBLE_EQ(z.hi.y, 50);
  EXPECT_DOUBLE_EQ(z.lo.y, 25);
  // A drag says nothing about z, so its full range is carried over.
  EXPECT_DOUBLE_EQ(z.lo.z, -1);
  EXPECT_DOUBLE_EQ(z.hi.z, 1);
  // The second zoom works on the first one's limits.
  EXPECT_EQ(g.DoZoom(canvas.dc, tagRECT{10, 60, 60, 109}), 1);
  EXPECT_DOUBLE_EQ(g.zooms[1].lo.x, 25);
  EXPECT_DOUBLE_EQ(g.zooms[1].hi.x, 37.5);
  EXPECT_DOUBLE_EQ(g.zooms[1].hi.y, 37.5);
  // Row 109 is 99 pixels below the top, not 100: 50 - 0.99 * 25 = 25.25, just short of the old
  // lower limit.
  EXPECT_DOUBLE_EQ(g.zooms[1].lo.y, 25.25);
  EXPECT_EQ(g.ZoomCount(), 3u);
}

TEST_F(PointGraphZoom, PopAndBaseReturnThroughTheHistory) {
  g.InitZooms();
  EXPECT_TRUE(g.ZoomEmpty());
  // With only the base entry left, popping succeeds but draws nothing and keeps that entry.
  EXPECT_TRUE(g.PopZoom(canvas.dc));
  g.BaseZoom(canvas.dc);
  EXPECT_TRUE(g.zooms.empty());
  EXPECT_EQ(g.ZoomCount(), 1u);

  g.DoZoom(canvas.dc, tagRECT{35, 10, 60, 60});
  g.DoZoom(canvas.dc, tagRECT{10, 60, 60, 109});
  g.PopZoom(canvas.dc);
  // Popping redraws the entry now on top, the first zoom with its upper x of 50, not the removed
  // one with 37.5.
  EXPECT_DOUBLE_EQ(g.zooms.back().hi.x, 50);
  g.DoZoom(canvas.dc, tagRECT{10, 60, 60, 109});
  // Cleared so that the count below shows that BaseZoom skips the intermediate level and redraws
  // once.
  g.zooms.clear();
  g.BaseZoom(canvas.dc);
  ASSERT_EQ(g.zooms.size(), 1u);
  EXPECT_DOUBLE_EQ(g.zooms[0].lo.x, 0);
  EXPECT_DOUBLE_EQ(g.zooms[0].hi.x, 100);
  EXPECT_DOUBLE_EQ(g.zooms[0].hi.y, 50);
  EXPECT_EQ(g.ZoomCount(), 1u);
}

TEST_F(PointGraphZoom, NearlyEqualLimitsAreRefused) {
  struct Case {
    double lo, hi;
    bool accepted;
  } cases[] = {{1.000001, 1.000002, false}, {1.00001, 1.00002, true}, {0, 10, true}, {5, 5, false},
               {-3, 7, true}, {0.0012345, 0.0012346, true}, {123456.0, 123457.0, true}};
  for (const Case& c : cases) {
    // Both z values are 0 in accepted cases too, so an empty z range does not block a zoom.
    RPOINT lo{c.lo, 0, 0}, hi{c.hi, 1, 0};
    EXPECT_EQ(ImGraph::ZoomAccepted(lo, hi), c.accepted) << c.lo << " .. " << c.hi;
  }
  g.SetLimitsX(1.000001f, 1.000002f);
  g.InitZooms();
  EXPECT_EQ(g.DoZoom(canvas.dc, tagRECT{10, 10, 109, 109}), 0);
  EXPECT_TRUE(g.zooms.empty());
  EXPECT_EQ(g.ZoomCount(), 1u);
}

TEST_F(PointGraphZoom, PushStartsFromTheBaseLimits) {
  // Pushing onto an empty history first stores the axis limits as the base, hence two entries
  // afterwards.
  g.PushZoom(RPOINT{1, 2, 0}, RPOINT{3, 4, 0});
  RPOINT lo, hi;
  g.GetZoomBase(lo, hi);
  EXPECT_DOUBLE_EQ(hi.x, 100);
  g.GetZoomTop(lo, hi);
  EXPECT_DOUBLE_EQ(lo.y, 2);
  g.InitZooms();  // a history is kept
  EXPECT_EQ(g.ZoomCount(), 2u);
}

TEST(PointGraph, ViewWithoutAStackNeverZooms) {
  Canvas canvas(4, 4);
  TestGraph g(nullptr, ViewDataTR::kArrayPlot);
  g.SetLimitsX(0, 100);
  g.SetLimitsY(0, 100);
  g.InitZooms();
  EXPECT_TRUE(g.ZoomEmpty());
  EXPECT_EQ(g.DoZoom(canvas.dc, tagRECT{20, 20, 60, 60}), 0);
  EXPECT_TRUE(g.zooms.empty());
  RPOINT lo, hi;
  g.GetZoomTop(lo, hi);
  // Without a stack the top reads as zero and does not fall back to the limits of 100.
  EXPECT_DOUBLE_EQ(hi.x, 0);
}

TEST(PointGraph, ZoomHistoryLivesInTheSharedRecord) {
  Canvas canvas(4, 4);
  auto* first = new TestGraph;
  ViewDataTR* record = first->ViewData();
  first->SetLimitsX(0, 100);
  first->SetLimitsY(0, 100);
  first->InitZooms();
  first->DoZoom(canvas.dc, tagRECT{35, 10, 60, 60});
  // The second graph must attach before the first is deleted, so that the record still has a user.
  TestGraph second(record);
  delete first;  // the second user keeps the record
  EXPECT_EQ(second.ZoomCount(), 2u);
  RPOINT lo, hi;
  second.GetZoomTop(lo, hi);
  // The second graph never had limits set, so this 25 can only come from the first graph's zoom.
  EXPECT_DOUBLE_EQ(lo.x, 25);
}

TEST(PointGraph, DragsStayInsideThePlotRectangle) {
  Canvas canvas(130, 130);
  TestGraph g;
  EXPECT_FALSE(g.BeginSelectDrag(tagPOINT{5, 50}));
  ASSERT_TRUE(g.BeginSelectDrag(canvas.dc, tagPOINT{50, 50}));
  g.UpdateSelectDrag(canvas.dc, tagPOINT{80, 70});
  // The end point is clamped and the corners are sorted: x = 125 stops at 109, and y = 20 lies
  // above the start, so it becomes the top.
  g.EndSelectDrag(canvas.dc, tagPOINT{125, 20}, 1, 0);
  EXPECT_EQ(g.selected.left, 50);
  EXPECT_EQ(g.selected.top, 20);
  EXPECT_EQ(g.selected.right, 109);
  EXPECT_EQ(g.selected.bottom, 50);
  EXPECT_EQ(g.lastAdd, 1);
  EXPECT_EQ(g.lastToggle, 0);
  EXPECT_TRUE(canvas.inked().empty());  // the band is erased

  g.SetLimitsX(0, 100);
  g.SetLimitsY(0, 100);
  g.InitZooms();
  // Dragging upwards gives the rectangle 35, 10, 60, 60, whose bottom row 60 maps to y = 100 - 50
  // = 50.
  ASSERT_TRUE(g.BeginZoomDrag(tagPOINT{35, 60}));
  EXPECT_EQ(g.EndZoomDrag(canvas.dc, tagPOINT{60, 10}), 1);
  ASSERT_EQ(g.zooms.size(), 1u);
  EXPECT_DOUBLE_EQ(g.zooms[0].lo.x, 25);
  EXPECT_DOUBLE_EQ(g.zooms[0].lo.y, 50);
}

TEST(PointGraph, HeldObjectsKeepOneReference) {
  auto* names = new MvNames(3, 1);
  // The test's own reference keeps the object alive after the graph lets go, so its count can
  // still be read.
  names->AddRef();
  auto* map = new Vector(3, 0);
  map->AddRef();
  map->Set(1, 7.9f);
  map->Set(2, 2);
  {
    TestGraph g;
    g.SetRowNames(names);
    g.SetRowNames(names);  // the same object again stays alive
    g.SetPointLabels(names);
    // One reference is the test's, one the row names' and one the point labels'; setting the same
    // row names twice adds none.
    EXPECT_EQ(names->GetRefCount(), 3);
    g.SetSampleMap(map);
    // The stored 7.9 is truncated, not rounded.
    EXPECT_EQ(g.MapPoint(1), 7u);
    EXPECT_EQ(g.MapPoint(2), 2u);
    EXPECT_EQ(g.MapPoint(9), 9u);  // past the map's end
    // Clearing the map releases it at once and makes each point map to itself again.
    g.SetSampleMap(nullptr);
    EXPECT_EQ(g.MapPoint(1), 1u);
    EXPECT_EQ(map->GetRefCount(), 1);
  }
  EXPECT_EQ(names->GetRefCount(), 1);
  names->Release();
  map->Release();
}

TEST(PointGraph, InfoBoxSitsInThePlotCorner) {
  Canvas canvas(130, 130);
  TestGraph g;
  g.SetDrawRectBrush(0x404040, BS_SOLID, 0);
  g.SetInfoBoxText("info");
  g.ShowInfoBoxRect(canvas.dc);
  const tagRECT& r = g.InfoBox().GetRect();
  EXPECT_EQ(r.right, 109);
  EXPECT_EQ(r.bottom, 109);
  EXPECT_TRUE(g.InfoBox().IsShown());
  auto inked = canvas.inked();
  EXPECT_FALSE(inked.empty());
  for (const auto& q : inked)
    EXPECT_TRUE(q.first >= r.left && q.first < r.right && q.second >= r.top && q.second < r.bottom);
  TestGraph narrow;
  narrow.SetMinDimensions(100, 50);  // the plot is 99 wide
  narrow.SetInfoBoxText("info");
  narrow.ShowInfoBoxRect(canvas.dc);
  EXPECT_FALSE(narrow.InfoBox().IsShown());
}

TEST(PointGraph, TimerAddsOnlyWhileBenchmarking) {
  // Static, so that the lambda can read it without a capture.
  static DWORD now = 1000;
  platform::SetTickSource([] { return now; });
  TestGraph g;
  g.MarkTime();
  now = 1040;
  g.RecordTime();
  EXPECT_EQ(g.TimedDraws(), 0u);
  g.SetBenchMarking(1);
  // The mark is still the one from 1000, so this adds 40; the next pair adds 10, for a total of
  // 50.
  g.RecordTime();
  g.MarkTime();
  now = 1050;
  g.RecordTime();
  EXPECT_EQ(g.TimedDraws(), 2u);
  EXPECT_EQ(g.LastElapsed(), 10u);
  EXPECT_EQ(g.TotalTime(), 50u);
  // The tick source outlives this test, so later ones would otherwise keep reading the frozen
  // clock.
  platform::SetTickSource(nullptr);
}

}  // namespace
