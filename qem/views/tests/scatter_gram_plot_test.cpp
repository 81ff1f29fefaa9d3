/*
 * Drives a ScatterGramPlot and its ScatterGram through verbs, pointer events and broadcasts, then
 * reads the results from the graph, the view settings, the stored selections or the drawn pixels.
 * Tests of settings and menus use open, which gives the plot axis names but no data; tests that
 * need points build a node with scatterNode and load it with openNode. The library state, colour
 * sequence and view factory are shared by the whole process, so tests that replace the printer,
 * preferences or factory put the former one back. A view is deleted before the plot it was built
 * over.
 */
#include "qem/views/scatter_gram_plot.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "grafon/printing/mv_printer.h"
#include "qem/charts/mv_plot.h"
#include "grafon/printing/framework_print.h"
#include "platform/gdi/printer.h"
#include "platform/user/window.h"
#include "grafon/plot/info_rect.h"
#include "grafon/plot/ref_line_table.h"
#include "grafon/windows/mv_event.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/numerics/vector.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/tests/prefs_fixture.h"
#include "platform/user/menu.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/scatter_gram.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/views/view_verb_info.h"
#include "testing/mv_canvas.h"
#include "velmar/data/text_string.h"
#include "velmar/data/color_buffer.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "platform/kernel/ini_file.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/numerics/mapped_matrix.h"
#include "velmar/numerics/matrix.h"
#include "qem/workspace/selection_functions.h"

