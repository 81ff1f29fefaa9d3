/*
 * Exercises the dendrogram's view object with a null constructor argument, so no chart stands
 * behind it. The tests ask for its verb table, the kinds of data it accepts, its answers to input,
 * sizing and printing while it holds no dendrogram, and its menu. The option preview needs
 * preferences and therefore runs on a fixture that makes them. It is checked by pixels, whose
 * places come from a second dendrogram built on the same tree.
 */
#include "qem/views/dendrogram_plot.h"

#include <gtest/gtest.h>

#include <vector>

#include "grafon/windows/mv_event.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/frame/menu_item_info.h"
#include "qem/library/library_state.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "testing/mv_canvas.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

// The two tools are appended behind the base verbs: with 115 entries they take the last places,
// 113 and 114, so a base verb such as SelChange keeps its number 83.
TEST(DendrogramPlotTest, VerbTableGrowsByTheTwoTools) {
  DendrogramPlot view(nullptr);
  ASSERT_NE(view.VerbNames(), nullptr);
  EXPECT_EQ(view.VerbNames()->Size(), 115u);
  EXPECT_EQ(view.TranslateVerb("InfoTool"), 113u);
  EXPECT_EQ(view.TranslateVerb("SelectTool"), 114u);
  EXPECT_EQ(view.TranslateVerb("SelChange"), 83u) << "the base places stay";
  EXPECT_EQ(view.GetViewID(), 7u);
  EXPECT_STREQ(view.GetViewName(), "Dendrogram");
  EXPECT_TRUE(view.IsMetafileCaptureAllowed());
}

// Of the kinds 0 to 4 only 3 is accepted, and a null pointer is answered with a plain refusal.
TEST(DendrogramPlotTest, ShowsOnlyClusterResults) {
  DendrogramPlot view(nullptr);
  for (ULONG kind : {0u, 1u, 2u, 3u, 4u}) {
    ViewInfo* info = new ViewInfo(kind);
    info->AddRef();
    EXPECT_EQ(view.CanShowData(info), kind == 3) << "class " << kind;
    info->Release();
  }
  EXPECT_FALSE(view.CanShowData(nullptr));
}

// The active chart is cleared first so that the view has no chart to fall back on. Pointer and
// text events must then report 0, SetSize still reports 1, and one print page is announced.
TEST(DendrogramPlotTest, WithoutADendrogramNothingHappens) {
  qemLibraryState().activeChart = nullptr;
  DendrogramPlot view(nullptr);
  MvPointerEvent e;
  for (ULONG kind = 0; kind <= 7; ++kind) {
    e.kind = kind;
    EXPECT_EQ(view.PointerEvt(e), 0) << "kind " << kind;
  }
  MvTextEvent key;
  EXPECT_EQ(view.TextEvt(key), 0);
  EXPECT_EQ(view.SetSize(0, 0, 100, 100, 0), 1);
  view.Print(nullptr);
  view.PrintPreview(nullptr);
  auto* info = new ViewVerbInfo;
  info->AddRef();
  DataType* pages = view.DoVerb("GetPrintPages", info);
  EXPECT_EQ(info->GetNumPages(), 1u);
  // The pages object may be null here, so it is released only if one came back; the verbs below
  // must return a Ulong, which is asserted before it is read.
  if (pages) pages->Release();
  for (ULONG id : {0ul, 0xFFFFFFFFul}) {
    info->SetMenuID(id);
    DataType* state = view.DoVerb("GetEnabled", info);
    ASSERT_NE(dynamic_cast<Ulong*>(state), nullptr);
    EXPECT_EQ(dynamic_cast<Ulong*>(state)->Get(), 0u) << "menu id " << id << " is never enabled";
    state->Release();
  }
  DataType* made = view.DoVerb("ActivateClass", info);
  ASSERT_NE(dynamic_cast<Ulong*>(made), nullptr);
  EXPECT_EQ(dynamic_cast<Ulong*>(made)->Get(), 0u);
  made->Release();
  info->Release();
}

// The preferences at their defaults.
class DendrogramPlotPrefsTest : public qemtest::PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    makePrefs();
  }
};

