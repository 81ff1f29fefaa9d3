// The frame's openers of the plot dialogs, from the topic to the view settings the
// dialog's OK leaves in the plot shown in the active chart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grafon/plot/point_graph.h"
#include "qem/views/array_plot.h"
// The factory's enum of view ids shares its name with the drawing library's id type; only the
// enumerators are used here.
#define VIEWID ViewFactoryID
#include "qem/views/view_factory.h"
#undef VIEWID
#include "solvarine/dialogs/plot_limits_dlg.h"
#include "solvarine/dialogs/select3_dlg.h"
#include "solvarine/dialogs/select_multi_dlg.h"
#include "solvarine/dialogs/tests/plot_dialog_fixture.h"

namespace {

using platform::DialogStep;

constexpr ULONG kLinePlot = 1, kMultiplot = 3, kScatter = 4, kPlot3D = 5;
// An axis index reads as this until something stores one. It differs from 0, which the dialogs
// store for the "Index" entry, so a test can tell an index left alone from one set to "Index".
constexpr ULONG kUnset = 0xFFFFFFFFu;

class PlotDialogOpenersTest : public slvtest::PlotDialogFixture {
 protected:
  // The dialog runs to its close inside this call, so its script has to be queued before and its
  // results can be read right after.
  void open(const char* topic) { callback().Update(const_cast<char*>(topic), nullptr); }
};

TEST_F(PlotDialogOpenersTest, TwoAxesStoreTheScatterIndexesAndLeaveThe3DOnes) {
  ViewInfo* view = newView({"Na", "Mg", "Fe"});
  showInChart(plotOf(view, kScatter));
  view->IdxAxisXScat_Set(2);  // after the scatter view has put its own defaults in
  // Items count from 0 and "Index" takes place 0, so item 3 is "#3:Fe" and its place equals the
  // axis index to store. Button 204 gives the pick to Y. X gets no step, so it must come back as
  // the 2 set above.
  platform::QueueDialogScript(kSelect3DlgTemplate, {DialogStep::SelectItems(201, {3}), DialogStep::Click(204),
                                                    DialogStep::Click(IDOK)});
  open("Select2AxisDlg");
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(items(r, 201), (std::vector<std::string>{"Index", "#1:Na", "#2:Mg", "#3:Fe"}));
  EXPECT_EQ(text(r, 203), "#2:Mg");
  EXPECT_EQ(view->IdxAxisXScat(), 2u);
  EXPECT_EQ(view->IdxAxisYScat(), 3u);
  // The other view kind keeps its indexes in the same settings object, so an OK that wrote both
  // groups would show here.
  for (ULONG index : {view->IdxAxisXSpnr(), view->IdxAxisYSpnr(), view->IdxAxisZSpnr()}) EXPECT_EQ(index, kUnset);
}

TEST_F(PlotDialogOpenersTest, ThreeAxesStoreUnsetIndexesAsZeroAndLeaveTheScatterOnes) {
  ViewInfo* view = newView({"Na", "Mg"});
  // Only Z has an index before the dialog opens. X and Y are still unset, which is the case the
  // test is about.
  view->IdxAxisZSpnr_Set(1);
  showInChart(plotOf(view, kPlot3D));
  platform::QueueDialogScript(kSelect3DlgTemplate, {DialogStep::Click(IDOK)});
  open("Select3AxisDlg");
  // An unset index has no entry of its own and is shown as "Index". OK then stores what is shown,
  // which turns kUnset into 0 for X and Y while Z keeps its 1.
  EXPECT_EQ(text(onlyRun(), 203), "Index");
  EXPECT_EQ(text(onlyRun(), 207), "#1:Na");
  EXPECT_EQ(view->IdxAxisXSpnr(), 0u);
  EXPECT_EQ(view->IdxAxisYSpnr(), 0u);
  EXPECT_EQ(view->IdxAxisZSpnr(), 1u);
  EXPECT_EQ(view->IdxAxisXScat(), kUnset);
  EXPECT_EQ(view->IdxAxisYScat(), kUnset);
}

TEST_F(PlotDialogOpenersTest, OriginalDataOffersTheColumnsTheExclusionSetShows) {
  makeTable(4, 0, 0, 3);
  // The set excludes column 2 of the four made above, which leaves columns 1, 3 and 4 to offer.
  ULONG set = makeSet("s", {2}, {});
  ViewInfo* view = newView();
  // With the mark the names come from the table's columns; the view has no names of its own here.
  view->OriginalDataMark();
  // A minus sign hides an entry, and entries count the columns still shown, not those of the
  // table. Here -2 is the second shown column, var3, which therefore starts in list 201.
  view->SubplotsShowableIdxMultiP_Share(vector({1, -2, 3}));
  showInChart(plotOf(view, kMultiplot, set));
  platform::QueueDialogScript(kSelectMultiDlgTemplate, {DialogStep::DoubleClick(201, 0), DialogStep::Click(IDOK)});
  open("SelectMultiDlg");
  // The number after # is the column's place in the table, so it skips 2. The number after the tab
  // is the place among the shown columns, from 0. The double click brought var3 back between its
  // neighbours, not at the end.
  EXPECT_EQ(items(onlyRun(), 204), (std::vector<std::string>{"#1:var1\t0", "#3:var3\t1", "#4:var4\t2"}));
  EXPECT_EQ(entries(view->SubplotsShowableIdxMultiP_Ref()), (std::vector<int>{1, 2, 3}));
  // onlyRun has to find just the next dialog's run.
  platform::ClearDialogRuns();
  platform::QueueDialogScript(kSelect3DlgTemplate, {DialogStep::Click(IDCANCEL)});
  // The axis dialog must leave out the excluded column as well, even when the plot shown is of
  // another kind.
  open("Select2AxisDlg");
  EXPECT_EQ(items(onlyRun(), 201), (std::vector<std::string>{"Index", "#1:var1", "#3:var3", "#4:var4"}));
}

TEST_F(PlotDialogOpenersTest, CancelLeavesTheAxes) {
  ViewInfo* view = newView({"Na", "Mg"});
  showInChart(plotOf(view, kScatter));
  // Read after the plot is made, since making a scatter view puts defaults in; values taken
  // earlier would differ without any dialog.
  const ULONG x = view->IdxAxisXScat(), y = view->IdxAxisYScat();
  // A pick is made before Cancel, so unchanged indexes prove that picks stay within the dialog
  // until OK.
  platform::QueueDialogScript(kSelect3DlgTemplate, {DialogStep::SelectItems(201, {2}), DialogStep::Click(202),
                                                    DialogStep::Click(IDCANCEL)});
  open("Select2AxisDlg");
  EXPECT_EQ(onlyRun().closingId, IDCANCEL);
  EXPECT_EQ(view->IdxAxisXScat(), x);
  EXPECT_EQ(view->IdxAxisYScat(), y);
}

TEST_F(PlotDialogOpenersTest, TheMultiPlotSelectionReachesTheShownPlotsSettings) {
  ViewInfo* view = newView({"A", "B", "C"});
  // C starts hidden by its minus sign, so it is the one item in list 201 for the double click to
  // move back.
  view->SubplotsShowableIdxMultiP_Share(vector({1, 2, -3}));
  showInChart(plotOf(view, kMultiplot));
  platform::QueueDialogScript(kSelectMultiDlgTemplate, {DialogStep::DoubleClick(201, 0), DialogStep::Click(IDOK)});
  open("SelectMultiDlg");
  EXPECT_EQ(onlyRun().closingId, IDOK);
  EXPECT_EQ(entries(view->SubplotsShowableIdxMultiP_Ref()), (std::vector<int>{1, 2, 3}));
}

TEST_F(PlotDialogOpenersTest, MissingTraceMapsAreMadeWithAnEntryPerOwnName) {
  ViewInfo* view = newView({"c1", "c2", "c3", "c4"}, {"r1", "r2"});
  // With this orientation the dialog lists the names along x. No trace map is shared into the
  // view, so the maps checked below are made on the way.
  view->DisplayOrientLinePSet(0);
  showInChart(plotOf(view, kLinePlot));
  platform::QueueDialogScript(kSelectMultiDlgTemplate, {DialogStep::SelectItems(204, {1}), DialogStep::Click(203),
                                                        DialogStep::Click(IDOK)});
  open("SelectCurvesDlg");
  EXPECT_EQ(items(onlyRun(), 204), (std::vector<std::string>{"#1: c1\t1", "#3: c3\t3", "#4: c4\t4"}));
  // Hiding the second trace keeps its place in the map and only turns its sign, so the map still
  // has four entries for four names.
  EXPECT_EQ(entries(view->TracesMapColLineP_Ref()), (std::vector<int>{1, -2, 3, 4}));
  // The map of the other direction is made too, one entry for each of the two y names, though the
  // dialog listed none of them.
  EXPECT_EQ(entries(view->TracesMapRowLineP_Ref()), (std::vector<int>{1, 2}));
}

// A multiplot view whose limits are the test's.
class LimitsView : public ArrayPlot {
 public:
  explicit LimitsView(MvPlot* plot) : ArrayPlot(plot) {}
  void GetLimits(RPOINT& l, RPOINT& u) override {
    l = lower;
    u = upper;
  }
  void SetLimits(RPOINT l, RPOINT u) override {
    lower = l;
    upper = u;
    ++sets;
  }
  // The factory makes the view and the test has no pointer to it, so the limits and the call count
  // are static. They outlive a test and must be set at its start.
  static inline RPOINT lower{}, upper{};
  static inline int sets = 0;
};

// Answers with the same view whatever id is asked for, so the plot's kind does not matter while it
// is installed.
NewViewServer limitsFactory(ULONG, MvPlot* plot) {
  NewViewServer made;
  made.server = new LimitsView(plot);
  return made;
}

TEST_F(PlotDialogOpenersTest, TheLimitsTypedReachTheShownPlotsViewWithItsZ) {
  LimitsView::lower = {0, 1, -4};
  LimitsView::upper = {10, 2, 4};
  LimitsView::sets = 0;
  // The factory is needed only while plotOf makes the plot's view. It is put back at once so that
  // views made later, in other tests too, come from the usual one.
  ViewFactory previous = qemVSMSetViewFactory(limitsFactory);
  showInChart(plotOf(newView(), kMultiplot));
  qemVSMSetViewFactory(previous);
  platform::QueueDialogScript(kPlotLimitsDlgTemplate, {DialogStep::Click(IDCANCEL)});
  open("SetLimits");
  EXPECT_EQ(text(onlyRun(), 107), "10.000000");
  EXPECT_EQ(LimitsView::sets, 0);
  // The minimum is typed above the maximum on purpose: 8 and -2 must arrive as lower -2 and upper
  // 8. The Y edits are left as opened and come back as 1 and 2.
  platform::QueueDialogScript(kPlotLimitsDlgTemplate, {DialogStep::Inspect([](HWND hwnd) {
                                                        SetDlgItemText(hwnd, 106, "8");
                                                        SetDlgItemText(hwnd, 107, "-2");
                                                      }),
                                                      DialogStep::Click(IDOK)});
  open("SetLimits");
  ASSERT_EQ(LimitsView::sets, 1);
  EXPECT_EQ(LimitsView::lower.x, -2);
  EXPECT_EQ(LimitsView::upper.x, 8);
  EXPECT_EQ(LimitsView::lower.y, 1);
  EXPECT_EQ(LimitsView::upper.y, 2);
  // The dialog has no edit for z, so these can only be the values GetLimits gave at opening.
  EXPECT_EQ(LimitsView::lower.z, -4);
  EXPECT_EQ(LimitsView::upper.z, 4);
}

}  // namespace