namespace {

// A scatter view over a registered plot node of a table workspace, with a recording host.
class ScatterGramPlotTest : public qemtest::ChartFixture {
 protected:
  // The base fixture comes first because the table and the exclusion set are made in its
  // workspace. The set's handle, kept in set_, goes into the descriptors and is the key under
  // which tests read stored selections.
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
    makeTable(3, 1, 0, 3);  // one class variable
    set_ = makeSet("S1", {}, {});
  }
  // Undoes SetUp in reverse, with the view going before its plot because it was built over that
  // plot.
  void TearDown() override {
    delete server;
    delete plot_;
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  // The view over a plot whose settings name the given x-axis names.
  void open(std::vector<const char*> columns, ULONG x, ULONG y) {
    // This descriptor gets no data handle and no view id, so tests that use open work on settings,
    // menus and verbs without points.
    PlotDescriptor* pd = new PlotDescriptor(set_);
    view = new ViewInfo(2);
    MvNames* names = new MvNames(static_cast<ULONG>(columns.size()), 0u);
    for (ULONG k = 0; k < columns.size(); ++k) names->Set(k, columns[k]);
    // The local reference keeps the names alive across the sharing call; after the release only
    // the settings' hold on them remains.
    names->AddRef();
    view->AxisNamesXShareContents(names);
    names->Release();
    view->IdxAxisXScat_Set(x);
    view->IdxAxisYScat_Set(y);
    pd->SetViewInfo(view);
    // The counter gives each node a name of its own, "plot1" then "plot2", so one test can open
    // several plots in the same workspace.
    std::string name = "plot" + std::to_string(++made_);
    Datum* node = new Datum(pd, name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, pd, n);
    n->Release();
    ASSERT_NE(h, kNoHandle);
    // Frees the previous plot, but server is simply overwritten below. A test that calls open a
    // second time must therefore delete the old view itself beforehand.
    delete plot_;
    plot_ = new MvPlot(kPlotSingle, qemDSMGet(h));
    server = new ScatterGramPlot(plot_);
    server->SetMvPlot(plot_);
    ASSERT_NE(server->GetScatterGram(), nullptr);
  }
  // The answer of a verb as a number; -1 for no answer.
  long verb(const char* text) {
    ViewVerbInfo* info = new ViewVerbInfo;
    info->AddRef();
    DataType* answer = server->DoVerb(text, info);
    info->Release();
    // A null answer and an answer that is not a Ulong both fail this cast, so both come out as -1.
    // The number is copied before Shake, which is the last use of the answer.
    Ulong* number = dynamic_cast<Ulong*>(answer);
    long out = number ? static_cast<long>(number->Get()) : -1;
    if (answer) answer->Shake();
    return out;
  }
  // A plot node over a result matrix of the rows (x, y), shown as a 2-D scatter of the
  // "Sample" selection, its settings naming the columns; tweak sees both before they are stored.
  ULONG scatterNode(std::vector<std::pair<float, float>> rows, std::vector<const char*> columns = {"A", "B"},
                    std::function<void(PlotDescriptor*, ViewInfo*)> tweak = nullptr) {
    Matrix* m = new Matrix(2, static_cast<ULONG>(rows.size()));
    // Set takes column, row and value, counted from 1. For rows {{1, 1}, {2, 4}} the second pair
    // is stored as column 1, row 2 = 2 and column 2, row 2 = 4.
    for (ULONG i = 1; i <= rows.size(); ++i) m->Set(1, i, rows[i - 1].first), m->Set(2, i, rows[i - 1].second);
    std::string name = "values" + std::to_string(++made_);
    Datum* values = new Datum(m, name.c_str());
    MvName* valuesName = new MvName(name.c_str(), 0);
    valuesName->AddRef();
    ULONG hm = qemDSMAdd(values, m, valuesName);
    valuesName->Release();
    EXPECT_NE(hm, kNoHandle);
    PlotDescriptor* pd = new PlotDescriptor(set_);
    ViewInfo* settings = new ViewInfo(2);
    // An empty list leaves the settings without axis names, which the test of the logged retagging
    // failure relies on.
    if (!columns.empty()) {
      MvNames* names = new MvNames(static_cast<ULONG>(columns.size()), 0u);
      for (ULONG k = 0; k < columns.size(); ++k) names->Set(k, columns[k]);
      names->AddRef();
      settings->AxisNamesXShareContents(names);
      names->Release();
    }
    settings->IdxAxisXScat_Set(1);
    settings->IdxAxisYScat_Set(2);
    pd->SetViewID(VIEW_SCATTER_2D);
    pd->SetDataHandle(hm);
    pd->SetSelectionID("Sample", SEL_SAMPLES);
    // Runs after the defaults, so a tweak can override them. The caption test, for instance,
    // replaces the axis indexes 1 and 2 set above.
    if (tweak) tweak(pd, settings);
    pd->SetViewInfo(settings);
    name = "scatter" + std::to_string(made_);
    Datum* node = new Datum(pd, name.c_str());
    MvName* nodeName = new MvName(name.c_str(), 0);
    nodeName->AddRef();
    ULONG hp = qemDSMAdd(node, pd, nodeName);
    nodeName->Release();
    EXPECT_NE(hp, kNoHandle);
    return hp;
  }
  // The library's own scatter view over the node, with its data loaded.
  bool openNode(ULONG node) {
    // Deletes the old view and then its plot, so a test may call openNode repeatedly without any
    // clean-up of its own.
    delete server;
    delete plot_;
    plot_ = new MvPlot(kPlotSingle, qemDSMGet(node));
    server = new ScatterGramPlot(plot_);
    server->SetMvPlot(plot_);
    // view is borrowed from the plot's descriptor and is not deleted by the fixture; it is only
    // good until the next openNode or open.
    view = server->GetScatterGram() ? plot_->GetPlotDescriptor()->GetViewInfo() : nullptr;
    // The size must be given before the data is loaded and drawn. Edges 0 to 299 fill the 300 by
    // 300 canvases that the tests draw on.
    server->SetSize(0, 0, 299, 299, 0);  // as the pane sizes its view
    return server->SetPlotData();
  }
  // A verb with a record over the DC; its answer as a number, -1 for none.
  long verbOn(const char* text, testkit::MvCanvas* canvas, std::function<void(ViewVerbInfo*)> fill = nullptr) {
    ViewVerbInfo* info = new ViewVerbInfo;
    info->AddRef();
    if (canvas) info->SetMvDC(&canvas->dc);
    // fill runs last, so it can add to or replace what was put in the record, including its DC.
    if (fill) fill(info);
    DataType* answer = server->DoVerb(text, info);
    // Some verbs answer through the record instead of a return value. The rectangle and page count
    // are copied out before Release, which may destroy the record.
    last_ = info->RefRect();
    pages_ = info->GetNumPages();
    info->Release();
    Ulong* number = dynamic_cast<Ulong*>(answer);
    long out = number ? static_cast<long>(number->Get()) : -1;
    if (answer) answer->Shake();
    return out;
  }
  std::vector<std::string> topics() {
    // Lists the topics the host was asked for, in order of arrival, so that one comparison checks
    // both which requests came and their sequence.
    std::vector<std::string> out;
    for (auto& c : host().calls) out.push_back(c.topic);
    return out;
  }

  ScatterGramPlot* server = nullptr;
  ViewInfo* view = nullptr;
  ULONG set_ = 0;
  _IRC last_{0, 0, 0, 0};  // the rectangle of the last record
  ULONG pages_ = 0;

 private:
  int made_ = 0;
  MvPlot* plot_ = nullptr;
};

TEST_F(ScatterGramPlotTest, TheVerbTableHoldsTheViewsOwnPlaces) {
  // Built without a plot: the verb numbers, the view name and the view id must be available before
  // any chart exists.
  ScatterGramPlot bare;
  const std::pair<const char*, ULONG> places[] = {{"SetLimits", 102}, {"ZoomTool", 113}, {"InfoTool", 114},
                                                  {"TextTool", 115},  {"SelectTool", 116}, {"BlankTool", 117},
                                                  {"BrushTool", 118}, {"Select2Axis", 119}, {"SelectClass", 120}};
  for (auto& p : places) EXPECT_EQ(bare.TranslateVerb(p.first), p.second) << p.first;
  EXPECT_STREQ(bare.GetViewName(), "2D Plot");
  EXPECT_EQ(bare.GetViewID(), 4u);
}

TEST_F(ScatterGramPlotTest, AxisDefaultsByTheNumberOfColumns) {
  struct Case {
    std::vector<const char*> columns;
    ULONG x, y, wantX, wantY;
  } cases[] = {{{"A"}, 0xFFFFFFFF, 0xFFFFFFFF, 0, 1},  // one column: the row number on x
               {{"A"}, 1, 1, 1, 1},
               {{"A", "B", "C"}, 0xFFFFFFFF, 3, 1, 2},
               {{"A", "B", "C"}, 3, 1, 3, 1}};
  // An x of 0xFFFFFFFF means no choice was made, and it resets both axes: with three columns and y
  // at 3 the result is x 1 and y 2, so the stored y is dropped too. One column gives x 0, the row
  // number, against y 1. Usable pairs such as 3 and 1 stay as they are.
  for (const Case& c : cases) {
    // The old view goes before open frees its plot. Clearing the pointer keeps TearDown from
    // deleting it again should open stop before it has made a new view.
    delete server;
    server = nullptr;
    open(c.columns, c.x, c.y);
    EXPECT_EQ(view->IdxAxisXScat(), c.wantX) << c.columns.size() << " columns, x " << c.x;
    EXPECT_EQ(view->IdxAxisYScat(), c.wantY) << c.columns.size() << " columns, y " << c.y;
    EXPECT_EQ(server->GetScatterGram()->GetXColumn(), c.wantX);
    EXPECT_TRUE(server->IsInitialized());
  }
}

TEST_F(ScatterGramPlotTest, TextToolKeepsTheKindOfLabelAndNoPtLabelRemembersIt) {
  open({"A", "B"}, 1, 2);
  ScatterGram* g = server->GetScatterGram();
  // Types 3, 4 and 5 show names, numbers and classes, and 0, 1 and 2 are the same kinds hidden, so
  // a toggle moves by 3: 4 becomes 1 and 1 becomes 4. The value 7 lies outside both groups and
  // ends at 0.
  const std::pair<ULONG, ULONG> toggles[] = {{3, 0}, {0, 3}, {4, 1}, {1, 4}, {5, 2}, {2, 5}, {7, 0}};
  for (auto& t : toggles) {
    g->SetPointLabelType(t.first);
    EXPECT_EQ(verb("TextTool"), -1);
    EXPECT_EQ(g->GetPointLabelType(), t.second) << "from " << t.first;
    EXPECT_EQ(view->PtLabelTypeScat(), t.second);
  }
  // NumPtLabel selects type 4 and NoPtLabel hides it as 1, not as a general "off". That is how the
  // next TextTool can bring the numbers back as 4.
  verb("NumPtLabel");
  verb("NoPtLabel");
  EXPECT_EQ(view->PtLabelTypeScat(), 1u);
  verb("TextTool");
  EXPECT_EQ(view->PtLabelTypeScat(), 4u) << "numbers again";
  verb("ClassPtLabel");
  verb("NoPtLabel");
  EXPECT_EQ(view->PtLabelTypeScat(), 2u);
}

TEST_F(ScatterGramPlotTest, ScalingVerbsAnswerWhetherTheyWouldChangeAnything) {
  open({"A", "B"}, 1, 2);
  // Both choices are set explicitly, so the expected answers do not depend on the view's defaults.
  // Each "Can" verb answers 1 only when its choice is not the current one, so within a pair one
  // answers 0 and the other 1.
  verb("DataScaling");
  verb("ScaleAllPts");
  EXPECT_EQ(verb("CanDataScale"), 0);
  EXPECT_EQ(verb("CanRangeScale"), 1);
  verb("RangeScaling");
  EXPECT_EQ(verb("CanDataScale"), 1);
  EXPECT_EQ(verb("CanRangeScale"), 0);
  EXPECT_EQ(verb("CanScaleAllPts"), 0);
  EXPECT_EQ(verb("CanScaleIncPts"), 1);
  verb("ScaleIncPts");
  EXPECT_EQ(verb("CanScaleAllPts"), 1);
  EXPECT_EQ(verb("CanScaleIncPts"), 0);
}

TEST_F(ScatterGramPlotTest, LimitsAndAxisChoiceAskTheHost) {
  open({"A", "B"}, 1, 2);
  verb("SetLimits");
  verb("Select2Axis");
  // Both verbs hand the question to the host, and the recorded topics show that they did so in
  // this order.
  EXPECT_EQ(topics(), (std::vector<std::string>{"SetLimits", "Select2AxisDlg"}));
  EXPECT_FALSE(server->GetScatterGram()->ZoomEmpty() && server->GetScatterGram()->ZoomCount() == 0)
      << "the zoom stack was seeded";
}

TEST_F(ScatterGramPlotTest, ToolsSetTheMouseModeAndBlanksCycleIntoTheSettings) {
  open({"A", "B"}, 1, 2);
  ScatterGram* g = server->GetScatterGram();
  verb("ZoomTool");
  EXPECT_EQ(g->GetCursorMode(), MvPlotData::kModeZoom);
  verb("InfoTool");
  EXPECT_EQ(g->GetCursorMode(), MvPlotData::kModeInfo);
  verb("SelectTool");
  EXPECT_EQ(g->GetCursorMode(), MvPlotData::kModeSelect);
  // Three presses in a row store 2, 1 and 0. The value is read from the view settings, since that
  // is where the state must end up to be kept with the plot.
  const ULONG cycle[] = {2, 1, 0};
  for (ULONG want : cycle) {
    verb("BlankTool");
    EXPECT_EQ(view->BlankStateScat(), want);
  }
}

TEST_F(ScatterGramPlotTest, WithoutPreferencesThePointSizeStays) {
  open({"A", "B"}, 1, 2);
  ScatterGram* g = server->GetScatterGram();
  // The size is read first and compared with itself afterwards, so the test does not depend on the
  // graph's built-in default.
  unsigned size = g->GetPointSize();
  server->ApplyPrefs();
  EXPECT_EQ(g->GetPointSize(), size) << "a failed read is no size";
}

class ScatterGramPrefsTest : public qemtest::PrefsFixture {};

TEST_F(ScatterGramPrefsTest, DefaultPreferencesReachTheColourRecord) {
  makePrefs();
  // The graph is made alone, without a view or a plot, because ApplyPrefsTo needs only the graph
  // it writes to.
  ScatterGram g(tagRECT{0, 0, 299, 299}, 0, nullptr, nullptr);
  ScatterGramPlot::ApplyPrefsTo(&g);
  // Colours are COLORREF values with red in the low byte: 0x00FF00 is green and 0x800000 is blue
  // at 128.
  EXPECT_EQ(g.GetColor(MvPlotData::kBorderColor), 0x808080u);
  EXPECT_EQ(g.GetColor(MvPlotData::kTickColor), 0x808080u);
  EXPECT_EQ(g.GetColor(MvPlotData::kInteriorColor), 0xFFFFFFu);
  EXPECT_EQ(g.GetColor(MvPlotData::kGridColor), 0xFFFFFFu) << "the grid is off, so drawn in the interior colour";
  EXPECT_EQ(g.GetColor(MvPlotData::kExteriorColor), 0xC0C0C0u);
  EXPECT_EQ(g.GetColor(MvPlotData::kRefLineColor), 0x00FF00u);
  EXPECT_EQ(g.GetColor(MvPlotData::kAxisLabelColor), 0x800000u) << "the axis-label font's colour (128 blue)";
  EXPECT_EQ(g.GetPointSize(), 9u);
}

// The sample bits of the set's "Sample" selection, from its base.
std::vector<int> sampleBits(ULONG set) {
  DataType* held = qemSELGet(set, "Sample", nullptr);
  DataBitmap* b = dynamic_cast<DataBitmap*>(held);
  std::vector<int> out;
  // Bits are numbered from the bitmap's own base index, so position k reads bit base + k. With
  // samples 1 and 3 of three selected the list is {1, 0, 1}. A missing selection, or one that is
  // not a bitmap, gives an empty list.
  for (ULONG k = 0; b && k < b->NumBits(); ++k) out.push_back(b->TestBit(b->GetBaseIndex() + k) ? 1 : 0);
  if (held) held->Shake();
  return out;
}

TEST_F(ScatterGramPlotTest, EnabledStatesFollowTheGraphsChoices) {
  open({"A", "B"}, 1, 2);
  ScatterGram* g = server->GetScatterGram();
  // Label type 4 shows point numbers and axis label type 1 shows names. In the table below the
  // commands for the current choices are therefore disabled and their alternatives enabled.
  g->SetPointLabelType(4);
  g->SetAxisLabelType(1);
  verb("DataScaling");
  verb("ScaleIncPts");
  const std::pair<const char*, bool> states[] = {
      {"NamePtLabel", true},  {"NumPtLabel", false}, {"ClassPtLabel", true}, {"NoPtLabel", true},
      {"NameLabel", false},   {"NumLabel", true},    {"RangeScaling", true}, {"DataScaling", false},
      {"ScaleAllPts", true},  {"ScaleIncPts", false}, {"EditCopyEMF", true}, {"EditCopyEMFFile", true},
      {"Exclude", false},     {"CreateExclude", false}};
  for (auto& s : states) EXPECT_EQ(server->IsCommandEnabled(s.first), s.second) << s.first;
  g->SetPointLabelType(1);
  EXPECT_FALSE(server->IsCommandEnabled("NoPtLabel")) << "labels already hidden";
  EXPECT_FALSE(server->IsCommandEnabled("NoClass"));
  // Activating class variable 1 is the only change between the two NoClass checks, so the
  // command's state must follow it.
  ASSERT_TRUE(qemACActivate(1));
  EXPECT_TRUE(server->IsCommandEnabled("NoClass")) << "a class variable is active";
  // verb sets no menu id in its record, so the view has no item to look up and answers 0.
  EXPECT_EQ(verb("GetEnabled"), 0) << "menu id 0";
}

// One line per item: order, kind, then for commands the texts, verb, state and accelerator.
std::vector<std::string> describe(MenuItemInfoBuf* list) {
  std::vector<std::string> out;
  for (UINT k = 0; k < MenuItemCount(list); ++k) {
    MenuItemInfo* i = MenuItemAt(list, k);
    std::string line = std::to_string(i->GetOrder()) + " " + MenuItemInfo::KindName(i->GetKind());
    // Separators carry no texts, so their line is just the order and the kind. Entries go on with
    // verb, state, flags and key in decimal: key 0x70 appears as 112. An entry with a null verb
    // shows an empty text there.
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

// An id without a text gives "?", since a std::string must not be built from a null pointer.
std::string lang(unsigned id) { return qemLangStr(id) ? qemLangStr(id) : "?"; }

TEST_F(ScatterGramPlotTest, TheMenuPopupAndItsToolsAsTheTablesGiveThem) {
  open({"A", "B"}, 1, 2);
  MenuItemInfoBuf* menu = server->EnumMenuItems();
  ASSERT_NE(menu, nullptr);
  // The view's own popup is taken from the end of the list and recognised by its order, 900; the
  // checks below look only inside it.
  MenuItemInfo* own = MenuItemAt(menu, MenuItemCount(menu) - 1);
  ASSERT_EQ(own->GetOrder(), 900u);
  EXPECT_EQ(std::string(own->GetItemText(nullptr)), lang(10500));
  auto popupLine = [](unsigned order, unsigned text, unsigned hint) {
    return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Popup) + " " + lang(text) + " | " + lang(hint);
  };
  // Must build exactly the line that describe builds for an entry, so the two formats have to
  // change together. The key is an int, so 'B' is written as 66.
  auto commandLine = [](unsigned order, unsigned text, unsigned hint, const char* verb, int state, int flags, int key) {
    return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Entry) + " " + lang(text) + " | " + lang(hint) +
           " | " + verb + " " + std::to_string(state) + " " + std::to_string(flags) + " " + std::to_string(key);
  };
  auto separator = [](unsigned order) { return std::to_string(order) + " " + MenuItemInfo::KindName(MIK_Sep); };
  std::vector<std::string> top = describe(own->GetPopupMenu());
  std::vector<std::string> want = {popupLine(100, 10501, 10502), popupLine(120, 10509, 10510),
                                   popupLine(140, 10515, 10516), separator(160),
                                   commandLine(180, 10547, 10548, "ExpandSubPlot", 0, 0, 0),
                                   commandLine(200, 10549, 10550, "ShrinkSubPlot", 0, 0, 0),
                                   separator(220), popupLine(240, 10525, 10526), popupLine(260, 10537, 10538),
                                   separator(280), commandLine(300, 10539, 10540, "Select2Axis", 1, 1, 0x7B),
                                   separator(320), commandLine(340, 10541, 10542, "BlankTool", 1, 0, 0),
                                   separator(350), commandLine(351, 10545, 10546, "SetLimits", 1, 9, 'B'),
                                   separator(360), commandLine(361, 10551, 10552, "TextTool", 1, 9, 'L')};
  EXPECT_EQ(top, want);
  MenuItemInfoBuf* own_items = own->GetPopupMenu();
  // Positions count separators too: the popup with order 240 is the eighth item and so has index
  // 7. The popups with orders 100, 120 and 140 are at 0, 1 and 2.
  std::vector<std::string> tools = describe(MenuItemAt(own_items, 7)->GetPopupMenu());
  EXPECT_EQ(tools, (std::vector<std::string>{commandLine(100, 10527, 10528, "SelectTool", 1, 1, 0x70),
                                             commandLine(101, 10529, 10530, "", 0, 1, 0x71),
                                             commandLine(102, 10531, 10532, "InfoTool", 1, 1, 0x72),
                                             commandLine(103, 10533, 10534, "ZoomTool", 1, 1, 0x73)}));
  std::vector<std::string> pointLabels = describe(MenuItemAt(own_items, 0)->GetPopupMenu());
  EXPECT_EQ(pointLabels, (std::vector<std::string>{commandLine(100, 10503, 10504, "NoPtLabel", 0, 0, 0),
                                                   commandLine(101, 10505, 10506, "NumPtLabel", 0, 0, 0),
                                                   commandLine(102, 10507, 10508, "NamePtLabel", 0, 0, 0),
                                                   commandLine(103, 10556, 10557, "ClassPtLabel", 0, 0, 0)}));
  std::vector<std::string> axisLabels = describe(MenuItemAt(own_items, 1)->GetPopupMenu());
  EXPECT_EQ(axisLabels, (std::vector<std::string>{commandLine(100, 10511, 10512, "NumLabel", 0, 0, 0),
                                                  commandLine(101, 10513, 10514, "NameLabel", 0, 0, 0)}));
  std::vector<std::string> scaling = describe(MenuItemAt(own_items, 2)->GetPopupMenu());
  EXPECT_EQ(scaling, (std::vector<std::string>{commandLine(100, 10517, 10518, "RangeScaling", 0, 0, 0),
                                               commandLine(101, 10519, 10520, "DataScaling", 0, 0, 0), separator(102),
                                               commandLine(103, 10521, 10522, "ScaleAllPts", 0, 0, 0),
                                               commandLine(104, 10523, 10524, "ScaleIncPts", 0, 0, 0)}));
  // Released last, because own and own_items point into this list.
  ReleaseMenuList(menu);
}

// The view's menu as the host shows it in the frame's bar: an item asked by its id answers from the
// graph's choices, a popup from its children, any other item from the state the host keeps.
TEST_F(ScatterGramPlotTest, GetEnabledByMenuIdAnswersThroughTheHostsMenu) {
  open({"A", "B"}, 1, 2);
  ScatterGram* g = server->GetScatterGram();
  g->SetPointLabelType(4);
  g->SetAxisLabelType(1);
  verb("DataScaling");
  verb("ScaleIncPts");
  // The host needs a real menu bar on its frame, into which UpdateMenu can put the view's items.
  HMENU bar = CreateMenu();
  host().GetFrame()->SetMenu(bar);
  MenuItemInfoBuf* menu = server->EnumMenuItems();
  menu->AddRef();  // the host keeps its own reference
  host().UpdateMenu(menu);
  menu->Release();
  auto enabledById = [&](ULONG id) {
    ViewVerbInfo* info = new ViewVerbInfo;
    info->AddRef();
    // The id is what sets this apart from the verb helper: with it, GetEnabled is answered for one
    // particular menu item. The result is again -1 when no number comes back.
    info->SetMenuID(id);
    DataType* answer = server->DoVerb("GetEnabled", info);
    info->Release();
    Ulong* number = dynamic_cast<Ulong*>(answer);
    long out = number ? static_cast<long>(number->Get()) : -1;
    if (answer) answer->Shake();
    return out;
  };
  // Ids belong to the host's menu and are known only after UpdateMenu, so the test finds them
  // through the verb instead of fixed numbers. A verb without an item gives 0.
  auto idOf = [&](const char* verbText) {
    MenuItemInfo* item = host().GetMenuItem(verbText);
    return item ? static_cast<ULONG>(item->GetMenuID()) : 0u;
  };
  // The graph has no say over the subplot commands. The host's state is raised for this one alone,
  // hence 1 for ExpandSubPlot and 0 for ShrinkSubPlot below.
  host().EnableMenuItem("ExpandSubPlot", 1);
  const std::pair<const char*, long> byVerb[] = {
      {"NamePtLabel", 1}, {"NumPtLabel", 0}, {"NumLabel", 1},     {"NameLabel", 0},
      {"DataScaling", 0}, {"ScaleAllPts", 1}, {"SelectTool", 1}, {"ShrinkSubPlot", 0},
      {"ExpandSubPlot", 1}};
  for (auto& c : byVerb) {
    ULONG id = idOf(c.first);
    ASSERT_GE(id, static_cast<ULONG>(kMenuDynamicBase)) << c.first;
    EXPECT_EQ(enabledById(id), c.second) << c.first;
  }
  MenuItemInfoBuf* mine = host().GetVarMenuInfo();
  MenuItemInfo* own = MenuItemAt(mine, MenuItemCount(mine) - 1);
  MenuItemInfoBuf* items = own->GetPopupMenu();
  MenuItemInfo* tools = MenuItemAt(items, 7);
  MenuItemInfo* blank = MenuItemAt(tools->GetPopupMenu(), 1);  // no verb, never enabled
  EXPECT_EQ(enabledById(static_cast<ULONG>(blank->GetMenuID())), 0);
  EXPECT_EQ(enabledById(static_cast<ULONG>(tools->GetMenuID())), 1) << "a popup with an enabled child";
  // With these three switched off, and the item without a verb already at 0, the tools popup has
  // no enabled child left and must turn to 0 itself.
  for (const char* tool : {"SelectTool", "InfoTool", "ZoomTool"}) host().EnableMenuItem(tool, 0);
  EXPECT_EQ(enabledById(static_cast<ULONG>(tools->GetMenuID())), 0) << "a popup whose children are all disabled";
  // Data scaling on included points is the current choice, so RangeScaling and ScaleAllPts are
  // still enabled and keep this popup at 1.
  EXPECT_EQ(enabledById(static_cast<ULONG>(MenuItemAt(items, 2)->GetMenuID())), 1) << "scaling popup";
  EXPECT_EQ(enabledById(static_cast<ULONG>(kMenuDynamicLast)), 0) << "an id the menu does not hold";
  EXPECT_EQ(enabledById(0xFFFFFFFFu), 0);
  // The host drops its items first, then the frame lets go of the bar, and only then is the bar
  // destroyed, so the frame never refers to a destroyed menu.
  host().RemoveMenuInfo();
  host().GetFrame()->SetMenu(0);
  DestroyMenu(bar);
}

TEST_F(ScatterGramPlotTest, TheRibbonAsAMemberHoldsOnlyTheToolButtons) {
  open({"A", "B"}, 1, 2);
  RibbonGadgetInfoBuf* buffer = new RibbonGadgetInfoBuf;
  // Passing a buffer asks the view to add its buttons to a ribbon shared with others, and it must
  // hand the same buffer back.
  ASSERT_EQ(server->EnumRibbonGadgets(buffer), buffer);
  std::vector<std::pair<ULONG, std::string>> seen;
  for (unsigned k = 0; buffer->Get(k); ++k) {
    RibbonGadgetInfo* g = buffer->Get(k);
    // Gadgets that are not buttons are noted with an empty text. That is what the entries at 40000
    // and 60000 are, in front of their groups of buttons.
    seen.push_back({buffer->GetPrecedence(k), g->isButton() ? std::string(g->GetVerb()) + " " + g->GetBitmapName() : ""});
  }
  std::vector<std::pair<ULONG, std::string>> want = {{40000, ""},
                                                     {40200, "SelectTool SHARED_BMP_SELECT"},
                                                     {40400, "InfoTool SHARED_BMP_INFO"},
                                                     {40500, "ZoomTool SHARED_BMP_ZOOM"},
                                                     {60000, ""},
                                                     {60100, "BlankTool SHARED_BMP_BLANKING"},
                                                     {60200, "TextTool SHARED_BMP_POINT_LBL"}};
  EXPECT_EQ(seen, want);
  delete buffer;
  // Without a buffer the view makes one, which the caller deletes. This fuller ribbon also holds
  // the Select2Axis button, at 50500, which is absent from the shared one above.
  RibbonGadgetInfoBuf* own = server->EnumRibbonGadgets(nullptr);
  ASSERT_NE(own, nullptr);
  bool axis = false;
  for (unsigned k = 0; own->Get(k); ++k)
    axis |= own->Get(k)->isButton() && std::string(own->Get(k)->GetVerb()) == "Select2Axis" && own->GetPrecedence(k) == 50500;
  EXPECT_TRUE(axis);
  delete own;
}

TEST_F(ScatterGramPrefsTest, ThePreviewDrawsEachRowInItsColourAndTheThresholdLine) {
  makePrefs();
  // One colour for each of the three preview rows, so a point drawn in another row's colour would
  // be noticed.
  auto* sequence = new ColorBuffer(3, 0, 1, 0);
  for (ULONG c : {0x0000FFu, 0xFF0000u, 0xFF00FFu}) sequence->Add(c);
  qemCSSet(sequence);
  testkit::MvCanvas canvas(300, 300, 0xFFFFFF);
  ScatterGram* g = ScatterGramPlot::NewPreviewGraph(tagRECT{0, 0, 299, 299});
  // Drawing comes first because the axis ranges and the plot rectangle used below are read from
  // the drawn graph. The caller owns the graph and deletes it at the end.
  g->DrawPlot(canvas.dc);
  ASSERT_TRUE(g->IsOpened());
  PlotAxis& ax = g->AxisX();
  PlotAxis& ay = g->AxisY();
  auto pixel = [](PlotAxis& a, float v) {
    // Finds a value's pixel by interpolating between the two ends of the axis and rounding. If an
    // axis from 0 to 4 ran from pixel 40 to 240, the value 1 would be at 40 + 0.25 * 200 = 90. It
    // also works for the y axis, where p1 is above p0 and the difference is negative.
    int p0 = a.ScaleCoordNoLimit(a.GetMin()), p1 = a.ScaleCoordNoLimit(a.GetMax());
    return p0 + static_cast<int>(std::lround((v - a.GetMin()) / (a.GetMax() - a.GetMin()) * (p1 - p0)));
  };
  const int half = static_cast<int>(g->GetPointSize() / 2);
  for (UINT i = 1; i <= 3; ++i) {
    // The preview's own rows are expected at (1, 2), (2, 4) and (3, 6).
    int x = pixel(ax, static_cast<float>(i)), y = pixel(ay, static_cast<float>(2 * i));
    // The diamond's left corner is drawn whatever the symbol style.
    ASSERT_FALSE(g->GetColorPoints()->IsEmpty());
    // Half the point size to the left of the centre is the corner of the symbol: a size of 9 gives
    // 4 pixels.
    EXPECT_EQ(canvas.at(x - half, y), g->GetColorPoints()->GetPtColor(i)) << "row " << i;
  }
  const tagRECT& plot = g->GetPlotRect();
  // The line is sampled at y 4, three pixels inside the left edge of the plot, where it can be
  // seen apart from the points.
  EXPECT_EQ(canvas.at(plot.left + 3, pixel(ay, 4)), 0x00FF00u) << "the threshold line";
  ASSERT_NE(g->InfoBox().GetText(), nullptr);
  EXPECT_STREQ(g->InfoBox().GetText()->Text(), "3");
  delete g;
}

// Two charts of one plot, each with the library's own scatter view; each chart's view reads its
// selection from the workspace, so its bitmap need not count from the base the graph uses.
TEST_F(ScatterGramPlotTest, ADragInOneChartMarksTheSamePointsInASecondChartOfTheSameData) {
  Matrix* m = new Matrix(2, 3);
  for (ULONG i = 1; i <= 3; ++i) m->Set(1, i, static_cast<float>(i)), m->Set(2, i, static_cast<float>(i));
  Datum* values = new Datum(m, "values");
  MvName* valuesName = new MvName("values", 0);
  valuesName->AddRef();
  ULONG hm = qemDSMAdd(values, m, valuesName);
  valuesName->Release();
  ASSERT_NE(hm, kNoHandle);
  PlotDescriptor* pd = new PlotDescriptor(set_);
  ViewInfo* settings = new ViewInfo(2);
  MvNames* columns = new MvNames(2, 0u);
  columns->Set(0, "A");
  columns->Set(1, "B");
  columns->AddRef();
  settings->AxisNamesXShareContents(columns);
  columns->Release();
  settings->IdxAxisXScat_Set(1);
  settings->IdxAxisYScat_Set(2);
  pd->SetViewInfo(settings);
  pd->SetViewID(VIEW_SCATTER_2D);
  pd->SetDataHandle(hm);
  pd->SetSelectionID("Sample", SEL_SAMPLES);
  Datum* node = new Datum(pd, "scatter");
  MvName* nodeName = new MvName("scatter", 0);
  nodeName->AddRef();
  ULONG hp = qemDSMAdd(node, pd, nodeName);
  nodeName->Release();
  ASSERT_NE(hp, kNoHandle);
  // A null factory selects the library's own views. The former factory is put back as soon as both
  // charts are open, since only the opening needs the change.
  ViewFactory kept = qemVSMSetViewFactory(nullptr);  // the library's own views
  // Both charts are opened on the same node, so they share one descriptor and data matrix while
  // each has its own view and graph.
  INT first = qemOpenPlotDatum(hp), second = qemOpenPlotDatum(hp);
  qemVSMSetViewFactory(kept);
  auto graphOf = [this](INT chart) -> ScatterGram* {
    MvChart* c = charts()->GetChart(chart);
    auto* s = c ? dynamic_cast<ScatterGramPlot*>(c->GetRootPlot()->GetViewObjectPtrForThisPlot()) : nullptr;
    return s ? s->GetScatterGram() : nullptr;
  };
  auto marks = [](ScatterGram* g) {
    std::vector<int> out;
    DataBitmap* b = g ? g->GetSelection(0) : nullptr;
    // Reads positions relative to the bitmap's base, so the marks of two graphs can be compared
    // even if their bitmaps count from different bases.
    for (ULONG k = 0; b && k < b->NumBits(); ++k) out.push_back(b->TestBit(b->GetBaseIndex() + k) ? 1 : 0);
    return out;
  };
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  ScatterGram* a = graphOf(first);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a, graphOf(second));
  EXPECT_EQ(marks(graphOf(second)), (std::vector<int>{0, 0, 0}));
  const tagRECT& shown = a->GetRect();
  // The rectangle's right and bottom edges are part of the graph, hence one more pixel in each
  // direction.
  testkit::MvCanvas canvas(shown.right + 1, shown.bottom + 1);
  // Drawn before any value is turned into a pixel, so that the axes have the scale the selection
  // will be made with.
  a->DrawPlot(canvas.dc);
  auto at = [&](float v) { return tagPOINT{a->AxisX().ScaleCoord(v), a->AxisY().ScaleCoord(v)}; };
  tagPOINT p1 = at(1), p2 = at(2);
  // Pixel y grows downwards, so the higher value 2 supplies the top edge and 1 the bottom. Two
  // pixels of margin take in the centres of points 1 and 2 and leave point 3 outside.
  a->SelectPoints(canvas.dc, tagRECT{p1.x - 2, p2.y - 2, p2.x + 2, p1.y + 2}, 0, 0);
  ASSERT_EQ(marks(a), (std::vector<int>{1, 1, 0})) << "the drag took the first two points";
  EXPECT_EQ(marks(graphOf(second)), (std::vector<int>{1, 1, 0})) << "the broadcast reached the second chart";
}

