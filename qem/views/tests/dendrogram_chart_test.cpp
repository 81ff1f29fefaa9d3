// The dendrogram in chart windows of a shown host, driven by injected pointer input: the
// selection drag, the cursors of the hover, the leaf information; what one chart selects reaches
// a second chart; the texts and labels are on screen where the layout puts them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_chart_pane.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/dendrogram.h"
#include "qem/views/dendrogram_plot.h"
#include "qem/views/view_info.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "platform/kernel/ini_file.h"
#include "velmar/data/color_buffer.h"
#include "qem/workspace/central_data.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/views/tests/dendrogram_test_text.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

using dgtest::Shot;
using dgtest::shows;

// The client area of a window once it has painted.
Shot shoot(HWND window) {
  UpdateWindow(window);
  RECT c{};
  GetClientRect(window, &c);
  Shot s;
  s.width = c.right;
  s.height = c.bottom;
  HDC dc = GetDC(window);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) s.pixels.push_back(GetPixel(dc, x, y));
  ReleaseDC(window, dc);
  return s;
}

constexpr const char* kCursorNames[] = {"DEND_CUR_QUESTION", "SHARED_CUR_SELECT", "DEND_CUR_CRNDE", "DEND_CUR_CRNDW"};

class DendrogramChartTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
    // The preferences' defaults (a folder of the test's own) and a colour sequence of three.
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    qemLibraryState().prefs = new UserPref;
    qemLibraryState().prefs->AddRef();
    auto* sequence = new ColorBuffer(3, 0, 1, 0);
    for (COLORREF c : {0x0000A0u, 0x00A000u, 0xA00000u}) sequence->Add(c);
    qemCSSet(sequence);
    makeTable(2, 0, 0, 4);
    auto* samples = new MvNames(4, 1);
    for (ULONG k = 0; k < 4; ++k) samples->Set(k + 1, (std::string("Smp") + char('A' + k)).c_str());
    ASSERT_TRUE(table()->SetSampleNames(samples));
    for (const char* name : kCursorNames) RegisterCursorResource(qemHInstance(), name);
    // A shown host with room for two charts, so input finds them.
    HWND main = host().GetFrame()->GetHandle();
    ShowWindow(main, SW_SHOWNORMAL);
    MoveWindow(main, 0, 0, 1000, 720, TRUE);
    MoveWindow(host().GetClientWindowHandle(), 0, 0, 990, 700, TRUE);
    xcl = makeSet("Set", {}, {});
    // The preference preview's tree: drawing order 3, 1, 2, 0.
    auto* data = new ClusterDataSet(3);
    const LONG high[3] = {4, 3, 4}, low[3] = {2, 1, 3}, counts[3] = {2, 2, 4};
    const float similarity[3] = {0.8654240f, 0.4111330f, 0.0f};
    for (ULONG k = 0; k < 3; ++k) {
      data->IdxHigh_Set(k, high[k]);
      data->IdxLo_Set(k, low[k]);
      data->NumSamps_Set(k, counts[k]);
      data->MrDist_Set(k, similarity[k]);
    }
    data->DistMax_Set(2.541640f);
    ULONG hd = registered(new Datum(data, "clusters"), data, "clusters");
    ASSERT_NE(hd, kNoHandle);
    auto* pd = new PlotDescriptor(xcl);
    pd->SetViewInfo(new ViewInfo(3));
    pd->SetViewID(VIEW_DENDROGRAM);
    pd->SetDataHandle(hd);
    pd->SetSelectionID("Sample", SEL_SAMPLES);
    tree = registered(new Datum(pd, "tree"), pd, "tree");
    ASSERT_NE(tree, kNoHandle);
  }
  void TearDown() override {
    qemtest::EndSelections();
    ChartFixture::TearDown();
    qemCSSet(nullptr);
    qemLibraryState().prefs->Release();
    qemLibraryState().prefs = nullptr;
  }
  static ULONG registered(Datum* node, DataType* data, const char* name) {
    MvName* n = new MvName(name, 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, data, n);
    n->Release();
    return h;
  }
  // A chart of the tree with the library's own views, moved to the given place in the client.
  MvChart* open(int left = 0, int width = 480, int height = 360) {
    ViewFactory kept = qemVSMSetViewFactory(nullptr);
    INT h = qemOpenPlotDatum(tree);
    qemVSMSetViewFactory(kept);
    MvChart* chart = h >= 0 ? charts()->GetChart(h) : nullptr;
    if (chart) MoveWindow(chart->GetWindowHandle(), left, 0, width, height, TRUE);
    return chart;
  }
  static DendrogramPlot* serverOf(MvChart* c) {
    return dynamic_cast<DendrogramPlot*>(c->GetRootPlot()->GetViewObjectPtrForThisPlot());
  }
  static Dendrogram* dendrogramOf(MvChart* c) {
    DendrogramPlot* server = serverOf(c);
    return server ? server->GetDendrogram() : nullptr;
  }
  static HWND paneOf(MvChart* c) { return c->GetPaneWindow()->GetWindowHandle(); }
  // Injected at a point of the pane's client area, then the messages run.
  static void mouse(HWND pane, LONG x, LONG y, DWORD keys, platform::MouseKind kind) {
    POINT p{x, y};
    ClientToScreen(pane, &p);
    ASSERT_TRUE(platform::InjectMouse(p, keys, kind));
    pump();
  }
  // A hover to the start, then press, move and release, with the modifier key held if one is given.
  static void drag(HWND pane, tagPOINT from, tagPOINT to, int modifier = 0) {
    mouse(pane, from.x, from.y, 0, platform::MouseKind::Move);
    if (modifier) {
      SetFocus(pane);
      ASSERT_TRUE(platform::InjectKey(modifier, true));
    }
    mouse(pane, from.x, from.y, MK_LBUTTON, platform::MouseKind::Press);
    mouse(pane, (from.x + to.x) / 2, (from.y + to.y) / 2, MK_LBUTTON, platform::MouseKind::Move);
    mouse(pane, to.x, to.y, MK_LBUTTON, platform::MouseKind::Move);
    mouse(pane, to.x, to.y, MK_LBUTTON, platform::MouseKind::Release);
    if (modifier) {
      ASSERT_TRUE(platform::InjectKey(modifier, false));
    }
    pump();
  }
  static std::vector<ULONG> selected(Dendrogram* d) {
    std::vector<ULONG> out;
    for (ULONG leaf = 0; leaf < d->LeafCount(); ++leaf)
      if (d->IsSelected(leaf)) out.push_back(leaf);
    return out;
  }
  static LONG leafY(Dendrogram* d, ULONG leaf) {
    d->SetAxes();
    return d->NodePixel(d->Leaf(leaf)).y;
  }
  ULONG xcl = 0;
  ULONG tree = kNoHandle;
};

