/*
 * Tests CompSelectionView as the layer between a plot node and its CompSelect graph: verbs,
 * drawing, captions, menus, ribbon, reloading and the preview. For most tests open() registers a
 * plot descriptor with settings and data and sets a view on it; InitPlot then takes over the
 * settings and the data, and Draw needs both. The round trip of a choice instead goes through a
 * chart opened by the library, and the preview builds its own graph. Results are read from the
 * graph, the log, the host's calls and canvas pixels.
 */
#include "qem/views/comp_selection_view.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/comp_select.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/views/view_factory.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/selection_functions.h"
#include "testing/scratch_log.h"
#include "testing/mv_canvas.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"

namespace {

using Canvas = testkit::MvCanvas;

// The second constructor argument is the base index, 0 here, so entries are set from 0. The list
// is returned without a reference added; whoever wants to keep it has to take one.
MvNames* namesOf(std::vector<const char*> texts) {
  MvNames* names = new MvNames(static_cast<ULONG>(texts.size()), 0u);
  for (ULONG k = 0; k < texts.size(); ++k) names->Set(k, texts[k]);
  return names;
}

// The view over a registered plot node of a table workspace: a one-curve result of five
// factors, its count stored as "Factors".
class CompSelectionViewTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
    makeTable(3, 0, 0, 3);
    set_ = makeSet("S1", {}, {});
  }
  void TearDown() override {
    // The view goes before the plot it was built on. Both pointers start as null, so a test that
    // never calls open() can be torn down as well.
    delete server;
    delete plot_;
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  // Without data the descriptor gets no data handle, and InitPlot can then apply the settings but
  // load nothing. The current view is overwritten and not deleted, so a test that opens twice must
  // delete the old one first.
  void open(bool withData = true) {
    PlotDescriptor* pd = new PlotDescriptor(set_);
    view = new ViewInfo(4);
    MvNames* names = namesOf({"Variance"});
    // The local reference covers only the handover; the settings share the contents, so it can be
    // dropped right after.
    names->AddRef();
    view->AxisNamesXShareContents(names);
    names->Release();
    view->AxisLabelXCompS_Set("Number of factors");
    pd->SetViewInfo(view);
    pd->SetViewID(2);
    pd->SetSelectionID("Factors", 2);
    if (withData) {
      Matrix* m = new Matrix(1, 5);
      const float values[] = {5, 3, 2, 1.5f, 1.2f};
      for (ULONG r = 1; r <= 5; ++r) m->Set(1, r, values[r - 1]);
      pd->SetDataHandle(registered(new Datum(m, "values"), m, "values"));
    }
    // The counter gives each registered plot its own name, plot1 and then plot2, when one test
    // opens more than once.
    std::string name = "plot" + std::to_string(++made_);
    ULONG h = registered(new Datum(pd, name.c_str()), pd, name.c_str());
    ASSERT_NE(h, kNoHandle);
    // The earlier plot can go only because its view has already been deleted by the test.
    delete plot_;
    plot_ = new MvPlot(kPlotSingle, qemDSMGet(h));
    server = new CompSelectionView(plot_);
    server->SetMvPlot(plot_);
    ASSERT_NE(server->GetCompSelect(), nullptr);
    // The corners are inclusive: 0 to 299 fills a canvas of 300 x 300.
    server->SetSize(0, 0, 299, 299, 0);
  }
  ULONG registered(Datum* node, DataType* data, const char* name) {
    MvName* n = new MvName(name, 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, data, n);
    n->Release();
    return h;
  }
  // Answers the verb's number, or -1 when the view returns nothing or something other than a
  // Ulong. The info object is held by a reference during the call, as the view is free to take and
  // drop references of its own.
  long verb(const char* text) {
    ViewVerbInfo* info = new ViewVerbInfo;
    info->AddRef();
    DataType* answer = server->DoVerb(text, info);
    info->Release();
    Ulong* number = dynamic_cast<Ulong*>(answer);
    long out = number ? static_cast<long>(number->Get()) : -1;
    if (answer) answer->Shake();
    return out;
  }
  CompSelectionView* server = nullptr;
  ViewInfo* view = nullptr;
  ULONG set_ = 0;

 private:
  int made_ = 0;
  MvPlot* plot_ = nullptr;
};

