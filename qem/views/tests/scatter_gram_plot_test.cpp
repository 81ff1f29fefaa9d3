#include "qem/views/scatter_gram_plot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/views/scatter_gram.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/ssm_receptor.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

// A scatter view over a registered plot node of a table workspace, with a recording host.
class ScatterGramPlotTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    LibraryState& s = qemLibraryState();
    s.selections = new SelectionSetManager;
    s.selections->AddRef();
    s.selectionReceptor = new SSMReceptor(s.selections);
    s.selectionReceptor->AddRef();
    s.selectionReceptor->Subscribe(s.hub);
    makeTable(3, 0, 0, 3);
    set_ = makeSet("S1", {}, {});
  }
  void TearDown() override {
    delete server;
    delete plot_;
    LibraryState& s = qemLibraryState();
    s.selectionReceptor->Release();
    s.selectionReceptor = nullptr;
    s.selections->Release();
    s.selections = nullptr;
    ChartFixture::TearDown();
  }
  // The view over a plot whose settings name the given x-axis names.
  void open(std::vector<const char*> columns, ULONG x, ULONG y) {
    PlotDescriptor* pd = new PlotDescriptor(set_);
    view = new ViewInfo(2);
    MvNames* names = new MvNames(static_cast<ULONG>(columns.size()), 0u);
    for (ULONG k = 0; k < columns.size(); ++k) names->Set(k, columns[k]);
    names->AddRef();
    view->AxisNamesXShareContents(names);
    names->Release();
    view->IdxAxisXScat_Set(x);
    view->IdxAxisYScat_Set(y);
    pd->SetViewInfo(view);
    std::string name = "plot" + std::to_string(++made_);
    Datum* node = new Datum(pd, name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    n->AddRef();
    ULONG h = qemDSMAdd(node, pd, n);
    n->Release();
    ASSERT_NE(h, kNoHandle);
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
    Ulong* number = dynamic_cast<Ulong*>(answer);
    long out = number ? static_cast<long>(number->Get()) : -1;
    if (answer) answer->Shake();
    return out;
  }
  std::vector<std::string> topics() {
    std::vector<std::string> out;
    for (auto& c : host().calls) out.push_back(c.topic);
    return out;
  }

  ScatterGramPlot* server = nullptr;
  ViewInfo* view = nullptr;

 private:
  ULONG set_ = 0;
  int made_ = 0;
  MvPlot* plot_ = nullptr;
};

TEST_F(ScatterGramPlotTest, TheVerbTableHoldsTheViewsOwnPlaces) {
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
  for (const Case& c : cases) {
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
  const std::pair<ULONG, ULONG> toggles[] = {{3, 0}, {0, 3}, {4, 1}, {1, 4}, {5, 2}, {2, 5}, {7, 0}};
  for (auto& t : toggles) {
    g->SetPointLabelType(t.first);
    EXPECT_EQ(verb("TextTool"), -1);
    EXPECT_EQ(g->GetPointLabelType(), t.second) << "from " << t.first;
    EXPECT_EQ(view->PtLabelTypeScat(), t.second);
  }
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
  const ULONG cycle[] = {2, 1, 0};
  for (ULONG want : cycle) {
    verb("BlankTool");
    EXPECT_EQ(view->BlankStateScat(), want);
  }
}

TEST_F(ScatterGramPlotTest, WithoutPreferencesThePointSizeStays) {
  open({"A", "B"}, 1, 2);
  ScatterGram* g = server->GetScatterGram();
  unsigned size = g->GetPointSize();
  server->ApplyPrefs();
  EXPECT_EQ(g->GetPointSize(), size) << "a failed read is no size";
}

class ScatterGramPrefsTest : public qemtest::PrefsFixture {};

TEST_F(ScatterGramPrefsTest, DefaultPreferencesReachTheColourRecord) {
  makePrefs();
  ScatterGram g(tagRECT{0, 0, 299, 299}, 0, nullptr, nullptr);
  ScatterGramPlot::ApplyPrefsTo(&g);
  EXPECT_EQ(g.GetColor(MvPlotData::kBorderColor), 0x808080u);
  EXPECT_EQ(g.GetColor(MvPlotData::kTickColor), 0x808080u);
  EXPECT_EQ(g.GetColor(MvPlotData::kInteriorColor), 0xFFFFFFu);
  EXPECT_EQ(g.GetColor(MvPlotData::kGridColor), 0xFFFFFFu) << "the grid is off, so drawn in the interior colour";
  EXPECT_EQ(g.GetColor(MvPlotData::kExteriorColor), 0xC0C0C0u);
  EXPECT_EQ(g.GetColor(MvPlotData::kRefLineColor), 0x00FF00u);
  EXPECT_EQ(g.GetColor(MvPlotData::kAxisLabelColor), 0x800000u) << "the axis-label font's colour (128 blue)";
  EXPECT_EQ(g.GetPointSize(), 9u);
}

}  // namespace