TEST_F(DendrogramChartTest, DragsOverTheLabelsSelectAddAndToggleAndASecondChartShowsTheSelection) {
  MvChart* first = open(0);
  MvChart* second = open(490);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  HWND pane = paneOf(first);
  shoot(pane);
  shoot(paneOf(second));
  Dendrogram* d = dendrogramOf(first);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->GetDspSize(), kViewSizeFull);
  const LONG x0 = d->Labels().left + 4, x1 = d->Labels().right - 4;
  auto over = [&](ULONG a, ULONG b) {
    return std::pair<tagPOINT, tagPOINT>{{x0, leafY(d, a) - 2}, {x1, leafY(d, b) + 2}};
  };
  // Drawing order 3, 1, 2, 0: the first two labels.
  auto [from, to] = over(3, 1);
  drag(pane, from, to);
  d = dendrogramOf(first);
  EXPECT_EQ(selected(d), (std::vector<ULONG>{1, 3}));
  DataType* stored = qemSELGet(xcl, "Sample", nullptr);
  ASSERT_NE(stored, nullptr);
  auto* bits = dynamic_cast<DataBitmap*>(stored);
  ASSERT_NE(bits, nullptr);
  std::vector<bool> got;
  for (ULONG i = 0; i < bits->NumBits(); ++i) got.push_back(bits->TestBit(bits->GetBaseIndex() + i));
  EXPECT_EQ(got, (std::vector<bool>{false, true, false, true})) << "samples 2 and 4 stored";
  Dendrogram* other = dendrogramOf(second);
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(selected(other), (std::vector<ULONG>{1, 3})) << "the change notice reached the second chart";
  // The second chart shows the marks beside exactly those leaves.
  Shot shown = shoot(paneOf(second));
  const LONG markX = other->Zoom().left + 2;
  const ULONG mark = other->GetPlotInfo().selectColor;
  for (ULONG leaf = 0; leaf < 4; ++leaf)
    EXPECT_EQ(shown.at(markX, leafY(other, leaf)) == mark, leaf == 1 || leaf == 3) << "leaf " << leaf;

  std::tie(from, to) = over(2, 0);
  drag(pane, from, to, VK_SHIFT);
  EXPECT_EQ(selected(dendrogramOf(first)), (std::vector<ULONG>{0, 1, 2, 3})) << "shift adds";
  std::tie(from, to) = over(1, 2);
  drag(pane, from, to, VK_CONTROL);
  EXPECT_EQ(selected(dendrogramOf(first)), (std::vector<ULONG>{0, 3})) << "control toggles";
  EXPECT_EQ(selected(dendrogramOf(second)), (std::vector<ULONG>{0, 3}));
}