TEST_F(CompSelectionViewTest, TheVerbTableAndTheViewsNamesAndNoClassIsShownByIt) {
  CompSelectionView bare;
  // These seven verbs end at 119 in a table of 120 names, so adding or removing a verb shifts the
  // numbers or the size expected below.
  const std::pair<const char*, ULONG> places[] = {{"ZoomTool", 113},     {"InfoTool", 114},     {"SelectTool", 115},
                                                  {"InitSelection", 116}, {"GetSelection", 117}, {"SelectMulti", 118},
                                                  {"SelectClass", 119}};
  for (auto& p : places) EXPECT_EQ(bare.TranslateVerb(p.first), p.second) << p.first;
  EXPECT_EQ(bare.VerbNames()->Size(), 120u);
  EXPECT_STREQ(bare.GetViewName(), "Factor Select");
  EXPECT_EQ(bare.GetViewID(), 2u);
  EXPECT_TRUE(bare.IndependentOnly());
  // Class 4, which open() gives its settings, is refused just like the others.
  for (ULONG c = 1; c <= 5; ++c) {
    ViewInfo* settings = new ViewInfo(c);
    settings->AddRef();
    EXPECT_FALSE(bare.CanShowData(settings)) << "class " << c;
    settings->Release();
  }
}

// How often the log holds the text.
size_t count(const std::string& log, const std::string& text) {
  size_t n = 0;
  // The search goes on one character after each hit and ends when find reports npos.
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

TEST_F(CompSelectionViewTest, DrawingBeforeTheSettingsOrWithoutDataPostsWhyAndDrawsNothing) {
  testkit::ScratchLog log;
  const std::string unset = "into CompSelectionView :: Draw, m_bSpecsOK is false!";
  const std::string data = "into CompSelectionView :: Draw, m_bDataOK is false!";
  open();
  // The canvas starts in one flat colour, and inked() lists the pixels that differ from it. An
  // empty list therefore proves that nothing was drawn.
  Canvas canvas(300, 300, 0x123456);
  // Drawn before InitPlot, so both checks fail and each posts its own message once. The check for
  // the data pointer is not reached, hence its count of 0.
  server->Draw(&canvas.dc);
  EXPECT_EQ(count(log.Text(), unset), 1u);
  EXPECT_EQ(count(log.Text(), data), 1u);
  EXPECT_EQ(count(log.Text(), "m_pCompData is NULL"), 0u);
  EXPECT_EQ(canvas.inked(0x123456).size(), 0u);

  delete server;
  server = nullptr;
  // Now the settings are applied but the data is absent. The next Draw posts only the data
  // message: that count rises to 2 while the one for the settings stays at 1.
  open(false);
  server->InitPlot(nullptr);
  EXPECT_TRUE(server->IsConfigured());
  EXPECT_FALSE(server->IsLoaded());
  server->Draw(&canvas.dc);
  EXPECT_EQ(count(log.Text(), unset), 1u);
  EXPECT_EQ(count(log.Text(), data), 2u);
  EXPECT_EQ(canvas.inked(0x123456).size(), 0u);
}

TEST_F(CompSelectionViewTest, AMinimizedWindowShowsTheViewsIconInItsCorner) {
  open();
  server->InitPlot(nullptr);
  WNDCLASS wc{0, DefWindowProc, 0, 0, 0, "CompSelectionViewTestWindow"};
  RegisterClass(&wc);
  HWND window = CreateWindowEx(0, "CompSelectionViewTestWindow", "", WS_VISIBLE, 0, 0, 300, 300, 0, 0, 0, nullptr);
  ShowWindow(window, SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(window));
  Canvas drawn(300, 300, 0xFFFFFF), icon(300, 300, 0xFFFFFF);
  MvDC dc;
  // Draw learns from the window that it is minimized, while its output goes to the memory canvas,
  // where it can be compared.
  dc.Set(window, drawn.hdc(), 0);
  server->Draw(&dc);
  ASSERT_TRUE(DrawIcon(icon.hdc(), 2, 2, LoadIcon(qemHInstance(), "CMPS_ICON_REGULAR")));
  // Without this check two empty canvases would pass as equal, for instance if the icon could not
  // be loaded.
  EXPECT_GT(icon.inked(0xFFFFFF).size(), 0u);
  EXPECT_EQ(drawn.inked(0xFFFFFF), icon.inked(0xFFFFFF)) << "the icon alone, no plot";
  DestroyWindow(window);
}

TEST_F(CompSelectionViewTest, TheYCaptionIsTheOneShownCurvesNameOrResponse) {
  MvNames* names = new MvNames(3, 1u);
  names->Set(1, "Var");
  names->Set(2, "Press");
  names->Set(3, "Rss");
  names->AddRef();
  // A clear bit means a shown curve. Clearing bit 2 leaves Press as the only one shown and so
  // gives its name; with two shown, or none, no single name fits and the caption falls back to
  // Response.
  struct Case {
    std::vector<ULONG> clear;
    const char* want;
  } cases[] = {{{2}, "Press"}, {{1}, "Var"}, {{1, 3}, "Response"}, {{}, "Response"}};
  for (const Case& c : cases) {
    DataBitmap shown(3, true, 1);
    for (ULONG k : c.clear) shown.SetBit(k, false);
    EXPECT_STREQ(CompSelectionView::YCaption(&shown, names), c.want) << c.clear.size() << " clear";
  }
  EXPECT_STREQ(CompSelectionView::YCaption(nullptr, names), "Response");
  names->Release();
}

TEST_F(CompSelectionViewTest, InitPlotLoadsTheStoredCountAndInitSelectionTakesOnlyTheMarkerAway) {
  // Stored before the view loads, because InitPlot is what reads the count.
  qemSSMSetBestI("Factors", 3);
  open();
  ASSERT_EQ(server->InitPlot(nullptr), 1);
  ASSERT_TRUE(server->IsLoaded());
  CompSelect* g = server->GetCompSelect();
  EXPECT_EQ(g->GetChosenFactor(), 3u);
  EXPECT_EQ(g->GetCursorMode(), MvPlotData::kModeSelect);
  EXPECT_STREQ(g->AxisX().GetLabel(), "Number of factors");
  EXPECT_STREQ(g->AxisY().GetLabel(), "Response") << "no traces bitmap";
  // White as the XOR colour inverts every bit, so each marker pixel is bound to change whatever
  // lies beneath it. The exact comparison at the end depends on that.
  EXPECT_EQ(g->GetColor(MvPlotData::kMarkerColor), 0xFFFFFFu);
  Canvas marked(300, 300), plain(300, 300);
  server->Draw(&marked.dc);
  // Clears the choice in the graph only. The second drawing then has no marker, but everything
  // else must come out the same.
  verb("InitSelection");
  EXPECT_EQ(g->GetChosenFactor(), 0u);
  EXPECT_EQ(qemSSMGetBestI("Factors"), 3u) << "the stored count stays";
  server->Draw(&plain.dc);
  MappedMatrix* data = g->GetYData();
  // Factor 3 has the value 2, and the marker's centre sits on that point.
  int x = g->AxisX().ScaleCoord(3), y = g->AxisY().ScaleCoord(data->Get(1, 3));
  std::set<std::pair<int, int>> differ, diamond;
  for (int v = 0; v < 300; ++v)
    for (int u = 0; u < 300; ++u)
      if (marked.at(u, v) != plain.at(u, v)) differ.insert({u, v});
  for (int v = 0; v < 9; ++v)
    for (int u = 0; u < 9; ++u)
      if (CompSelect::OnDiamond(u, v)) diamond.insert({x - 4 + u, y - 4 + v});
  // Equality works both ways: no marker pixel is missing, and nothing besides the marker changed
  // between the two drawings.
  EXPECT_EQ(differ, diamond);
}

TEST_F(CompSelectionViewTest, ToolsSetTheModeAndSelectMultiAsksTheHost) {
  open();
  server->InitPlot(nullptr);
  CompSelect* g = server->GetCompSelect();
  verb("ZoomTool");
  EXPECT_EQ(g->GetCursorMode(), MvPlotData::kModeZoom);
  verb("InfoTool");
  EXPECT_EQ(g->GetCursorMode(), MvPlotData::kModeInfo);
  verb("SelectTool");
  EXPECT_EQ(g->GetCursorMode(), MvPlotData::kModeSelect);
  // GetSelection gives no number, and neither does SelectMulti, which passes the question on to
  // the host.
  EXPECT_EQ(verb("GetSelection"), -1);
  EXPECT_EQ(verb("SelectMulti"), -1);
  // Exactly one call: the tool verbs and GetSelection must not have reached the host.
  ASSERT_EQ(host().calls.size(), 1u);
  EXPECT_EQ(host().calls[0].topic, "SelectMultiDlg");
  EXPECT_EQ(host().calls[0].object, nullptr);
}

// One line per item: order, kind, then for commands the texts, verb, state and accelerator.
std::vector<std::string> describe(MenuItemInfoBuf* list) {
  // Turns a menu into plain lines, so that a mismatch can be read in the test output. A separator
  // gives only order and kind, a popup adds its texts, and a command also gets verb, state and
  // accelerator. A null verb is written as empty text.
  std::vector<std::string> out;
  for (UINT k = 0; k < MenuItemCount(list); ++k) {
    MenuItemInfo* i = MenuItemAt(list, k);
    std::string line = std::to_string(i->GetOrder()) + " " + MenuItemInfo::KindName(i->GetKind());
    if (i->GetKind() != MIK_Sep) {
      line += std::string(" ") + i->GetItemText(nullptr);
      line += std::string(" | ") + i->GetItemHintText(nullptr);
    }
    if (i->GetKind() == MIK_Entry)
      line += std::string(" | ") + (i->GetVerb() ? i->GetVerb() : "") + " " + std::to_string(i->GetState()) + " " +
              std::to_string(i->GetAccelFlags()) + " " + std::to_string(i->GetAccelKey());
    out.push_back(line);
  }
  return out;
}

// Checks for null first, because a std::string must not be built from a null pointer.
std::string lang(unsigned id) { return qemLangStr(id) ? qemLangStr(id) : "?"; }

TEST_F(CompSelectionViewTest, TheMenuAndTheRibbonAsTheTablesGiveThem) {
  open();
  MenuItemInfoBuf* menu = server->EnumMenuItems();
  ASSERT_NE(menu, nullptr);
  // The view's own popup is the last entry of the list, and the order of 900 confirms that it is
  // the right one.
  MenuItemInfo* own = MenuItemAt(menu, MenuItemCount(menu) - 1);
  ASSERT_EQ(own->GetOrder(), 900u);
  EXPECT_EQ(std::string(own->GetItemText(nullptr)), lang(10500));
  // The helpers build lines in the same form as describe() and take the texts from the string
  // table by number, so the test does not depend on the wording.
  auto popupLine = [](unsigned order, unsigned text, unsigned hint) {
    return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Popup) + " " + lang(text) + " | " + lang(hint);
  };
  auto commandLine = [](unsigned order, unsigned text, unsigned hint, const char* verb, int state, int flags, int key) {
    return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Entry) + " " + lang(text) + " | " + lang(hint) +
           " | " + verb + " " + std::to_string(state) + " " + std::to_string(flags) + " " + std::to_string(key);
  };
  auto separator = [](unsigned order) { return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Sep); };
  std::vector<std::string> want = {popupLine(100, 10501, 10502), popupLine(120, 10509, 10510),
                                   popupLine(140, 10515, 10516), separator(160),
                                   commandLine(180, 10547, 10548, "ExpandSubPlot", 0, 0, 0),
                                   commandLine(200, 10549, 10550, "ShrinkSubPlot", 0, 0, 0),
                                   separator(220), popupLine(240, 10525, 10526), popupLine(260, 10537, 10538),
                                   separator(280), commandLine(300, 10539, 10540, "SelectMulti", 1, 1, 0x7B),
                                   separator(320), commandLine(340, 10541, 10542, "", 0, 0, 0),
                                   commandLine(360, 10551, 10552, "", 1, 9, 'L')};
  MenuItemInfoBuf* items = own->GetPopupMenu();
  EXPECT_EQ(describe(items), want);
  // Position 7 is the popup with order 240: three popups, a separator, two commands and another
  // separator come before it.
  EXPECT_EQ(describe(MenuItemAt(items, 7)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10527, 10528, "SelectTool", 0, 1, 0x70),
                                      commandLine(101, 10529, 10530, "", 0, 1, 0x71),
                                      commandLine(102, 10531, 10532, "InfoTool", 1, 1, 0x72),
                                      commandLine(103, 10533, 10534, "ZoomTool", 1, 1, 0x73)}));
  EXPECT_EQ(describe(MenuItemAt(items, 0)->GetPopupMenu()),
            (std::vector<std::string>{commandLine(100, 10503, 10504, "NoPtLabel", 0, 0, 0),
                                      commandLine(101, 10505, 10506, "NumPtLabel", 0, 0, 0),
                                      commandLine(102, 10507, 10508, "NamePtLabel", 0, 0, 0),
                                      commandLine(103, 10556, 10557, "ClassPtLabel", 0, 0, 0)}));
  // Only here, since own and items point into this list.
  ReleaseMenuList(menu);

  RibbonGadgetInfoBuf* ribbon = server->EnumRibbonGadgets(nullptr);
  ASSERT_NE(ribbon, nullptr);
  std::vector<std::pair<ULONG, std::string>> seen;
  // The list is walked until Get answers null.
  for (unsigned k = 0; ribbon->Get(k); ++k) {
    RibbonGadgetInfo* g = ribbon->Get(k);
    // Verb and bitmap are asked of buttons only; any other gadget is noted with an empty text,
    // like the first and fifth entries.
    seen.push_back({ribbon->GetPrecedence(k), g->isButton() ? std::string(g->GetVerb()) + " " + g->GetBitmapName() : ""});
  }
  // Six at least, so that the last gadget checked is not one of the first five. What lies between
  // them is left open.
  ASSERT_GE(seen.size(), 6u);
  std::vector<std::pair<ULONG, std::string>> first(seen.begin(), seen.begin() + 5);
  EXPECT_EQ(first, (std::vector<std::pair<ULONG, std::string>>{{40000, ""},
                                                                {40200, "SelectTool SHARED_BMP_SELECT"},
                                                                {40400, "InfoTool SHARED_BMP_INFO"},
                                                                {40500, "ZoomTool SHARED_BMP_ZOOM"},
                                                                {0, ""}}));
  EXPECT_EQ(seen.back(), (std::pair<ULONG, std::string>{50500, "SelectMulti SHARED_BMP_AXIS_SELECT"}));
  delete ribbon;
}