ColorBuffer* sequenceOf(std::vector<ULONG> colours) {
  // Created with room for exactly the colours given, which are then added in order, so the first
  // colour belongs to index 1 in the checks that follow.
  auto* c = new ColorBuffer(static_cast<ULONG>(colours.size()), 0, 1, 0);
  for (ULONG k : colours) c->Add(k);
  return c;
}

// The print rectangle is the graph's own grown by a twentieth on each side; the best size follows
// the rectangle of the record; the display size and the page count answer the graph's.
TEST_F(ScatterGramPlotTest, PrintAndSizeVerbsAnswerFromTheGraph) {
  ASSERT_TRUE(openNode(scatterNode({{1, 1}, {2, 4}, {3, 9}})));
  ScatterGram* g = server->GetScatterGram();
  testkit::MvCanvas canvas(400, 400, 0xFFFFFF);
  const tagRECT r = g->GetRect();
  // Integer division drops the remainder: a width of 299 gives a margin of 14, so edges 0 and 299
  // become -14 and 313.
  const int mx = (r.right - r.left) / 20, my = (r.bottom - r.top) / 20;
  // The verb itself answers nothing, hence -1. Its result is the rectangle it leaves in the
  // record, which verbOn copied to last_.
  EXPECT_EQ(verbOn("GetPrintSize", nullptr), -1);
  EXPECT_EQ(last_.left, r.left - mx);
  EXPECT_EQ(last_.right, r.right + mx);
  EXPECT_EQ(last_.top, r.top - my);
  EXPECT_EQ(last_.bottom, r.bottom + my);
  verbOn("GetPrintPages", nullptr);
  EXPECT_EQ(pages_, 1u);
  const struct {
    _IRC rect;
    long want;
  } sizes[] = {{{0, 0, 1, 1}, kSizeNone}, {{0, 0, 380, 380}, kSizeFull}};
  // A rectangle of a couple of pixels has room for no display size at all, while 380 by 380 is
  // enough for the full one.
  for (const auto& c : sizes)
    EXPECT_EQ(verbOn("GetBestSize", &canvas, [&](ViewVerbInfo* i) { i->SetRect(c.rect); }), c.want)
        << c.rect.right << " wide";
  // The size is set to small first, so that the full size after Expand is a real change and not
  // the state the graph began with.
  verbOn("SetDisplaySize", nullptr, [](ViewVerbInfo* i) { i->SetViewSize(kSizeSmall); });
  EXPECT_EQ(verbOn("GetDisplaySize", nullptr), kSizeSmall);
  verbOn("Expand", nullptr);
  EXPECT_EQ(verbOn("GetDisplaySize", nullptr), kSizeFull) << "a titled print is drawn whole";
}