TEST_F(DendrogramChartTest, HoverShowsTheCursorOfEachZone) {
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  HWND pane = paneOf(chart);
  shoot(pane);
  Dendrogram* d = dendrogramOf(chart);
  ASSERT_NE(d, nullptr);
  const tagRECT& handle = d->ZoomHandle();
  struct Case {
    LONG x, y;
    HCURSOR cursor;
    const char* zone;
  } cases[] = {
      {d->Labels().left + 20, leafY(d, 1), LoadCursor(qemHInstance(), "SHARED_CUR_SELECT"), "labels"},
      {(handle.left + handle.right) / 2, handle.top + 2, LoadCursor(0, IDC_SIZEWE), "handle"},
      {d->Zoom().right - 2, (d->Zoom().top + d->Zoom().bottom) / 2, LoadCursor(qemHInstance(), "DEND_CUR_CRNDE"),
       "zoom pane's right edge"},
      {(d->Zoom().left + d->Zoom().right) / 2, (d->Zoom().top + d->Zoom().bottom) / 2, LoadCursor(0, IDC_ARROW),
       "zoom pane"},
  };
  for (const Case& c : cases) {
    ASSERT_NE(c.cursor, HCURSOR{0}) << c.zone;
    mouse(pane, c.x, c.y, 0, platform::MouseKind::Move);
    EXPECT_EQ(GetCursor(), c.cursor) << c.zone;
  }
}

TEST_F(DendrogramChartTest, InformationTextsLabelsAndTheLeafInformationAreOnScreen) {
  MvChart* chart = open(0, 660, 520);
  ASSERT_NE(chart, nullptr);
  HWND pane = paneOf(chart);
  Dendrogram* d = dendrogramOf(chart);
  ASSERT_NE(d, nullptr);
  Shot shown = shoot(pane);
  const DendrPlotInfo info = d->GetPlotInfo();
  DendrogramFonts& fonts = qemDendrogramFonts();
  // The link method's name, and the cursor resting on the root: similarity 0 at the cursor.
  for (const char* text : {"Single", "CURSOR", "Similarity: 0.000 ", "NODE"})
    EXPECT_TRUE(shows(shown, d->Information(), fonts.info, text, info.backColor)) << text;
  // Each label in its leaf's colour, on its leaf's line.
  const char* names[4] = {"SmpA", "SmpB", "SmpC", "SmpD"};
  for (ULONG leaf = 0; leaf < 4; ++leaf) {
    ULONG kept = fonts.leaf.GetColor();
    fonts.leaf.SetColor(d->LeafColor(leaf));
    const LONG y = leafY(d, leaf), h = static_cast<LONG>(info.leafLineHeight);
    tagRECT line{d->Labels().left, y - h, d->Labels().right, y + h};
    EXPECT_TRUE(shows(shown, line, fonts.leaf, names[leaf], info.backColor)) << names[leaf];
    fonts.leaf.SetColor(kept);
  }
  // A click on the join of leaves 3 and 1 (similarity 0.865424) shows that node.
  d->SetAxes();
  tagPOINT node = d->NodePixel(d->Leaf(3)->parent);
  mouse(pane, node.x, node.y, 0, platform::MouseKind::Move);
  mouse(pane, node.x, node.y, MK_LBUTTON, platform::MouseKind::Press);
  mouse(pane, node.x, node.y, MK_LBUTTON, platform::MouseKind::Release);
  EXPECT_EQ(d->CurrentNode(), d->Leaf(3)->parent);
  shown = shoot(pane);
  char distance[32];
  std::snprintf(distance, sizeof distance, "Distance: %6.3f", 2.541640 * (1.0 - 0.8654240));
  for (const char* text : {"Similarity: 0.865", static_cast<const char*>(distance), "Descendants: 2"})
    EXPECT_TRUE(shows(shown, d->Information(), fonts.info, text, info.backColor)) << text;
  EXPECT_FALSE(shows(shown, d->Information(), fonts.info, "Descendants: 4", info.backColor)) << "the root's no more";

  // The information tool: pressed over a leaf's line, the leaf's name shows in the zoom pane.
  if (DataType* done = serverOf(chart)->DoVerb("InfoTool", nullptr)) done->Shake();
  const LONG y = leafY(d, 2);
  mouse(pane, d->Zoom().left + 4, y, MK_LBUTTON, platform::MouseKind::Press);
  EXPECT_EQ(d->ShownLeaf(), 3u) << "leaf 2 is sample 3";
  mouse(pane, d->Zoom().left + 4, y, MK_LBUTTON, platform::MouseKind::Release);
  EXPECT_EQ(d->ShownLeaf(), 0u) << "the box goes with the button";
}