// A chart of the library's own view: a click stores the count and announces the plot's own name,
// which comes back to the view while its graph broadcasts: the watched node is invalidated and the
// view reloads, reading the count it stored.
TEST_F(CompSelectionViewTest, AChoiceInAChartComesBackAsItsOwnNameAndReloadsTheView) {
  Matrix* m = new Matrix(1, 5);
  const float values[] = {5, 3, 2, 1.5f, 1.2f};
  for (ULONG r = 1; r <= 5; ++r) m->Set(1, r, values[r - 1]);
  ULONG hm = registered(new Datum(m, "values"), m, "values");
  PlotDescriptor* scores = new PlotDescriptor(set_);
  ULONG hs = registered(new Datum(scores, "scores"), scores, "scores");
  PlotDescriptor* pd = new PlotDescriptor(set_);
  ViewInfo* settings = new ViewInfo(4);
  pd->SetViewInfo(settings);
  pd->SetViewID(2);
  pd->SetDataHandle(hm);
  pd->SetSelectionID("Factors", 2);
  // The plot announces the name Scores and watches the node of the scores plot, whose validity
  // shows later whether the name came back.
  pd->SetInvalidateID(new InvID(namesOf({"Scores"}), hs), 0);
  ULONG hp = registered(new Datum(pd, "factors"), pd, "factors");
  // With no factory set, the chart builds the library's own view. The earlier factory is put back
  // before the assertion, as a failing ASSERT leaves the test at once.
  ViewFactory kept = qemVSMSetViewFactory(nullptr);
  INT chart = qemOpenPlotDatum(hp);
  qemVSMSetViewFactory(kept);
  ASSERT_GE(chart, 0);
  MvChart* c = charts()->GetChart(chart);
  auto* shown = dynamic_cast<CompSelectionView*>(c->GetRootPlot()->GetViewObjectPtrForThisPlot());
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(shown->IsLoaded());
  CompSelect* g = shown->GetCompSelect();
  const tagRECT& r = g->GetRect();
  // The rectangle's right and bottom are the last pixels in use, hence the + 1 for the canvas
  // size.
  Canvas canvas(r.right + 1, r.bottom + 1);
  g->DrawPlot(canvas.dc);
  ASSERT_TRUE(scores->areContentsValid());
  tagPOINT three{g->AxisX().ScaleCoord(3), g->AxisY().ScaleCoord(2)};
  g->BeginSelectDrag(canvas.dc, three);
  EXPECT_EQ(qemSSMGetBestI("Factors"), 3u);
  EXPECT_FALSE(scores->areContentsValid()) << "the plot's own name came back";
  // The reload runs while this graph is still inside BeginSelectDrag, so the view has to keep the
  // same graph object and may not replace it.
  ASSERT_EQ(shown->GetCompSelect(), g);
  EXPECT_EQ(g->GetChosenFactor(), 3u) << "reloaded with the stored count";
  EXPECT_TRUE(shown->IsLoaded());
}