// The printed drawing shows every point in its colour as the line symbol, and leaves the graph's
// rectangle as it was.
TEST_F(ScatterGramPlotTest, PrintDrawDrawsEachPointInItsColour) {
  MvPrinter* kept = qemLibraryState().printer;
  MvPrinter* printer = new MvPrinter;  // in colour
  printer->AddRef();
  // The printer is part of the shared library state, so the former one is kept and restored. It is
  // put back before this one is released, so the state never points to a released printer.
  qemLibraryState().printer = printer;
  qemCSSet(sequenceOf({0x0000FF, 0x00FF00, 0xFF0000}));
  ASSERT_TRUE(openNode(scatterNode({{1.3f, 2.3f}, {2.2f, 4.1f}, {3.1f, 5.7f}})));
  ScatterGram* g = server->GetScatterGram();
  // A copy, not a reference: the graph's rectangle may change while printing, and the earlier
  // values are needed for the comparison.
  const tagRECT before = g->GetRect();
  testkit::MvCanvas canvas(before.right + 1, before.bottom + 1, 0xFFFFFF);
  verbOn("PrintDraw", &canvas);
  EXPECT_EQ(g->GetRect().right, before.right);
  EXPECT_EQ(g->GetRect().bottom, before.bottom);
  const int half = static_cast<int>(g->GetPointSize() / 2);
  const float xs[] = {1.3f, 2.2f, 3.1f}, ys[] = {2.3f, 4.1f, 5.7f};
  for (UINT i = 1; i <= 3; ++i) {
    // The graph's rectangle is the same again after printing, so its axes still give the pixels at
    // which the points were drawn.
    int x = g->AxisX().ScaleCoord(xs[i - 1]), y = g->AxisY().ScaleCoord(ys[i - 1]);
    EXPECT_EQ(canvas.at(x - half, y), g->GetColorPoints()->GetPtColor(i)) << "row " << i;
    // The corner has the point's colour but the centre does not, which tells an outlined symbol
    // from a filled one.
    EXPECT_NE(canvas.at(x, y), g->GetColorPoints()->GetPtColor(i)) << "row " << i << " is outlined";
  }
  qemCSDestroy();
  qemLibraryState().printer = kept;
  printer->Release();
}

