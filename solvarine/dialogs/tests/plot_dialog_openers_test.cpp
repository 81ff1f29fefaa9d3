// The callback object's openers of the plot dialogs, from the topic to the view settings the
// dialog's OK leaves in the plot shown in the active chart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "solvarine/dialogs/plot_limits_dlg.h"
#include "solvarine/dialogs/select3_dlg.h"
#include "solvarine/dialogs/select_multi_dlg.h"
#include "solvarine/dialogs/tests/plot_dialog_fixture.h"

namespace {

using platform::DialogStep;

constexpr ULONG kLinePlot = 1, kMultiplot = 3, kScatter = 4, kPlot3D = 5;
constexpr ULONG kUnset = 0xFFFFFFFFu;

class PlotDialogOpenersTest : public slvtest::PlotDialogFixture {
 protected:
  bool open(const char* topic) { return callback().OpenPlotDialog(topic); }
};

TEST_F(PlotDialogOpenersTest, WithoutAnActiveChartNoDialogOpens) {
  for (const char* topic : {"Select2AxisDlg", "Select3AxisDlg", "SetLimits", "SelectMultiDlg", "SelectCurvesDlg"})
    EXPECT_TRUE(open(topic)) << topic;
  EXPECT_FALSE(open("EditGoto"));
  EXPECT_TRUE(platform::DialogRuns().empty());
}

TEST_F(PlotDialogOpenersTest, TwoAxesStoreTheScatterIndexesAndLeaveThe3DOnes) {
  ViewInfo* view = newView({"Na", "Mg", "Fe"});
  view->IdxAxisXScat_Set(2);
  showInChart(plotOf(view, kScatter));
  platform::QueueDialogScript(kSelect3DlgTemplate, {DialogStep::SelectItems(201, {3}), DialogStep::Click(204),
                                                    DialogStep::Click(IDOK)});
  EXPECT_TRUE(open("Select2AxisDlg"));
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(items(r, 201), (std::vector<std::string>{"Index", "#1:Na", "#2:Mg", "#3:Fe"}));
  EXPECT_EQ(text(r, 203), "#2:Mg");
  EXPECT_EQ(view->IdxAxisXScat(), 2u);
  EXPECT_EQ(view->IdxAxisYScat(), 3u);
  for (ULONG index : {view->IdxAxisXSpnr(), view->IdxAxisYSpnr(), view->IdxAxisZSpnr()}) EXPECT_EQ(index, kUnset);
}

TEST_F(PlotDialogOpenersTest, ThreeAxesStoreUnsetIndexesAsZeroAndLeaveTheScatterOnes) {
  ViewInfo* view = newView({"Na", "Mg"});
  view->IdxAxisZSpnr_Set(1);
  showInChart(plotOf(view, kPlot3D));
  platform::QueueDialogScript(kSelect3DlgTemplate, {DialogStep::Click(IDOK)});
  EXPECT_TRUE(open("Select3AxisDlg"));
  EXPECT_EQ(text(onlyRun(), 203), "Index");
  EXPECT_EQ(text(onlyRun(), 207), "#1:Na");
  EXPECT_EQ(view->IdxAxisXSpnr(), 0u);
  EXPECT_EQ(view->IdxAxisYSpnr(), 0u);
  EXPECT_EQ(view->IdxAxisZSpnr(), 1u);
  EXPECT_EQ(view->IdxAxisXScat(), kUnset);
  EXPECT_EQ(view->IdxAxisYScat(), kUnset);
}

TEST_F(PlotDialogOpenersTest, CancelLeavesTheAxes) {
  ViewInfo* view = newView({"Na", "Mg"});
  showInChart(plotOf(view, kScatter));
  platform::QueueDialogScript(kSelect3DlgTemplate, {DialogStep::SelectItems(201, {1}), DialogStep::Click(202),
                                                    DialogStep::Click(IDCANCEL)});
  open("Select2AxisDlg");
  EXPECT_EQ(view->IdxAxisXScat(), kUnset);
}

TEST_F(PlotDialogOpenersTest, TheMultiPlotSelectionReachesTheShownPlotsSettings) {
  ViewInfo* view = newView({"A", "B", "C"});
  view->SubplotsShowableIdxMultiP_Share(vector({1, 2, -3}));
  showInChart(plotOf(view, kMultiplot));
  platform::QueueDialogScript(kSelectMultiDlgTemplate, {DialogStep::DoubleClick(201, 0), DialogStep::Click(IDOK)});
  EXPECT_TRUE(open("SelectMultiDlg"));
  EXPECT_EQ(onlyRun().closingId, IDOK);
  EXPECT_EQ(entries(view->SubplotsShowableIdxMultiP_Ref()), (std::vector<int>{1, 2, 3}));
}

TEST_F(PlotDialogOpenersTest, MissingTraceMapsAreMadeWithAnEntryPerOwnName) {
  ViewInfo* view = newView({"c1", "c2", "c3", "c4"}, {"r1", "r2"});
  view->DisplayOrientLinePSet(0);
  showInChart(plotOf(view, kLinePlot));
  platform::QueueDialogScript(kSelectMultiDlgTemplate, {DialogStep::SelectItems(204, {1}), DialogStep::Click(203),
                                                        DialogStep::Click(IDOK)});
  EXPECT_TRUE(open("SelectCurvesDlg"));
  EXPECT_EQ(items(onlyRun(), 204), (std::vector<std::string>{"#1: c1\t1", "#3: c3\t3", "#4: c4\t4"}));
  EXPECT_EQ(entries(view->TracesMapColLineP_Ref()), (std::vector<int>{1, -2, 3, 4}));
  EXPECT_EQ(entries(view->TracesMapRowLineP_Ref()), (std::vector<int>{1, 2}));
}

TEST_F(PlotDialogOpenersTest, TheLimitsDialogOpensOverTheActiveChart) {
  showInChart(plotOf(newView(), kScatter));
  platform::QueueDialogScript(kPlotLimitsDlgTemplate, {DialogStep::Click(IDCANCEL)});
  EXPECT_TRUE(open("SetLimits"));
  EXPECT_EQ(onlyRun().templateName, kPlotLimitsDlgTemplate);
}

}  // namespace
