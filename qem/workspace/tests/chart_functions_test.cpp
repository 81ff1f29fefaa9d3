/*
 * Tests the way of a plot from the plot stack into the Datum tree and from there into open charts,
 * and what can then be done to the charts. A plot is pushed, gets its name and data while it is
 * the top entry, and is committed under a result or under MainData; showing the result opens its
 * charts. Captions tell the charts apart, and openCharts() lists them newest first. Later tests
 * read what reached the recording host and compare the common menu with a table written out as
 * text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/tests/recording_views.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/inv_id.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/vector.h"

namespace {

using qemtest::ChartFixture;

// The language text, or "" as a menu shows a missing one.
std::string text(unsigned id) { return qemLangStr(id) ? qemLangStr(id) : ""; }

class ChartFunctionsTest : public ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    makeTable(2, 0, 1, 3);
    set = makeSet("set", {}, {});
  }
  // A registered result node with a data child "Scores".
  Datum* makeResult(const char* name) {
    Datum* result = new Datum(new Vector(2, 0), name);
    MvName* n = new MvName(name, 0);
    n->AddRef();
    // This is an EXPECT because the ASSERT macros can only be used in functions that return void.
    EXPECT_NE(qemDSMAdd(result, result->GetData(), n), kNoHandle);
    n->Release();
    result->Add(new Vector(3, 0), "Scores");
    return result;
  }
  Datum* mainData() {
    Datum* main = new Datum(new Vector(1, 0), "MainData");
    MvName* n = new MvName("MainData", 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(main, main->GetData(), n), kNoHandle);
    n->Release();
    return main;
  }
  bool pushPlot(ULONG xcl, const char* title) {
    ViewInfo* view = new ViewInfo(2);
    // The view and the plot are held only for the length of this helper. After the two releases an
    // accepted plot lives on by the stack's hold on it.
    view->AddRef();
    PlotInfo* info = new PlotInfo(4, 2, view, xcl);
    info->AddRef();
    info->SetOMDisplay(title, nullptr);
    bool ok = qemPDStackAdd(info);
    info->Release();
    view->Release();
    return ok;
  }
  // A plot of the result's scores, filed under the result.
  Datum* addResultPlot(Datum* result, ULONG xcl, const char* title) {
    // The qemPDStackSet calls name no plot and work on the top of the stack, so the push has to
    // come first and the commit, which takes the entry off, last.
    EXPECT_TRUE(pushPlot(xcl, title));
    // Titled set:result:title, so the charts are told apart by their captions.
    EXPECT_TRUE(qemPDStackSetNameParts(title, nullptr, nullptr));
    qemXSMAddAlgResultRoot(xcl, result->GetHandle());
    EXPECT_TRUE(qemPDStackSetDataDatum(result, "Scores", nullptr));
    return qemPDStackCommit(result);
  }
  ULONG set = kNoHandle;
};

TEST_F(ChartFunctionsTest, StackCommitFilesUnderMainDataOrTheEntryBelow) {
  Datum* main = mainData();
  EXPECT_EQ(qemPDStackCommit(nullptr), nullptr) << "empty stack";

  ASSERT_TRUE(pushPlot(set, "one"));
  Datum* one = qemPDStackCommit(nullptr);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->GetParent(), main);

  ASSERT_TRUE(pushPlot(set, "lower"));
  ASSERT_TRUE(pushPlot(set, "upper"));
  // Upper is committed while lower is still on the stack, which is why the count is 1 in between.
  // Committing lower then returns the very Datum that upper already has as its parent, and lower,
  // with nothing beneath it, lands under MainData.
  Datum* upper = qemPDStackCommit(nullptr);
  ASSERT_NE(upper, nullptr);
  EXPECT_EQ(qemLibraryState().plotStackCount, 1u);
  Datum* lower = qemPDStackCommit(nullptr);
  EXPECT_EQ(upper->GetParent(), lower);
  EXPECT_EQ(lower->GetParent(), main);
  EXPECT_STREQ(dynamic_cast<PlotDescriptor*>(upper->GetData())->GetDisplayName(), "upper");
}

TEST_F(ChartFunctionsTest, TheStackRefusesA257thPush) {
  for (ULONG k = 0; k < kPlotStackDepth; ++k) ASSERT_TRUE(pushPlot(set, "p")) << k;
  std::string source;
  // A refused push must leave the count and the top entry as they were. Had it overwritten the
  // last place, the display name below would read "one too many" and not "p".
  EXPECT_FALSE(pushPlot(set, "one too many"));
  EXPECT_EQ(testkit::TakeError(&source), kPlotStackFullError);
  EXPECT_EQ(source, "qemPDStackAdd");
  EXPECT_EQ(qemLibraryState().plotStackCount, kPlotStackDepth);
  EXPECT_STREQ(qemPDPlotForUpdate()->GetDisplayName(), "p") << "the top is still the 256th";
}

TEST_F(ChartFunctionsTest, ShowPlotsOpensOneChartPerPlotChild) {
  EXPECT_EQ(qemShowPlots(kNoHandle, kNoHandle), 0u);
  EXPECT_TRUE(openCharts().empty());
  Datum* result = makeResult("R");
  addResultPlot(result, set, "first");
  addResultPlot(result, set, "second");
  EXPECT_EQ(qemShowPlots(kNoHandle, result->GetHandle()), 0u);
  // The answer is 1 although two charts open, so it is no count of charts.
  EXPECT_EQ(qemShowPlots(set, result->GetHandle()), 1u);
  ASSERT_EQ(openCharts().size(), 2u);
  EXPECT_STREQ(openCharts()[0]->GetCaption(), "set:R:second") << "newest first";
  EXPECT_NE(openCharts()[0]->GetWindowHandle(), 0u);
}

TEST_F(ChartFunctionsTest, ChartsCloseByResultAndByExclusionSet) {
  ULONG other = makeSet("other", {}, {});
  Datum* r1 = makeResult("R1");
  Datum* r2 = makeResult("R2");
  // Each call passes the handle of the plot's own Datum, not that of the result, and so opens that
  // plot alone. Each way of closing then has exactly one chart to hit.
  qemShowPlots(set, addResultPlot(r1, set, "r1")->GetHandle());
  qemShowPlots(other, addResultPlot(r2, other, "r2")->GetHandle());
  ASSERT_EQ(openCharts().size(), 2u);

  qemCloseChartsWithAlgResults(r1);
  // Waiting window messages run before the charts are counted, so a close that finishes through
  // the message queue is seen too.
  pump();
  ASSERT_EQ(openCharts().size(), 1u);
  EXPECT_STREQ(openCharts()[0]->GetCaption(), "other:R2:r2");

  // r1 has now been given a second plot, but only the new one is opened, so one chart is left once
  // the other set's chart is closed.
  qemShowPlots(set, addResultPlot(r1, set, "again")->GetHandle());
  qemCloseChartsWithXclSet(other);
  pump();
  ASSERT_EQ(openCharts().size(), 1u);
  EXPECT_STREQ(openCharts()[0]->GetCaption(), "set:R1:again");
}

TEST_F(ChartFunctionsTest, TheHostHearsOfActiveChartsStatusTextsAndKeys) {
  qemSetActiveChart(nullptr);
  EXPECT_EQ(host().menuStates, 0);
  EXPECT_TRUE(host().calls.empty());

  qemUpdateStatusBar("Working");
  ASSERT_EQ(host().calls.size(), 1u);
  EXPECT_EQ(host().calls[0].topic, "StatusMessage");
  EXPECT_EQ(host().calls[0].kind, 0u);
  EXPECT_EQ(host().calls[0].text, "Working");

  MvAccelerator* key = new MvAccelerator('K', 0, 1);
  key->AddRef();
  qemCheckAccelerator(key);
  ASSERT_EQ(host().calls.size(), 2u);
  EXPECT_EQ(host().calls[1].topic, "CheckForAccelerator");
  EXPECT_EQ(host().calls[1].object, key);
  key->Release();
  EXPECT_EQ(qemRibbonSeparation(), 6u);
}

TEST_F(ChartFunctionsTest, VerbsReachEveryChart) {
  Datum* result = makeResult("R");
  addResultPlot(result, set, "a");
  addResultPlot(result, set, "b");
  qemShowPlots(set, result->GetHandle());
  viewtest::WatchedCharts views;
  // The watchers can only be attached once the charts are open. Each verb goes to both charts
  // before the next call starts, so the record holds two equal entries per call.
  for (MvChart* chart : openCharts()) views.watch(chart);
  qemUpdateActivePlots();
  qemUpdateColorSequence();
  EXPECT_EQ(views.rec.verbs, (std::vector<std::string>{"ReloadPrefs", "ReloadPrefs", "ReloadColorSequence",
                                                       "ReloadColorSequence"}));
}

// Starts with charts a and b open, b first in the list, and a root node for the object tree. A
// node list holds a reference to each entry, so nodes made just for a list go away with it, while
// root keeps the reference from SetUp until TearDown.
class DeletePlotObjectsTest : public ChartFunctionsTest {
 protected:
  void SetUp() override {
    ChartFunctionsTest::SetUp();
    Datum* result = makeResult("R");
    addResultPlot(result, set, "a");
    addResultPlot(result, set, "b");
    qemShowPlots(set, result->GetHandle());
    root = new DtObject;
    root->AddRef();
    root->SetObjectID(new ObjectIdent);
  }
  void TearDown() override {
    root->Release();
    ChartFunctionsTest::TearDown();
  }
  DtObjectEnum* nodes(std::vector<DtObject*> list) {
    DtObjectEnum* e = new DtObjectEnum(static_cast<ULONG>(list.size()));
    for (DtObject* node : list) e->Add(node);
    return e;
  }
  DtObject* chartNode(MvChart* chart) {
    DtObject* node = new DtObject(root);
    node->SetObjectID(new ObjectIdent(false, SMT_CHART, static_cast<ULONG>(chart->GetHandle())));
    return node;
  }
  DtObject* root = nullptr;
};

TEST_F(DeletePlotObjectsTest, TheRootClosesEveryChart) {
  // The answer is queued before the call because the question is asked inside it.
  platform::QueueMessageBoxAnswer(IDYES);
  DtObjectEnum* e = nodes({root});
  EXPECT_TRUE(qemDeletePlotObjects(e));
  delete e;
  EXPECT_TRUE(openCharts().empty());
  EXPECT_EQ(lastBox().caption, text(10107));
  EXPECT_EQ(lastBox().text, text(10130));
  EXPECT_EQ(styleOf(lastBox()), 36u);
}

TEST_F(DeletePlotObjectsTest, NoDeletesNothingAndYesDeletesTheChart) {
  // The node stands for chart b, the newest. The same list serves both rounds: No returns false
  // and keeps both charts, Yes returns true and leaves a.
  DtObjectEnum* e = nodes({chartNode(openCharts()[0])});
  platform::QueueMessageBoxAnswer(IDNO);
  EXPECT_FALSE(qemDeletePlotObjects(e));
  pump();
  EXPECT_EQ(openCharts().size(), 2u);
  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_TRUE(qemDeletePlotObjects(e));
  pump();
  delete e;
  ASSERT_EQ(openCharts().size(), 1u);
  EXPECT_STREQ(openCharts()[0]->GetCaption(), "set:R:a");
}

TEST_F(DeletePlotObjectsTest, ThreeNodesOnFreeSpaceWithoutShiftDoNothing) {
  // Both drops return true, so only the number of charts shows whether anything was opened.
  DtObjectEnum* e = nodes({chartNode(openCharts()[0]), chartNode(openCharts()[1]), root});
  EXPECT_TRUE(qemDropNewWindows(e, false));
  EXPECT_EQ(openCharts().size(), 2u);
  EXPECT_TRUE(qemDropNewWindows(e, true)) << "with Shift each opens again";
  EXPECT_GT(openCharts().size(), 2u);
  delete e;
}

// Kind, order, verb, text, hint and key of each item, one line each, children indented.
void describe(MenuItemInfoBuf* list, int depth, std::ostringstream& out) {
  // A popup's own list follows its line one level deeper, so the text shows nesting as well as
  // order. A null verb prints as empty brackets, and a separator has neither verb nor text.
  for (UINT i = 0; i < MenuItemCount(list); ++i) {
    MenuItemInfo* item = MenuItemAt(list, i);
    out << std::string(depth * 2, ' ') << MenuItemInfo::KindName(item->GetKind()) << ' ' << item->GetOrder();
    if (item->GetKind() != MIK_Sep) {
      out << " [" << (item->GetVerb() ? item->GetVerb() : "") << "] " << item->GetItemText(nullptr);
      out << " | " << item->GetItemHintText(nullptr);
    }
    if (item->GetAccelKey()) out << " key " << int(item->GetAccelFlags()) << '/' << item->GetAccelKey();
    out << '\n';
    if (item->GetPopupMenu()) describe(item->GetPopupMenu(), depth + 1, out);
  }
}


TEST_F(ChartFunctionsTest, CommonMenuItemsFollowTheTable) {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  ASSERT_NE(menu, nullptr);
  std::ostringstream got;
  describe(menu, 0, got);
  ReleaseMenuList(menu);
  // Builds the line that describe() prints for one entry. The hint is expected under the id right
  // after the text, and a key of 0 means no key part. For example, entry("EditCut", 140, 10405,
  // 88) gives "  Entry 140 [EditCut] ", text 10405, " | ", text 10406 and " key 9/88".
  auto entry = [](const char* verb, unsigned order, unsigned id, int key, int depth = 1) {
    std::ostringstream line;
    line << std::string(depth * 2, ' ') << "Entry " << order << " [" << verb << "] " << text(id) << " | "
         << text(id + 1);
    if (key) line << " key 9/" << key;
    return line.str() + "\n";
  };
  auto sep = [](unsigned order) { return "  Sep " + std::to_string(order) + "\n"; };
  // Order numbers rise within each level and start afresh in a popup: 105 and 110 stand under 165
  // and, at depth 2, are indented by four spaces.
  std::string golden = "Popup 300 [] " + text(10400) + " | \n" + entry("", 100, 10401, 90) + sep(120) +
                       entry("EditCut", 140, 10405, 88) + entry("EditCopy", 160, 10407, 67) +
                       "  Popup 165 [] " + text(10409) + " | " + text(10410) + "\n" +
                       entry("EditCopyEMFFile", 105, 10411, 0, 2) + entry("EditCopyEMF", 110, 10413, 0, 2) +
                       entry("EditPaste", 180, 10415, 86) + entry("EditClear", 200, 10417, 0) + sep(220) +
                       entry("EditInsert", 240, 10419, 0) + entry("DeleteSel", 260, 10421, 0) + sep(280) +
                       entry("ActivateClass", 300, 10423, 75) + entry("NoClass", 320, 10425, 0) + sep(340) +
                       entry("NewFullDataSet", 350, 10427, 0) + entry("Exclude", 360, 10429, 0) +
                       entry("Include", 380, 10431, 0) + entry("CreateExclude", 400, 10433, 69) +
                       entry("CreateInclude", 420, 10435, 73);
  EXPECT_EQ(got.str(), golden);
}

TEST_F(ChartFunctionsTest, ANewFullDataSetOpensItsTableChart) {
  // MainData has to be registered first, as a plot committed without a result is filed under it.
  mainData();
  ULONG before = openCharts().size();
  ULONG h = qemCreateNewFullDataXclSet();
  ASSERT_NE(h, kNoHandle);
  ASSERT_EQ(openCharts().size(), before + 1);
  PlotDescriptor* pd = openCharts()[0]->GetRootPlot()->GetPlotDescriptor();
  ASSERT_NE(pd, nullptr);
  EXPECT_EQ(pd->GetViewID(), 6u);
  EXPECT_EQ(pd->GetExclude(), h);
  ASSERT_NE(pd->GetViewInfo(), nullptr);
  EXPECT_TRUE(pd->GetViewInfo()->OriginalData());
  EXPECT_STREQ(pd->GetSelectionID(0)->Text(), "Sample");
  EXPECT_STREQ(pd->GetSelectionID(1)->Text(), "Variable");
  // The names are read from the list's own base index on, and the comparison is exact, so an extra
  // name or another order fails too.
  MvNames* watched = pd->GetInvalidateID(0)->GetNames();
  ASSERT_NE(watched, nullptr);
  std::vector<std::string> names;
  for (ULONG k = 0; k < watched->Size(); ++k) names.push_back(watched->Ref(watched->GetBaseIndex() + k));
  EXPECT_EQ(names, (std::vector<std::string>{"IndependentData", "DependentData", "ClassData", "ClassVarActivated"}));
  EXPECT_STREQ(pd->GetNamePart(0), qemXSMXclName(h));
}

}  // namespace