TEST_F(ScatterGramPlotTest, ReloadColorSequenceRecoloursThePoints) {
  qemCSSet(sequenceOf({0x0000FF, 0x00FF00}));
  ASSERT_TRUE(openNode(scatterNode({{1, 1}, {2, 2}, {3, 3}})));
  ScatterGram* g = server->GetScatterGram();
  ASSERT_EQ(g->GetColorPoints()->GetPtColor(2), 0x00FF00u);
  // The new sequence shares no colour with the old one and has one for each row, so a point that
  // kept its old colour would fail the check.
  qemCSSet(sequenceOf({0x123456, 0x654321, 0xABCDEF}));
  verbOn("ReloadColorSequence", nullptr);
  const ULONG want[] = {0x123456, 0x654321, 0xABCDEF};
  for (UINT i = 1; i <= 3; ++i) EXPECT_EQ(g->GetColorPoints()->GetPtColor(i), want[i - 1]) << "row " << i;
  qemCSDestroy();
}

// Preferences of the library's own, in a folder of the test's.
TEST_F(ScatterGramPlotTest, ReloadPrefsTakesTheChangedPreferences) {
  // The folder is created and named in the ini file, and the store is set up, before the UserPref
  // is built, so that it finds them in place.
  std::filesystem::create_directory(root_ / "prefs");
  WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").string().c_str(),
                            "Morvenhale.ini");
  useRecordingStore();
  UserPref* prefs = new UserPref;
  prefs->AddRef();
  UserPref* kept = qemLibraryState().prefs;
  // Installed before the node is opened, so the graph starts with the default colours of these
  // preferences; the green threshold line confirms it.
  qemLibraryState().prefs = prefs;
  ASSERT_TRUE(openNode(scatterNode({{1, 1}, {2, 2}})));
  ScatterGram* g = server->GetScatterGram();
  EXPECT_EQ(g->GetColor(MvPlotData::kRefLineColor), 0x00FF00u);
  ASSERT_TRUE(qemUserPrefColRefSet("2D Plot", "Threshold Color", 0x123456));
  // Of the three numbers in this text, the first is the one the graph takes as its point size.
  ASSERT_TRUE(qemUserPrefUIntSet("2D Plot", "Point Size", "13/2/201"));
  // With the grid off, the graph would use the interior colour for it, and the new grid colour
  // could not be seen.
  ASSERT_TRUE(qemUserPrefBoolSet("2D Plot", "Grid On/Off", true));
  ASSERT_TRUE(qemUserPrefColRefSet("2D Plot", "Grid Color", 0x0000AA));
  verbOn("ReloadPrefs", nullptr);
  EXPECT_EQ(g->GetColor(MvPlotData::kRefLineColor), 0x123456u);
  EXPECT_EQ(g->GetColor(MvPlotData::kGridColor), 0x0000AAu) << "the grid is on";
  EXPECT_EQ(g->GetPointSize(), 13u);
  qemLibraryState().prefs = kept;
  prefs->Release();
}

