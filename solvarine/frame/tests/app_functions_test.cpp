/*
 * Drives the frame's free functions and reads each effect from where it lands: the workspace
 * (active class, sample totals), the callback object's menu states, or the notes of a recording
 * chart or object manager. The verb tests run from a table in which each case holds the call to
 * make, the verb expected and a check of its record. References matter throughout: the recording
 * chart keeps its own reference to a record so that it can still be examined after the sender
 * returns, and CountedUlong shows whether an answer was destroyed. A test has to call
 * activeChart() before a verb can arrive anywhere.
 */
#include "solvarine/frame/app_functions.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grafon/plot/point_graph.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/frame/tests/app_fixture.h"

namespace {

using slvtest::AppFixture;
using slvtest::CountedUlong;
using slvtest::RecordingChart;

class AppFunctionsTest : public AppFixture {};

TEST_F(AppFunctionsTest, TheApplicationAndItsTextsComeFromQem) {
  EXPECT_EQ(SlvGetApp(), &callback());
  EXPECT_STREQ(SlvGetStr(10300), qemLangStr(10300));
  EXPECT_STREQ(SlvGetStr(10009), "Error");
}

TEST_F(AppFunctionsTest, TheObjectManagerIsTheOneTheCallbackObjectHolds) {
  // The fixture makes no object manager until objectManager() is called, so the lookup and the
  // update both run here with nothing behind them.
  EXPECT_EQ(GetObjectManager(), nullptr);
  UpdateObjectManager();  // none to refresh
  slvtest::RecordingObjectManager& manager = objectManager();
  EXPECT_EQ(GetObjectManager(), &manager);
  UpdateObjectManager();
  // One update gives one DoAction. Its info has kind 2; a null info would have been recorded as
  // 0xFFFFFFFF.
  ASSERT_EQ(manager.actions.size(), 1u);
  EXPECT_EQ(manager.actions[0].verb, "COMMAND");
  EXPECT_EQ(manager.actions[0].kind, 2u);
  // The callback object still holds the manager, yet the lookup now gives null, because it goes
  // through the application that qem knows.
  qemSetApplication(nullptr);
  EXPECT_EQ(GetObjectManager(), nullptr);
}

// The number of class variables in the table and the active class expected afterwards, where 0
// means none.
struct SoloCase {
  ULONG classVars;
  ULONG active;
};

// GoogleTest finds this by argument-dependent lookup and prints it for a failing case in place of
// raw bytes.
void PrintTo(const SoloCase& c, std::ostream* out) { *out << c.classVars << " class variables"; }

class SoloClassTest : public AppFixture, public ::testing::WithParamInterface<SoloCase> {};

TEST_P(SoloClassTest, OnlyASingleClassVariableBecomesActive) {
  makeTable(2, GetParam().classVars, 0, 6);
  SlvActivateSoloClassVar();
  EXPECT_EQ(qemACGet(), GetParam().active);
}

// Just the middle case changes anything: with no class variable there is nothing to activate, and
// with two the choice would be ambiguous, so both stay at 0.
INSTANTIATE_TEST_SUITE_P(ClassVariables, SoloClassTest,
                         ::testing::Values(SoloCase{0, 0}, SoloCase{1, 1}, SoloCase{2, 0}));

TEST_F(AppFunctionsTest, NoClassClearsTheActiveClassAndRecomputesTheStates) {
  makeTable(2, 1, 0, 6);
  SlvActivateSoloClassVar();
  // A class must be active first, or the 0 expected below would prove nothing.
  ASSERT_EQ(qemACGet(), 1u);
  callback().EnableMenuItem(25103u, 0);  // stale: data exist, so save is enabled
  SlvNoClass();
  EXPECT_EQ(qemACGet(), 0u);
  EXPECT_EQ(callback().GetMenuItemEnableState(25103u), 1);
}

// The iris table (150 samples, 4 variables, the class first in the file) as 4 X variables and
// one class variable.
void loadIris(Matrix* m) {
  // Needs a matrix of at least 5 columns and 150 rows, so makeTable comes first.
  std::ifstream in(std::string(SOLVARINE_EXAMPLES_DIR) + "/iris.csv");
  std::string line;
  std::getline(in, line);
  for (ULONG r = 1; std::getline(in, line) && r <= 150; ++r) {
    std::istringstream cells(line);
    std::string cell;
    std::vector<float> v;
    while (std::getline(cells, cell, ',')) v.push_back(std::stof(cell));
    // A failed assertion leaves only this helper; the calling test goes on.
    ASSERT_EQ(v.size(), 5u) << line;
    // Matrix positions count from 1 and the column comes first. File fields 1 to 4 go to columns 1
    // to 4, and field 0, the class, goes to column 5.
    for (ULONG c = 1; c <= 4; ++c) m->Set(c, r, v[c]);
    m->Set(5, r, v[0]);
  }
}

TEST_F(AppFunctionsTest, SubsetTotalsCountWhatTheSubsetIncludes) {
  makeTable(4, 1, 0, 150);
  loadIris(table()->GetMatrix());
  makeSet("iris", {2, 4}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  EXPECT_EQ(SlvGetXclSetXVarTotal("iris"), 2u);
  // The lists given to makeSet name what is left out: 150 samples less the 10 listed leaves 140.
  EXPECT_EQ(SlvGetXclSetSmplTotal("iris"), 140u);
  EXPECT_EQ(SlvGetXclSetXVarTotal("no such subset"), 0u);
  EXPECT_EQ(SlvGetXclSetSmplTotal("no such subset"), 0u);
  EXPECT_EQ(SlvGetXclSetSmplTotal(nullptr), 0u);
}

TEST_F(AppFunctionsTest, AnEmptyDatasetReplacesTheTable) {
  makeTable(2, 0, 0, 3);
  SlvCreateEmptyDataset();
  EXPECT_EQ(qemGetNumSamples(), 0u);
}

TEST_F(AppFunctionsTest, TheOptionBridgeAnswersNothingForAnUnknownAlgorithm) {
  EXPECT_EQ(SlvGetAlgOptsDlgNumCtrls("NOPE"), 0u);
  EXPECT_EQ(SlvGetAlgOptsDlgCtrlList("NOPE"), nullptr);
  EXPECT_FALSE(SlvSetAlgOptData("NOPE", 1, nullptr));
  EXPECT_EQ(SlvAlgOptActionIndicated("NOPE", 1, 0), nullptr);
  EXPECT_EQ(SlvAlgCtrlSelectAction("NOPE", 1, 0, "x"), nullptr);
  EXPECT_FALSE(SlvSetAlgOptions("NOPE", nullptr));
  EXPECT_EQ(SlvGetDebugAlgOptions(2), nullptr);
}

// One verb of the layer: what it sends and what its record must hold.
struct VerbCase {
  // Also becomes the last part of the test's name, so it must be unique and made of letters,
  // digits or underscores.
  const char* name;
  std::function<void()> call;
  const char* verb;
  bool record;
  // May be empty, as for Print, when the record has nothing of its own to check.
  std::function<void(ViewVerbInfo&)> check;
};

void PrintTo(const VerbCase& c, std::ostream* out) { *out << c.name; }

class ChartVerbTest : public AppFixture, public ::testing::WithParamInterface<VerbCase> {};

TEST_P(ChartVerbTest, TheVerbCarriesItsRecordForTheCallOnly) {
  const VerbCase& c = GetParam();
  RecordingChart& chart = activeChart();
  // The live count is static and shared by all tests, so it is compared with its value at the
  // start and not with 0.
  const int start = CountedUlong::live();
  chart.answers = {new CountedUlong(5)};  // made with no reference: it must not outlive the call
  c.call();
  EXPECT_EQ(CountedUlong::live(), start);
  ASSERT_EQ(chart.received.size(), 1u);
  const RecordingChart::Received& got = chart.received[0];
  EXPECT_EQ(got.verb, c.verb);
  ASSERT_EQ(got.record != nullptr, c.record);
  if (!c.record) return;
  // Read before the chart adds its own reference, so the 1 is the sender's.
  EXPECT_EQ(got.refsDuring, 1);
  EXPECT_EQ(got.record->GetRefCount(), 1);  // the chart's own: the sender has let go
  EXPECT_TRUE(got.record->GetFetchDCFlag());
  if (c.check) c.check(*got.record);
}

// The word starts without a reference; a test that needs it after a call takes one first and
// releases it at the end.
Ulong* sortWord(ULONG value) { return new Ulong(value); }

INSTANTIATE_TEST_SUITE_P(
    Verbs, ChartVerbTest,
    ::testing::Values(
        VerbCase{"EditGoto", [] { SlvEditGoto(3, 7); }, "EditGoto", true,
                 [](ViewVerbInfo& r) {
                   // The two goto numbers travel in the reference rectangle, the first as left and
                   // the second as top.
                   EXPECT_EQ(r.RefRect().left, 3);
                   EXPECT_EQ(r.RefRect().top, 7);
                 }},
        VerbCase{"FillWithValue", [] { SlvFillWithValue(2.5f); }, "FillWithValue", true,
                 [](ViewVerbInfo& r) { EXPECT_EQ(r.GetFillValue(), 2.5f); }},
        VerbCase{"EditSort",
                 [] {
                   Ulong* sorts = sortWord(12);
                   sorts->AddRef();
                   SlvEditSort(sorts);
                   sorts->Release();
                 },
                 "EditSort", true, [](ViewVerbInfo& r) { EXPECT_EQ(r.GetSortType(), 12u); }},
        VerbCase{"Print", [] { SlvPrint(); }, "Print", true, nullptr},
        VerbCase{"PrintPreview", [] { SlvPrintPreview(); }, "PrintPreview", false, nullptr}),
    [](const ::testing::TestParamInfo<VerbCase>& info) { return std::string(info.param.name); });

TEST_F(AppFunctionsTest, TheSortsAnswerIsKeptForTheCaller) {
  RecordingChart& chart = activeChart();
  const int start = CountedUlong::live();
  chart.answers = {new CountedUlong(15)};
  Ulong* sorts = SlvGetSorts();
  ASSERT_NE(sorts, nullptr);
  EXPECT_EQ(sorts->Get(), 15u);
  // The answer was queued with no reference, so this 1 was taken for the caller, who must release
  // it; the release below destroys the answer.
  EXPECT_EQ(sorts->GetRefCount(), 1);
  ASSERT_EQ(chart.received.size(), 1u);
  EXPECT_EQ(chart.received[0].verb, "GetSorts");
  EXPECT_EQ(chart.received[0].record, nullptr);
  sorts->Release();
  EXPECT_EQ(CountedUlong::live(), start);
  EXPECT_EQ(SlvGetSorts(), nullptr);  // the chart offers nothing this time
  EXPECT_EQ(SlvPrintSetup(), 7);
}

TEST_F(AppFunctionsTest, WithoutAnActiveChartNothingIsSent) {
  // The chart is made and then withdrawn, so it could still record a verb that reached it by
  // mistake.
  RecordingChart& chart = activeChart();
  qemLibraryState().activeChart = nullptr;
  Ulong* sorts = sortWord(3);
  sorts->AddRef();
  SlvEditGoto(3, 7);
  SlvFillWithValue(2.5f);
  SlvEditSort(sorts);
  SlvPrint();
  SlvPrintPreview();
  EXPECT_EQ(SlvGetSorts(), nullptr);
  EXPECT_EQ(SlvPrintSetup(), 0);
  // Six different values, so that a coordinate overwritten or swapped would show.
  RPOINT lower{1, 2, 3}, upper{4, 5, 6};
  EXPECT_FALSE(SlvGetPlotLimits(lower, upper));
  EXPECT_EQ(lower.x, 1);
  EXPECT_EQ(lower.y, 2);
  EXPECT_EQ(lower.z, 3);
  EXPECT_EQ(upper.x, 4);
  EXPECT_EQ(upper.y, 5);
  EXPECT_EQ(upper.z, 6);
  SlvSetPlotLimits(lower, upper);
  EXPECT_TRUE(chart.received.empty());
  sorts->Release();
}

TEST_F(AppFunctionsTest, PlotLimitsReachTheShowingPlotOfTheActiveChart) {
  activeChart();
  RPOINT lower{1, 2, 3}, upper{4, 5, 6};
  // A plot without a view server has no limits to give and leaves the points.
  EXPECT_TRUE(SlvGetPlotLimits(lower, upper));
  EXPECT_EQ(lower.x, 1);
  SlvSetPlotLimits(lower, upper);
}

}  // namespace