// The canvas starts in 0x123456, so a pixel found white was painted by the preview and is not
// leftover canvas.
TEST_F(DendrogramPlotPrefsTest, PreviewMarksTheSecondAndThirdSamples) {
  testkit::MvCanvas canvas(640, 480, 0x123456);
  RECT extent{0, 0, 640, 480};
  canvas.dc.SetExtent(extent);
  DendrogramPlot view(nullptr);
  view.ShowOptionPlot(canvas.dc);
  // The same tree, laid out alike, gives the leaves' rows: SmpD, SmpB, SmpC, SmpA from the top.
  auto* data = new ClusterDataSet(3);
  data->AddRef();
  const LONG high[3] = {4, 3, 4}, low[3] = {2, 1, 3}, samples[3] = {2, 2, 4};
  const float similarity[3] = {0.8654240f, 0.4111330f, 0.0f};
  for (ULONG k = 0; k < 3; ++k) {
    data->IdxHigh_Set(k, high[k]);
    data->IdxLo_Set(k, low[k]);
    data->NumSamps_Set(k, samples[k]);
    data->MrDist_Set(k, similarity[k]);
  }
  // Built only for its geometry, on the same 640 by 480 rectangle as the preview; it is never
  // painted. NodePixel is read after SetAxes.
  Dendrogram d(data, nullptr, tagRECT{0, 0, 640, 480}, HINSTANCE{}, nullptr, nullptr);
  data->Release();
  d.SetAxes();
  const int x = d.Zoom().left + 2;
  const COLORREF mark = 0x800000, back = 0xFFFFFF;
  EXPECT_EQ(canvas.at(x, d.NodePixel(d.Leaf(1)).y), mark) << "SmpB";
  EXPECT_EQ(canvas.at(x, d.NodePixel(d.Leaf(2)).y), mark) << "SmpC";
  EXPECT_EQ(canvas.at(x, d.NodePixel(d.Leaf(0)).y), back) << "SmpA";
  EXPECT_EQ(canvas.at(x, d.NodePixel(d.Leaf(3)).y), back) << "SmpD";
  // The cursor at similarity 0.9: its dotted line crosses the zoom pane at x 0.1.
  const int cursor = d.GetAxis(Dendrogram::kZoomX).ScaleCoord(0.1f);
  // A dotted line leaves gaps, so more than a third of the rows is enough. The pixel three columns
  // to the right must be background, which tells a line from a filled area.
  int crossed = 0;
  for (int y = d.Zoom().top; y < d.Zoom().bottom; ++y) crossed += canvas.at(cursor, y) != back;
  EXPECT_GT(crossed, (d.Zoom().bottom - d.Zoom().top) / 3);
  EXPECT_EQ(canvas.at(cursor + 3, d.Zoom().top + 200), back);
}

}  // namespace

namespace {

TEST(DendrogramPlotTest, MenuAddsTheDendrogramPopup) {
  DendrogramPlot view(nullptr);
  MenuItemInfoBuf* menu = view.EnumMenuItems();
  ASSERT_NE(menu, nullptr);
  MenuItemInfo* popup = nullptr;
  // Entries are found by their order number, not their place: 900 is the popup in the view's menu,
  // 240 the tools submenu within it.
  for (UINT i = 0; i < MenuItemCount(menu); ++i)
    if (MenuItemAt(menu, i)->GetOrder() == 900) popup = MenuItemAt(menu, i);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(popup->GetKind(), MIK_Popup);
  MenuItemInfo* tools = nullptr;
  std::vector<unsigned> orders;
  MenuItemInfoBuf* items = popup->GetPopupMenu();
  for (UINT i = 0; i < MenuItemCount(items); ++i) {
    orders.push_back(MenuItemAt(items, i)->GetOrder());
    if (MenuItemAt(items, i)->GetOrder() == 240) tools = MenuItemAt(items, i);
  }
  EXPECT_EQ(orders.front(), 100u);
  EXPECT_EQ(orders.back(), 260u);
  ASSERT_NE(tools, nullptr);
  MenuItemInfoBuf* toolItems = tools->GetPopupMenu();
  ASSERT_EQ(MenuItemCount(toolItems), 4u);
  struct Want {
    const char* verb;
    unsigned char flags;
    unsigned short key;
  } want[] = {{"SelectTool", 1, 0x70}, {"", 0, 0x71}, {"InfoTool", 1, 0x72}, {"", 0, 0x73}};
  for (UINT i = 0; i < 4; ++i) {
    MenuItemInfo* item = MenuItemAt(toolItems, i);
    EXPECT_STREQ(item->GetVerb() ? item->GetVerb() : "", want[i].verb);
    EXPECT_EQ(item->GetAccelFlags(), want[i].flags);
    EXPECT_EQ(item->GetAccelKey(), want[i].key);
  }
  // The popup, tools and item pointers all lead into this list, so it is released only after the
  // last of them has been read.
  ReleaseMenuList(menu);
}

}  // namespace