// A press at one point and a release at the other with the keys held, through the view's events.
void dragThrough(ScatterGramPlot* view, testkit::MvCanvas& canvas, tagPOINT from, tagPOINT to, ULONG keys) {
  // The pointer moves to the end point before the button is released there, so the drag has its
  // full extent by then. With from equal to to, the same three events make a click.
  const std::pair<ULONG, tagPOINT> steps[] = {{kPointerLeftDown, from}, {kPointerMove, to}, {kPointerLeftUp, to}};
  for (const auto& step : steps) {
    MvPointerEvent e;
    e.kind = step.first;
    e.x = step.second.x;
    e.y = step.second.y;
    e.keyFlags = keys;
    // Each event gets a DC over the same bitmap, so whatever the view draws while dragging ends up
    // on one canvas.
    e.dc.Set(0, CreateDCForBitmap(canvas.bitmap), 0);
    view->PointerEvt(e);
  }
}

// Rows of samples: the active class variable colours them, the table's sample names label them,
// and a drag stores the whole bitmap under the selection id as it is.
TEST_F(ScatterGramPlotTest, RowsOfSamplesTakeTheActiveClassColoursTheSampleNamesAndStoreWholeBitmaps) {
  Matrix* t = table()->GetMatrix();
  const float classes[] = {2, 1, 2};
  // The class variable is the table's column 4. Classes 2, 1, 2 pick the second, first and second
  // colours, so row 1 is 0x00FF00 and row 2 is 0x0000FF, while the third colour stays unused.
  for (ULONG r = 1; r <= 3; ++r) t->Set(4, r, classes[r - 1]);
  // The class must be active before the node is opened, because the points are coloured as the
  // data is loaded.
  ASSERT_TRUE(qemACActivate(1));
  qemCSSet(sequenceOf({0x0000FF, 0x00FF00, 0xFF0000}));
  ASSERT_TRUE(openNode(scatterNode({{1, 1}, {2, 2}, {3, 3}}, {"A", "B"},
                                   [](PlotDescriptor*, ViewInfo* v) { v->NamesTypeYSet(LNT_Samples); })));
  ScatterGram* g = server->GetScatterGram();
  EXPECT_TRUE(g->GetNamesTypeFlag());
  const ULONG want[] = {0x00FF00, 0x0000FF, 0x00FF00};
  for (UINT i = 1; i <= 3; ++i) EXPECT_EQ(g->GetColorPoints()->GetPtColor(i), want[i - 1]) << "row " << i;
  testkit::MvCanvas canvas(300, 300);
  g->DrawPlot(canvas.dc);
  auto at = [&](float v) { return tagPOINT{g->AxisX().ScaleCoord(v), g->AxisY().ScaleCoord(v)}; };
  MvNames* names = qemGenInclSampleNames(set_);
  names->AddRef();
  g->SetInfoMode();
  g->BeginInfo(canvas.dc, at(1), 0);
  ASSERT_EQ(g->LabelBox().GetLineCount(), 1u);
  // The names are indexed from their own base, so the base index gives the name of the first
  // included sample, which belongs to row 1.
  EXPECT_EQ(std::string(g->LabelBox().LineAt(0)), std::string("#1: ") + names->Ref(names->GetBaseIndex()));
  g->EndInfo(canvas.dc, at(1), 0);
  names->Release();
  // Back to selecting, as the graph was left in info mode and a drag would otherwise not mark
  // points.
  g->SetSelectMode();
  tagPOINT p1 = at(1), p2 = at(2);
  dragThrough(server, canvas, tagPOINT{p1.x - 2, p2.y - 2}, tagPOINT{p2.x + 2, p1.y + 2}, 0);
  DataBitmap* stored = dynamic_cast<DataBitmap*>(qemSSMUnmarshalledSel("Sample"));
  ASSERT_NE(stored, nullptr);
  // This plot has no sample map, so rows are samples and the bitmap needs no translation on its
  // way to the store.
  EXPECT_TRUE(stored->IsEqual(g->GetSelection(0))) << "the graph's own bitmap, whole";
  EXPECT_EQ(stored->TotalSet(), 2u);
  EXPECT_TRUE(server->IsCommandEnabled("CreateExclude")) << "two of three samples selected";
  qemCSDestroy();
}

