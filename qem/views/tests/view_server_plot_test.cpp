/*
 * Checks what the view servers answer when a real plot and workspace stand behind them: menu
 * items, title lines, axis labels, trace maps, and the CreateExclude and NoClass verbs. Most tests
 * fill a table, make an exclusion set over it, register a plot node for that set and let a
 * TestView or TestViewMS serve a plot of the node. The ViewInfo in the node's descriptor carries
 * label types, axis indices and class settings, so a test changes it between calls and watches the
 * answer follow. Selections, charts and plots are shared through the fixture and taken down in
 * reverse order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/selection_fixture.h"
#include "qem/views/plot_info.h"
#include "qem/views/tests/recording_views.h"
#include "qem/views/tests/test_views.h"
#include "qem/views/view_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/selection_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "shared/n_vector_int.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using viewtest::Calls;
using viewtest::TestView;
using viewtest::TestViewMS;
using Texts = std::vector<std::string>;
using Ints = std::vector<int>;

// An id without a string gives an empty text, because a std::string must not be built from null.
std::string text(unsigned id) { return qemLangStr(id) ? qemLangStr(id) : ""; }

// Charts, the host and the selection sets over a table workspace.
class ViewServerPlotTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    qemtest::StartSelections();
  }
  // The plots go first, since they were built on nodes of the workspace, which the base fixture
  // takes down last.
  void TearDown() override {
    for (MvPlot* plot : plots_) delete plot;
    qemtest::EndSelections();
    ChartFixture::TearDown();
  }
  // A registered plot node over the set; the descriptor is handed out.
  ULONG plotNode(ULONG xcl, bool original, PlotDescriptor** out = nullptr) {
    PlotDescriptor* pd = new PlotDescriptor(xcl);
    ViewInfo* view = new ViewInfo(2);
    if (original) view->OriginalDataMark();
    pd->SetViewInfo(view);
    // The counter gives each node of a test a name of its own: plot1, plot2 and so on.
    std::string name = "plot" + std::to_string(++made_);
    Datum* node = new Datum(pd, name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    n->AddRef();
    // The caller's reference on the name is needed only until the node is registered.
    ULONG h = qemDSMAdd(node, pd, n);
    n->Release();
    EXPECT_NE(h, kNoHandle);
    if (out) *out = pd;
    return h;
  }
  // A plot of the node that the test owns.
  MvPlot* plotOf(ULONG handle) {
    plots_.push_back(new MvPlot(kPlotSingle, qemDSMGet(handle)));
    return plots_.back();
  }
  // Copies the names before ShakeTag lets go of the answer. A null entry reads "?", and a null
  // answer gives an empty list.
  static Texts labels(NStringChar* names) {
    Texts out;
    for (ULONG k = 0; names && k < names->DimensionSize(0); ++k) out.push_back(names->Ref(k) ? names->Ref(k) : "?");
    if (names) names->ShakeTag();
    return out;
  }
  // A null map and an empty one both come back as an empty vector, so a comparison with this
  // result cannot tell them apart.
  static Ints entries(NVectorInt* map) {
    Ints out;
    for (ULONG k = 0; map && k < map->NumElements(); ++k) out.push_back(map->Get(k));
    if (map) map->ShakeTag();
    return out;
  }
  // The positions in the set count from 0, so 1 means the second sample or variable.
  static DataBitmap* zeroBased(ULONG n, std::vector<ULONG> set) {
    DataBitmap* b = new DataBitmap(n, false, 0);
    for (ULONG p : set) b->SetBit(p, true);
    return b;
  }
  std::vector<MvPlot*> plots_;
  int made_ = 0;
};

TEST_F(ViewServerPlotTest, TheFourMenuItemsOfBothBases) {
  Calls calls;
  TestView view(calls);
  TestViewMS ms(calls);
  struct Expected {
    unsigned text, hint;
    const char* verb;
    unsigned order;
    int state, msState;
    BYTE flags;
    WORD key;
  };
  // Only the last row differs between the bases: its item starts in state 1 from the first base
  // and in state 0 from the multi-series one. It is also the only row with an accelerator.
  const Expected expected[] = {{10547, 10548, "ExpandSubPlot", 180, 0, 0, 0, 0},
                               {10549, 10550, "ShrinkSubPlot", 200, 0, 0, 0, 0},
                               {10541, 10542, "", 340, 0, 0, 0, 0},
                               {10551, 10552, "", 360, 1, 0, 9, 76}};
  // Position k here must match row k of the expected table: zoom stands beside expand, and unzoom
  // beside shrink.
  MenuItemInfo* items[2][4] = {
      {view.CreateZoomMenuItem(), view.CreateUnZoomMenuItem(), view.CreateCloakMenuItem(), view.CreateLabelsMenuItem()},
      {ms.CreateExpandMenuItem(), ms.CreateShrinkMenuItem(), ms.CreateCloakMenuItem(), ms.CreateLabelsMenuItem()}};
  for (int base = 0; base < 2; ++base)
    for (int k = 0; k < 4; ++k) {
      MenuItemInfo* item = items[base][k];
      const Expected& e = expected[k];
      ASSERT_NE(item, nullptr);
      // This reference keeps the item alive through the checks; the Release at the end of the loop
      // body gives it back.
      item->AddRef();
      EXPECT_EQ(item->GetKind(), MIK_Entry);
      // Without this check a missing language string would let the next comparison pass with two
      // empty texts.
      EXPECT_FALSE(text(e.text).empty()) << e.text;
      EXPECT_EQ(item->GetItemText(nullptr), text(e.text)) << base << k;
      EXPECT_EQ(item->GetItemHintText(nullptr), text(e.hint)) << base << k;
      EXPECT_STREQ(item->GetVerb() ? item->GetVerb() : "", e.verb) << base << k;
      EXPECT_EQ(item->GetOrder(), e.order) << base << k;
      EXPECT_TRUE(item->isDynamic()) << "menu id -1";
      EXPECT_EQ(item->GetState(), base == 0 ? e.state : e.msState) << base << k;
      EXPECT_EQ(item->GetAccelFlags(), e.flags) << base << k;
      EXPECT_EQ(item->GetAccelKey(), e.key) << base << k;
      item->Release();
    }
}

TEST_F(ViewServerPlotTest, BasicPlotInfoHoldsTheTitleAndTheKind) {
  makeTable(2, 0, 0, 3);
  ULONG set = makeSet("S1", {}, {});
  Datum* result = new Datum(new Vector(2, 0), "PCA1");
  MvName* n = new MvName("PCA1", 0);
  n->AddRef();
  // The result has to be registered before its handle can be attached to the set further down.
  ASSERT_NE(qemDSMAdd(result, result->GetData(), n), kNoHandle);
  n->Release();
  result->Add(new Vector(3, 0), "Scores");
  ViewInfo* view = new ViewInfo(2);
  view->AddRef();
  PlotInfo* info = new PlotInfo(4, 2, view, set);
  info->AddRef();
  // The plot is built in steps: the info is put on the stack, the set gets the result as a root,
  // the stack is given the "Scores" datum, and the commit returns the finished node. The title
  // line needs both names, which is why the set and the result are linked.
  ASSERT_TRUE(qemPDStackAdd(info));
  info->Release();
  view->Release();
  qemXSMAddAlgResultRoot(set, result->GetHandle());
  ASSERT_TRUE(qemPDStackSetDataDatum(result, "Scores", nullptr));
  Datum* node = qemPDStackCommit(result);
  ASSERT_NE(node, nullptr);

  Calls calls;
  TestView server(calls, plotOf(node->GetHandle()));
  MvNames* lines = server.GetBasicPlotInfo("Scores", 1);
  ASSERT_NE(lines, nullptr);
  lines->AddRef();
  EXPECT_EQ(lines->Size(), 3u);
  EXPECT_EQ(lines->GetBaseIndex(), 0u);
  // The set name and the result name are joined by a colon, and each filled line has two spaces on
  // either side.
  EXPECT_STREQ(lines->Ref(0), "  Title:  S1:PCA1  ");
  EXPECT_STREQ(lines->Ref(1), "  Plot: Scores  ");
  EXPECT_STREQ(lines->Ref(2), "") << "for the view to fill";
  lines->Release();
}

TEST_F(ViewServerPlotTest, AxisLabelsByLabelTypeDataAndNames) {
  makeTable(4, 0, 1, 3);
  MvNames* vars = qemGetMainVarNames();
  ASSERT_NE(vars, nullptr);
  vars->Set(vars->GetBaseIndex() + 2, "Gamma");  // column 2, counted from 0
  ULONG set = makeSet("set", {2}, {});           // shown columns from 0: 0, 2, 3, 4
  PlotDescriptor* pd = nullptr;
  Calls calls;
  TestView original(calls, plotOf(plotNode(set, true, &pd)));
  ViewInfo* v = pd->GetViewInfo();
  // Index 0 stands for no column and gives the general word, here "Index". Other indices count
  // from 1 into the shown columns: 3 picks the third of 0, 2, 3, 4, which is column 3.
  v->IdxAxisXScat_Set(0);
  v->IdxAxisYScat_Set(3);
  EXPECT_EQ(labels(original.GenAxisLabelNames(2, false)), (Texts{"Index", "3"})) << "map entry 2, from 0";
  // Index 2 picks the second shown column, which is column 2, and with variable names that reads
  // "Gamma".
  v->IdxAxisYScat_Set(2);
  v->NamesTypeYSet(LNT_Variables);
  EXPECT_EQ(labels(original.GenAxisLabelNames(1, false)), (Texts{"Variable", "Gamma"}));
  // The map has four entries, so index 9 finds none and the label falls back to the word for the
  // type.
  v->IdxAxisYScat_Set(9);
  EXPECT_EQ(labels(original.GenAxisLabelNames(1, false)), (Texts{"Variable", "Variable"})) << "beyond the map";
  v->NamesTypeYSet(LNT_Samples);
  EXPECT_EQ(labels(original.GenAxisLabelNames(1, false)), (Texts{"Sample", "Sample"}));

  TestView own(calls, plotOf(plotNode(set, false, &pd)));
  v = pd->GetViewInfo();
  MvNames* names = new MvNames(3, 1u);
  names->AddRef();
  // Longer than a label can be: the check further down expects 127 of these 300 characters.
  names->Set(1, std::string(300, 'n').c_str());
  names->Set(2, "Two");
  names->Set(3, "Three");
  // The view info keeps the names from here on, so the test can drop its own reference.
  v->AxisNamesXShareContents(names);
  names->Release();
  v->NamesTypeYSet(LNT_Own);
  v->IdxAxisXScat_Set(0);
  v->IdxAxisYScat_Set(0);
  // With own names and both indices at 0 there is no name to look up, so the general word "Other"
  // is used until a label is set. The label set for Y then serves both axes.
  EXPECT_EQ(labels(own.GenAxisLabelNames(1, false)), (Texts{"Other", "Other"}));
  v->AxisLabelYOther_Set("Score");
  EXPECT_EQ(labels(own.GenAxisLabelNames(1, false)), (Texts{"Score", "Score"}));
  // These names form a base-1 list and are looked up by the index itself: 1 gives the cut name and
  // 3 gives "Three".
  v->IdxAxisXScat_Set(1);
  v->IdxAxisYScat_Set(3);
  EXPECT_EQ(labels(own.GenAxisLabelNames(1, false)), (Texts{std::string(127, 'n'), "Three"}));
  // Three axes give three labels. This call writes the indices as numbers although the list has
  // names for 2 and 3, and 0 still reads "Index".
  v->IdxAxisXSpnr_Set(2);
  v->IdxAxisYSpnr_Set(0);
  v->IdxAxisZSpnr_Set(3);
  EXPECT_EQ(labels(own.GenAxisLabelNames(2, true)), (Texts{"2", "Index", "3"}));
}

TEST_F(ViewServerPlotTest, CreateExcludeGivesTheOriginalDataPlotTheNewSetAndTellsEveryChart) {
  makeTable(2, 0, 0, 4);
  ULONG h = makeSet("s", {}, {});
  // The second of four samples is selected and no variable is, so the new set should leave out
  // just that sample.
  qemSSMUnmarshalledSelSet("Sample", zeroBased(4, {1}));
  qemSSMUnmarshalledSelSet("Variable", zeroBased(2, {}));
  PlotDescriptor* pd = nullptr;
  ULONG node = plotNode(h, true, &pd);
  pd->SetSelectionID("Sample", SEL_SAMPLES);
  pd->SetSelectionID("Variable", SEL_VARIABLES);
  // One chart shows original data and the other computed data over the same set. Both must hear of
  // the change, though only the first is checked for the new set.
  ASSERT_GE(qemOpenPlotDatum(node), 0);
  ASSERT_GE(qemOpenPlotDatum(plotNode(h, false)), 0);
  ASSERT_EQ(openCharts().size(), 2u);
  // The verb's item has to be in the host's menu, so that its enable state can be read at the end.
  MenuItemInfoBuf* menu = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(menu, new MenuItemInfo("Create Exclusion Set", "CreateExclude", 100, kMenuDynamicId, 1, 0, 0));
  host().SetAppMenuInfo(menu);

  MvPlot* shown = nullptr;
  viewtest::Record rec;
  viewtest::g_record = &rec;
  // The earlier factory is kept so that it can be put back once the charts are closed.
  ViewFactory kept = qemVSMSetViewFactory(viewtest::recordingFactory);
  for (MvChart* chart : openCharts()) {
    if (chart->GetDescriptorHandle() == node) shown = chart->GetRootPlot();
    chart->GetRootPlot()->SetNewViewObject(4, 2);  // a recording view watches what reaches the chart
  }
  ASSERT_NE(shown, nullptr);
  pd = shown->GetPlotDescriptor();  // the chart shows its own copy of the descriptor
  Calls calls;
  TestView view(calls, shown);
  // The verb works through its effects on the plot and the charts, and gives no answer of its own.
  EXPECT_EQ(view.DoVerb("CreateExclude", nullptr), nullptr);

  ULONG made = pd->GetExclude();
  ASSERT_NE(made, h);
  EXPECT_STREQ(qemXSMXclName(made), "Unnamed");
  DataBitmap* rows = qemXSMRowBitmap(made);
  ASSERT_NE(rows, nullptr);
  // A set bit means the row is left out. Offset 1 from the base index is the sample selected
  // above.
  EXPECT_TRUE(rows->TestBit(rows->GetBaseIndex() + 1)) << "the selected sample is left out";
  MvName* title = view.GetVSPlot()->GenPlotWindowTitle();
  ASSERT_NE(title, nullptr);
  EXPECT_STREQ(title->Text(), "Unnamed");
  title->Release();
  std::vector<std::string> selChanges;
  // The recorded verbs and packet texts run in parallel, so index i pairs a SelChange with what it
  // carried.
  for (size_t i = 0; i < rec.verbs.size(); ++i)
    if (rec.verbs[i] == "SelChange") selChanges.push_back(rec.packetTexts[i]);
  EXPECT_EQ(selChanges, (std::vector<std::string>{"IndependentData", "IndependentData"})) << "one for each chart";
  // The charts close while the recorder is still in place. It is a local of this test, so g_record
  // has to be cleared before the test returns.
  charts()->CloseAllCharts(kCloseAllCharts);
  qemVSMSetViewFactory(kept);
  viewtest::g_record = nullptr;
  EXPECT_EQ(host().GetMenuItemEnableState("CreateExclude"), 0);
  host().SetAppMenuInfo(nullptr);
}

TEST_F(ViewServerPlotTest, CreateExcludeLeavesAComputedDataPlotOnItsSet) {
  makeTable(2, 0, 0, 4);
  ULONG h = makeSet("s", {}, {});
  qemSSMUnmarshalledSelSet("Sample", zeroBased(4, {0}));
  PlotDescriptor* pd = nullptr;
  Calls calls;
  TestView view(calls, plotOf(plotNode(h, false, &pd)));
  // A sample is selected here too, so the set stays the same because the data is computed and not
  // because nothing was selected.
  pd->SetSelectionID("Sample", SEL_VARIABLES);
  view.CreateExclude();
  EXPECT_EQ(pd->GetExclude(), h);
}

TEST_F(ViewServerPlotTest, NoClassDeactivatesTheClassVariableAndGreysItsItem) {
  makeTable(1, 1, 0, 3);
  // A class variable must be active first, or the check for 0 below would hold without the verb
  // doing anything.
  ASSERT_TRUE(qemACActivate(1));
  MenuItemInfoBuf* menu = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(menu, new MenuItemInfo("No Class", "NoClass", 100, kMenuDynamicId, 1, 0, 0));
  host().SetAppMenuInfo(menu);
  Calls calls;
  TestView view(calls);
  // The counter is compared before and after, which shows that the host was told of the new state.
  // The verb is given in lower case on purpose.
  int before = host().menuStates;
  EXPECT_EQ(view.DoVerb("noclass", nullptr), nullptr);
  EXPECT_EQ(qemACGet(), 0u);
  EXPECT_GT(host().menuStates, before);
  EXPECT_EQ(host().GetMenuItemEnableState("NoClass"), 0);
  host().SetAppMenuInfo(nullptr);
}

TEST_F(ViewServerPlotTest, TracesMapsByTypeClassAndData) {
  makeTable(1, 2, 0, 5);
  // Column 1 is the independent variable, and columns 2 and 3 are the class variables. The values
  // below put samples 1, 3 and 4 in class 1, and samples 2 and 5 in class 2.
  Matrix* m = table()->GetMatrix();
  const float classes[] = {1, 2, 1, 1, 2};
  for (ULONG r = 1; r <= 5; ++r) m->Set(3, r, classes[r - 1]);  // the second class variable
  // Leaves out column 3 and sample 2.
  ULONG set = makeSet("set", {3}, {2});
  PlotDescriptor* pd = nullptr;
  Calls calls;
  TestViewMS computed(calls, plotOf(plotNode(set, false, &pd)));
  ViewInfo* v = pd->GetViewInfo();
  // Entry k holds k when that trace is shown and 0 when it is not, so the map keeps its full
  // length. Sample 2 is left out by the set.
  EXPECT_EQ(entries(computed.GenTracesMap(LNT_Samples, 0)), (Ints{1, 0, 3, 4, 5})) << "no class column";
  // Narrows the plot to class 1 of the second class variable: sample 5 now drops out as well, and
  // sample 2 stays out because of the set.
  v->PerClassInfoSet(2, 1, 0);
  EXPECT_EQ(entries(computed.GenTracesMap(LNT_Samples, 0)), (Ints{1, 0, 3, 4, 0}));
  // Own names have no set to follow, so the count passed in gives the map 1, 2, 3.
  EXPECT_EQ(entries(computed.GenTracesMap(LNT_Own, 3)), (Ints{1, 2, 3}));
  EXPECT_EQ(entries(computed.GenTracesMap(LNT_Variables, 0)), (Ints{1})) << "the independent variables only";
  // A base-1 map of two variables with the first left out. It takes the place of the set's column
  // list, so the answer has two entries where the line before had one.
  DataBitmap* model = new DataBitmap(2, false, 1);
  model->AddRef();
  model->SetBit(1, true);
  v->ExclusionsModelXVarShareContents(model);
  model->Release();
  EXPECT_EQ(entries(computed.GenTracesMap(LNT_Variables, 0)), (Ints{0, 2})) << "the model's exclusions";

  TestViewMS original(calls, plotOf(plotNode(set, true, &pd)));
  pd->GetViewInfo()->PerClassInfoSet(2, 1, 0);
  EXPECT_EQ(entries(original.GenTracesMap(LNT_Samples, 0)), (Ints{1, 0, 3, 4, 5})) << "classes do not apply";
  // Original data counts all three table columns, and column 3 is the one the set leaves out.
  EXPECT_EQ(entries(original.GenTracesMap(LNT_Variables, 0)), (Ints{1, 2, 0}));
}

}  // namespace