// The dendrogram's own invalidating name is the selection's: the notice its own drag sends
// rebuilds it while the drag's call is still running in the old one, which goes only after.
TEST_F(DendrogramChartTest, ItsOwnSelectionNoticeInsideItsDragRebuildsIt) {
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  HWND pane = paneOf(chart);
  shoot(pane);
  Dendrogram* old = dendrogramOf(chart);
  ASSERT_NE(old, nullptr);
  auto* ids = new MvNames(1, 1);
  ids->Set(1, "Sample");
  auto* invalidating = new InvID(ids, chart->GetRootPlot()->GetPlotDescriptor()->GetDataHandle());
  invalidating->AddRef();
  old->SetInvalidateID(invalidating);
  invalidating->Release();
  drag(pane, {old->Labels().left + 4, leafY(old, 3) - 2}, {old->Labels().right - 4, leafY(old, 1) + 2});
  Dendrogram* made = dendrogramOf(chart);
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, old) << "made again by the notice";
  EXPECT_EQ(selected(made), (std::vector<ULONG>{1, 3})) << "and reads the selection the drag stored";
  // The new one takes input as the old one did.
  drag(pane, {made->Labels().left + 4, leafY(made, 2) - 2}, {made->Labels().right - 4, leafY(made, 0) + 2});
  EXPECT_EQ(selected(dendrogramOf(chart)), (std::vector<ULONG>{0, 2}));
}

// The cursor's handle dragged past the zoom pane stops at the pane's interior edge and the
// clusters are numbered again only when the button comes up; Enter zooms to the picked node and
// the Right key on the zoom node zooms out one level.
TEST_F(DendrogramChartTest, CursorDragAndZoomKeysThroughTheWindow) {
  MvChart* chart = open(0, 660, 520);
  ASSERT_NE(chart, nullptr);
  HWND pane = paneOf(chart);
  shoot(pane);
  Dendrogram* d = dendrogramOf(chart);
  ASSERT_NE(d, nullptr);
  const tagRECT z = d->Interior(d->Zoom());
  const tagRECT handle = d->ZoomHandle();
  const LONG y = (handle.top + handle.bottom) / 2, past = d->Zoom().right + 40;
  mouse(pane, (handle.left + handle.right) / 2, y, 0, platform::MouseKind::Move);
  mouse(pane, (handle.left + handle.right) / 2, y, MK_LBUTTON, platform::MouseKind::Press);
  mouse(pane, past, y, MK_LBUTTON, platform::MouseKind::Move);
  EXPECT_EQ(d->CursorPixel(false), z.right) << "stopped at the pane's interior edge";
  // Just left of the root: two clusters, numbered only on release.
  const LONG x = d->GetAxis(Dendrogram::kZoomX).ScaleCoord(0.99f);
  mouse(pane, x, y, MK_LBUTTON, platform::MouseKind::Move);
  EXPECT_EQ(d->ClusterOf(3), 0u) << "no renumbering while dragging";
  mouse(pane, x, y, MK_LBUTTON, platform::MouseKind::Release);
  std::vector<unsigned> clusters;
  for (ULONG leaf : {3u, 1u, 2u, 0u}) clusters.push_back(d->ClusterOf(leaf));
  EXPECT_EQ(clusters, (std::vector<unsigned>{1, 1, 2, 2}));

  // A click picks the join of leaves 3 and 1, Enter zooms to it, the Right key zooms out again.
  d->SetAxes();
  DgNode* join = d->Leaf(3)->parent;
  tagPOINT at = d->NodePixel(join);
  mouse(pane, at.x, at.y, 0, platform::MouseKind::Move);
  mouse(pane, at.x, at.y, MK_LBUTTON, platform::MouseKind::Press);
  mouse(pane, at.x, at.y, MK_LBUTTON, platform::MouseKind::Release);
  EXPECT_EQ(d->CurrentNode(), join);
  SetFocus(pane);
  ASSERT_TRUE(platform::InjectKey(VK_RETURN, true));
  pump();
  ASSERT_TRUE(platform::InjectKey(VK_RETURN, false));
  pump();
  EXPECT_EQ(d->ZoomNode(), join);
  SetFocus(pane);
  ASSERT_TRUE(platform::InjectKey(VK_RIGHT, true));
  pump();
  ASSERT_TRUE(platform::InjectKey(VK_RIGHT, false));
  pump();
  EXPECT_EQ(d->ZoomNode(), d->Root());
  EXPECT_EQ(d->CurrentNode(), d->Root());

  // Two quick clicks on the join are a double click, which zooms to it as Enter did.
  d->SetAxes();
  at = d->NodePixel(join);
  for (int click = 0; click < 2; ++click) {
    mouse(pane, at.x, at.y, MK_LBUTTON, platform::MouseKind::Press);
    mouse(pane, at.x, at.y, MK_LBUTTON, platform::MouseKind::Release);
  }
  EXPECT_EQ(d->ZoomNode(), join);
}

}  // namespace