// A plot's own data: the matrix its descriptor names, its reference shapes, and the selection
// the set already holds.
TEST_F(ScatterGramPlotTest, ThePlotsDataShapesAndStoredSelectionReachTheGraph) {
  DataBitmap* held = bits(3, {2});
  held->AddRef();
  // Stored before the plot is opened, since the test is about the graph picking up a selection
  // that already exists.
  qemSELSet(set_, "Sample", held, nullptr);
  held->Release();
  ULONG node = scatterNode({{1, 1}, {2, 4}, {3, 9}}, {"A", "B"}, [](PlotDescriptor* pd, ViewInfo*) {
    auto* lines = new RefLineTable;
    lines->add(0, 20, 0, 1, 2);
    pd->SetRefLines(lines);
  });
  ASSERT_TRUE(openNode(node));
  ScatterGram* g = server->GetScatterGram();
  ASSERT_NE(g->GetYData(), nullptr);
  EXPECT_EQ(g->GetYData()->GetRows(), 3u);
  EXPECT_EQ(g->RefLines().Count(), 1u);
  // The data alone spans y from 1 to 9. The line raises the top to 20, so the margin is 0.05 * 19
  // = 0.95 instead of 0.05 * 8 = 0.4.
  EXPECT_FLOAT_EQ(g->LimitMarginY(), 0.05f * (20 - 1)) << "the line at y 20 widens the y range";
  DataBitmap* shown = g->GetSelection(0);
  ASSERT_NE(shown, nullptr);
  // bits counts samples from 1 and the bitmap from its base, so sample 2 is at base + 1.
  EXPECT_TRUE(shown->TestBit(shown->GetBaseIndex() + 1));
  EXPECT_EQ(shown->TotalSet(), 1u);
  EXPECT_FALSE(g->GetNamesTypeFlag());
}

// The drag keys through the view's events, each published through the plot's sample map; a plain
// click on nothing clears and broadcasts, a Shift click on nothing keeps the selection and still
// broadcasts it, and with nothing selected such a click does nothing.
TEST_F(ScatterGramPlotTest, DragsThroughTheEventsPublishByTheirKeysAndTheSampleMap) {
  Vector* map = new Vector(3, 0);
  map->AddRef();
  // Row 1 is sample 3, row 2 is sample 1 and row 3 is sample 2. No row maps to its own number, so
  // a selection stored without the map would show.
  const float sampleOf[] = {3, 1, 2};
  for (ULONG k = 1; k <= 3; ++k) map->Set(k, sampleOf[k - 1]);
  ULONG node = scatterNode({{1, 1}, {2, 2}, {3, 3}}, {"A", "B"},
                           [map](PlotDescriptor* pd, ViewInfo*) { pd->SetSampleMap(map); });
  map->Release();
  ASSERT_TRUE(openNode(node));
  ScatterGram* g = server->GetScatterGram();
  testkit::MvCanvas canvas(300, 300);
  g->DrawPlot(canvas.dc);
  auto at = [&](float v) { return tagPOINT{g->AxisX().ScaleCoord(v), g->AxisY().ScaleCoord(v)}; };
  auto around = [&](float a, float b, ULONG keys) {
    tagPOINT p = at(a), q = at(b);
    // The points lie on the diagonal, so the rectangle from two pixels outside a to two pixels
    // outside b takes in the rows between them. With a equal to b it surrounds a single point.
    dragThrough(server, canvas, tagPOINT{p.x - 2, q.y - 2}, tagPOINT{q.x + 2, p.y + 2}, keys);
  };
  auto click = [&](float v, ULONG keys) { dragThrough(server, canvas, at(v), at(v), keys); };
  // A chart of the same plot hears the broadcasts: each marks its view's settings as changed.
  ViewFactory kept = qemVSMSetViewFactory(nullptr);  // the library's own views
  // A second view of the same plot is needed as a listener, because a stored selection looks the
  // same whether or not it was broadcast.
  INT chart = qemOpenPlotDatum(node);
  qemVSMSetViewFactory(kept);
  ASSERT_GE(chart, 0);
  auto* listener = dynamic_cast<ScatterGramPlot*>(charts()->GetChart(chart)->GetRootPlot()->GetViewObjectPtrForThisPlot());
  ASSERT_NE(listener, nullptr);
  ViewInfo* heard = listener->ViewInfoRef();
  ASSERT_NE(heard, nullptr);
  auto broadcastSince = [&](std::function<void()> act) {
    // The mark is cleared first, so if it is set after act, the broadcast came from that action
    // and not from an earlier one.
    heard->SelectionsChangedMark(false);
    act();
    return heard->SelectionsChanged();
  };
  // 1.5 lies halfway between the first two points, so the click hits neither.
  EXPECT_FALSE(broadcastSince([&] { click(1.5f, 0); })) << "nothing selected, nothing under the click";
  EXPECT_TRUE(broadcastSince([&] { around(1, 2, 0); }));
  EXPECT_EQ(sampleBits(set_), (std::vector<int>{1, 0, 1})) << "rows 1 and 2 are samples 3 and 1";
  // Row 3 is sample 2, which joins samples 1 and 3, so all three are selected.
  around(3, 3, MvPlotData::kShiftKey);
  EXPECT_EQ(sampleBits(set_), (std::vector<int>{1, 1, 1})) << "Shift merges";
  // Row 1 is sample 3. It was selected, so toggling takes it out and leaves samples 1 and 2.
  around(1, 1, MvPlotData::kControlKey);
  EXPECT_EQ(sampleBits(set_), (std::vector<int>{1, 1, 0})) << "Control toggles";
  EXPECT_TRUE(broadcastSince([&] { click(1.5f, MvPlotData::kShiftKey); }));
  EXPECT_EQ(sampleBits(set_), (std::vector<int>{1, 1, 0})) << "a Shift click on nothing keeps the selection";
  EXPECT_TRUE(broadcastSince([&] { click(1.5f, 0); }));
  EXPECT_EQ(sampleBits(set_), (std::vector<int>{0, 0, 0})) << "a plain click on nothing clears";
  // The graph's own marks must be cleared along with the stored selection, or the two would
  // disagree.
  EXPECT_FALSE(g->PointSelectionsAlreadyExist());
}

void selChange(ScatterGramPlot* server, const char* name) {
  BroadcastPacket packet;
  packet.SetText(name);
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetBroadcast(&packet);
  DataType* answer = server->DoVerb("SelChange", info);
  // The packet lives on this function's stack, so it is taken out of the record before the release
  // and the record never touches it afterwards.
  info->SetBroadcast(nullptr);
  info->Release();
  EXPECT_EQ(answer, nullptr);
}

// A broadcast name the plot invalidates by retags the x-axis names with the value of the
// selection of that name and reloads; any other name copies the view's changed selection in.
TEST_F(ScatterGramPlotTest, SelChangeRetagsTheAxisNamesOrTakesTheChangedSelection) {
  ULONG node = scatterNode({{1, 1}, {2, 2}, {3, 3}}, {"Score@1", "Load@1"}, [](PlotDescriptor* pd, ViewInfo* v) {
    MvNames* ids = new MvNames(1, 0u);
    ids->Set(0, "Factors");
    // "Factors" is the only name this plot is invalidated by. That decides which of the two paths
    // a broadcast takes: "Factors" retags the names, "Sample" brings in a selection.
    pd->SetInvalidateID(new InvID(ids, kNoHandle), SEL_SAMPLES);
    // The settings must permit changes to the x-axis names, or the retagging would not be allowed
    // to alter them.
    v->NamesXModPermit(true);
  });
  ASSERT_TRUE(openNode(node));
  ScatterGram* g = server->GetScatterGram();
  Ulong* factors = new Ulong(5);
  factors->AddRef();
  qemSELSet(set_, "Factors", factors, nullptr);
  factors->Release();
  g->DefineLimits();
  selChange(server, "Factors");
  MvNames* names = view->AxisNamesXGenRef();
  ASSERT_NE(names, nullptr);
  // The part after the @ is replaced by the value of the selection, 5, while the text before it
  // stays.
  EXPECT_STREQ(names->Ref(1), "Score@5");
  EXPECT_STREQ(names->Ref(2), "Load@5");
  // AxisNamesXGenRef hands over a reference of its own, which is given back here.
  names->Release();
  EXPECT_EQ(g->GetYData()->GetRows(), 3u) << "reloaded";

  DataBitmap* picked = bits(3, {3});
  picked->AddRef();
  qemSELSet(set_, "Sample", picked, nullptr);
  picked->Release();
  // Cleared so that the last check can only be met by this second broadcast and not by the first.
  view->SelectionsChangedMark(false);
  selChange(server, "Sample");
  DataBitmap* shown = g->GetSelection(0);
  EXPECT_TRUE(shown->TestBit(shown->GetBaseIndex() + 2));
  EXPECT_EQ(shown->TotalSet(), 1u);
  EXPECT_TRUE(view->SelectionsChanged());
}