class CompSelectionPreviewTest : public qemtest::PrefsFixture {};

TEST_F(CompSelectionPreviewTest, ThePreviewDrawsItsFiveValuesMarksFactorThreeAndLabelsPointTwo) {
  makePrefs();
  auto* sequence = new ColorBuffer(2, 0, 1, 0);
  for (ULONG c : {0x0000FFu, 0xFF0000u}) sequence->Add(c);
  // Set before the graph is built, since its single curve is expected in the first colour of the
  // sequence, 0x0000FF.
  qemCSSet(sequence);
  Canvas plotted(300, 300), previewed(300, 300);
  // The caller owns the graph and deletes it at the end of the test.
  CompSelect* g = CompSelectionView::NewPreviewGraph(tagRECT{0, 0, 300, 300});
  g->DrawPlot(plotted.dc);
  ASSERT_TRUE(g->IsOpened());
  EXPECT_STREQ(g->AxisX().GetLabel(), "X-Axis");
  EXPECT_STREQ(g->AxisY().GetLabel(), "Y-Axis");
  EXPECT_EQ(g->GetChosenFactor(), 3u);
  EXPECT_STREQ(g->InfoText(1), "#1: Variance");
  // These must match the values the preview itself plots, because the pixel positions are worked
  // out from them.
  const float values[] = {2, 0.5f, 0.25f, 0.75f, 1};
  auto pixel = [&](int i) {
    return std::make_pair(g->AxisX().ScaleCoord(static_cast<float>(i)), g->AxisY().ScaleCoord(values[i - 1]));
  };
  // The last factor lies on the plot's right edge, outside the curves' clip.
  for (int i = 1; i <= 4; ++i)
    EXPECT_EQ(plotted.at(pixel(i).first, pixel(i).second), 0x0000FFu) << "the curve through point " << i;
  auto three = pixel(3);
  // The diamond's top lies 4 pixels above its centre. White XORed with the interior colour gives
  // the inverse of the interior.
  EXPECT_EQ(plotted.at(three.first, three.second - 4), g->GetColor(MvPlotData::kInteriorColor) ^ 0xFFFFFFu)
      << "the diamond's top in the marker colour over the interior";

  CompSelectionView prototype;
  // Draws the same plot and adds the box, so the differences between the two canvases are the box
  // alone.
  prototype.ShowOptionPlot(previewed.dc);
  EXPECT_TRUE(prototype.IsConfigured() && prototype.IsLoaded());
  auto two = pixel(2);
  int boxed = 0, elsewhere = 0;
  for (int v = 0; v < 300; ++v)
    for (int u = 0; u < 300; ++u) {
      if (plotted.at(u, v) == previewed.at(u, v)) continue;
      // The box hangs to the lower right of point 2. The allowed area starts 2 pixels before the
      // point and reaches 120 across and 30 down; a changed pixel outside it counts as an error.
      bool nearTwo = u >= two.first - 2 && v >= two.second - 2 && u < two.first + 120 && v < two.second + 30;
      (nearTwo ? boxed : elsewhere) += 1;
    }
  EXPECT_GT(boxed, 5) << "the box at point 2";
  EXPECT_EQ(elsewhere, 0);
  delete g;
}

}  // namespace