TEST_F(ScatterGramPlotTest, RetaggingWithoutAxisNamesIsLogged) {
  // The empty column list leaves the settings without axis names. The broadcast name matches and
  // changes are permitted, so the view gets as far as needing the names and finds none.
  ULONG node = scatterNode({{1, 1}, {2, 2}}, {}, [](PlotDescriptor* pd, ViewInfo* v) {
    MvNames* ids = new MvNames(1, 0u);
    ids->Set(0, "Factors");
    pd->SetInvalidateID(new InvID(ids, kNoHandle), SEL_SAMPLES);
    v->NamesXModPermit(true);
  });
  ASSERT_TRUE(openNode(node));
  Ulong* factors = new Ulong(5);
  factors->AddRef();
  qemSELSet(set_, "Factors", factors, nullptr);
  factors->Release();
  selChange(server, "Factors");
  EXPECT_NE(logText().find("Bad pXNames pointer in ScatterGramPlot::ModifySelections."), std::string::npos);
}

TEST_F(ScatterGramPlotTest, SetLimitsRedrawsAtTheZoomTop) {
  ASSERT_TRUE(openNode(scatterNode({{1, 1}, {2, 2}, {3, 3}})));
  ScatterGram* g = server->GetScatterGram();
  testkit::MvCanvas canvas(300, 300);
  g->DrawPlot(canvas.dc);
  // The corners are given to the view beforehand. The verb then asks the host and redraws at the
  // top of the zoom stack, which holds these limits: x from 1.5 to 2.5 and y from 1.25 to 2.75.
  server->SetLimits(RPOINT{1.5, 1.25, 0}, RPOINT{2.5, 2.75, 0});
  verbOn("SetLimits", &canvas);
  EXPECT_EQ(topics(), (std::vector<std::string>{"SetLimits"}));
  EXPECT_FLOAT_EQ(g->AxisX().GetMin(), 1.5f);
  EXPECT_FLOAT_EQ(g->AxisX().GetMax(), 2.5f);
  EXPECT_FLOAT_EQ(g->AxisY().GetMin(), 1.25f);
  EXPECT_FLOAT_EQ(g->AxisY().GetMax(), 2.75f);
}

// A minimised window shows the view's icon at (2, 2) and nothing of the graph.
TEST_F(ScatterGramPlotTest, AMinimisedWindowShowsOnlyTheIcon) {
  ASSERT_TRUE(openNode(scatterNode({{1, 1}, {2, 2}, {3, 3}})));
  HICON icon = server->LoadIcon("SCAT2_ICON_REGULAR");
  ASSERT_NE(icon, 0u);
  HWND window = host().GetFrame()->GetHandle();
  testkit::MvCanvas drawn(300, 300, 0xFFFFFF), iconOnly(300, 300, 0xFFFFFF);
  DrawIcon(iconOnly.hdc(), 2, 2, icon);
  MvDC on;
  // The record names the frame window although the drawing goes to a bitmap, because the view has
  // to find out from the window whether it is minimised.
  on.Set(window, drawn.hdc(), 0);
  ShowWindow(window, SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(window));
  server->Draw(&on);
  // The second canvas holds only the icon, drawn by hand at (2, 2), so equal pixels show that the
  // view added nothing else.
  EXPECT_EQ(drawn.pixels(), iconOnly.pixels());
  ShowWindow(window, SW_SHOWNORMAL);
  server->Draw(&on);
  EXPECT_NE(drawn.pixels(), iconOnly.pixels()) << "restored, the graph is drawn";
}

int printDialogs = 0;
bool countPrintDialog(TPrintData&) {
  // Takes the place of the print dialog: it counts the request and answers true, so that printing
  // continues without a user.
  ++printDialogs;
  return true;
}

// Printing goes through the active chart's print job and its preview, then leaves the graph's
// rectangle as it was and draws into the record.
TEST_F(ScatterGramPlotTest, PrintAndPreviewGoThroughTheActiveChart) {
  platform::SetPagePrinter(platform::PagePrinter{});
  MvPrinter* kept = qemLibraryState().printer;
  MvPrinter* printer = new MvPrinter;
  printer->AddRef();
  qemLibraryState().printer = printer;
  TPrinter::DialogUser keptUser = TPrinter::SetDialogUser(countPrintDialog);
  ULONG node = scatterNode({{1, 1}, {2, 2}, {3, 3}});
  ViewFactory keptFactory = qemVSMSetViewFactory(nullptr);
  INT chart = qemOpenPlotDatum(node);
  qemVSMSetViewFactory(keptFactory);
  ASSERT_GE(chart, 0);
  MvChart* c = charts()->GetChart(chart);
  auto* shown = dynamic_cast<ScatterGramPlot*>(c->GetRootPlot()->GetViewObjectPtrForThisPlot());
  ASSERT_NE(shown, nullptr);
  // Printing goes through whichever chart is active, so the chart that holds this view must be the
  // active one. The pointer is cleared at the end, before the fixture closes its charts.
  qemLibraryState().activeChart = c;
  ScatterGram* g = shown->GetScatterGram();
  const tagRECT before = g->GetRect();
  testkit::MvCanvas canvas(before.right + 1, before.bottom + 1, 0xFFFFFF), blank(before.right + 1, before.bottom + 1, 0xFFFFFF);
  ViewVerbInfo* info = new ViewVerbInfo;
  info->AddRef();
  info->SetMvDC(&canvas.dc);
  printDialogs = 0;
  shown->Print(info);
  // Checked before the preview is run, so the one dialog belongs to Print.
  EXPECT_EQ(printDialogs, 1);
  EXPECT_EQ(g->GetRect().right, before.right);
  EXPECT_EQ(g->GetRect().bottom, before.bottom);
  EXPECT_NE(canvas.pixels(), blank.pixels()) << "drawn into the record";
  shown->PrintPreview(info);
  EXPECT_EQ(g->GetRect().right, before.right);
  EXPECT_EQ(g->GetRect().bottom, before.bottom);
  info->Release();
  // The dialog function, the active chart and the printer are all shared state and would otherwise
  // carry over into later tests.
  TPrinter::SetDialogUser(keptUser);
  qemLibraryState().activeChart = nullptr;
  qemLibraryState().printer = kept;
  printer->Release();
}

// The captions follow the axis label type: the columns' names or numbers; an axis of row numbers
// is captioned by what the rows are, or "Index".
TEST_F(ScatterGramPlotTest, AxisCaptionsFollowTheLabelType) {
  const struct {
    std::vector<const char*> columns;
    ULONG index;
    const char *names[2], *numbers[2];
  } cases[] = {{{"Alpha", "Beta"}, 1, {"Alpha", "Beta"}, {"1", "2"}},
               {{"Only"}, 0xFFFFFFFF, {"Other", "Only"}, {"Index", "1"}}};
  for (const auto& c : cases) {
    ULONG index = c.index;
    ASSERT_TRUE(openNode(scatterNode({{1, 1}, {2, 2}}, c.columns, [index](PlotDescriptor*, ViewInfo* v) {
      v->IdxAxisXScat_Set(index);
      // An index of 1 means x is column 1 and y column 2. With 0xFFFFFFFF both are left open, and
      // for a single column that turns into row numbers on x and column 1 on y.
      v->IdxAxisYScat_Set(index == 1 ? 2 : index);
    })));
    ScatterGram* g = server->GetScatterGram();
    testkit::MvCanvas canvas(300, 300);
    // The captions are read after a draw, and again after NumLabel, which gets the canvas too, so
    // they belong to the label type then in force.
    server->Draw(&canvas.dc);
    EXPECT_STREQ(g->GetXCaption()->Text(), c.names[0]);
    EXPECT_STREQ(g->GetYCaption()->Text(), c.names[1]);
    verbOn("NumLabel", &canvas);
    EXPECT_EQ(view->AxisLabelTypeScat(), 2u);
    // The row-number axis has no column number to show, so it reads "Index" here and "Other" while
    // names are in use.
    EXPECT_STREQ(g->GetXCaption()->Text(), c.numbers[0]);
    EXPECT_STREQ(g->GetYCaption()->Text(), c.numbers[1]);
  }
}

}  // namespace
