/*
 * Checks how a chart moves between views of the same data: which buttons are offered, what a
 * switch does to the plot and its pane, and which data each view can show. A view id doubles as a
 * verb, so the button verbs listed in the first test are of the kind the second passes to
 * DoViewVerb. The fixture supplies the view catalogue, an active chart and a recorder of the
 * verbs, sizes and destroyed views, and the tests read the recorder to see what reached the new
 * view.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/window.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/views/tests/recording_views.h"
#include "qem/workspace/central_data.h"
#include "velmar/data/mv_names.h"
#include "velmar/numerics/matrix.h"

namespace {

using viewtest::RecordingChartFixture;

class ViewSwitchTest : public RecordingChartFixture {
 protected:
  // "|" for a separator, else the verb, each with its precedence, in the order added.
  static std::vector<std::string> layout(RibbonGadgetInfoBuf& buffer) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < buffer.Size(); ++i) {
      RibbonGadgetInfo* g = buffer.Get(i);
      out.push_back((g->isButton() ? std::string(g->GetVerb()) : "|") + "@" + std::to_string(buffer.GetPrecedence(i)));
    }
    return out;
  }
  // Returns the view info with one reference taken, which the caller has to release.
  static ViewInfo* viewOf(ULONG viewClass) {
    ViewInfo* view = new ViewInfo(viewClass);
    view->AddRef();
    return view;
  }
};

// These eight entries come first in each layout, so index 3 is the shrink button and the view
// buttons start at index 8. Those are added after Help, yet their precedence of 50100 to 50250
// puts them between the separators at 50000 and 90000.
const std::vector<std::string> kGeneric = {"|@20000",           "GrabObjectCursor@20100", "|@30000",
                                           "ShrinkSubPlot@30100", "ExpandSubPlot@30200",  "|@50000",
                                           "|@90000",           "Help@90100"};

TEST_F(ViewSwitchTest, TheActiveChartOffersTheViewsOfTheDataClassAfterTheGenericButtons) {
  ASSERT_NE(activeChart(), nullptr);
  ViewInfo* view = viewOf(2);
  RibbonGadgetInfoBuf lineButtons;
  views.AddViewSelectionGadgets(kNoHandle, view, &lineButtons, 2, 1);
  std::vector<std::string> expected = kGeneric;
  // The precedence falls by 50 from each view to the next, from 50250 for view 3 to 50100 for view
  // 6.
  for (const char* b : {"3@50250", "4@50200", "5@50150", "6@50100"}) expected.push_back(b);
  EXPECT_EQ(layout(lineButtons), expected);
  const char* bitmaps[] = {"ARRAY_BMP_SHOWAS", "SCAT2_BMP_SHOWAS", "SCAT3_BMP_SHOWAS", "DTBL_BMP_SHOWAS"};
  for (unsigned k = 0; k < 4; ++k) EXPECT_STREQ(lineButtons.Get(8 + k)->GetBitmapName(), bitmaps[k]);
  EXPECT_EQ(lineButtons.Get(8)->GetEnabled(), 0) << "no x names: nothing for a multiplot to lay out";
  EXPECT_EQ(lineButtons.Get(9)->GetEnabled(), 1);
  EXPECT_EQ(lineButtons.Get(3)->GetEnabled(), 0) << "shrink starts disabled";

  RibbonGadgetInfoBuf arrayButtons;
  views.AddViewSelectionGadgets(kNoHandle, view, &arrayButtons, 1, 3);
  EXPECT_EQ(layout(arrayButtons), kGeneric) << "an array of sub-plots switches to nothing";

  ViewInfo* factors = viewOf(4);
  // This mark makes the data factor-selection data, which cuts the offer from four views to one.
  factors->CompSData_Set();
  RibbonGadgetInfoBuf factorButtons;
  views.AddViewSelectionGadgets(kNoHandle, factors, &factorButtons, 4, 2);
  expected = kGeneric;
  expected.push_back("6@50100");
  EXPECT_EQ(layout(factorButtons), expected) << "the factor-selection view offers only the table";
  factors->Release();
  view->Release();
}

TEST_F(ViewSwitchTest, AViewIdVerbInTheActiveChartSwitchesThePlotAndHidesTheScrollBars) {
  MvChart* chart = activeChart();
  ASSERT_NE(chart, nullptr);
  MvPlot* plot = chart->GetRootPlot();
  ASSERT_NE(plot->GetViewObjectPtrMSForThisPlot(), nullptr) << "the chart's line plot";
  // The fixture may already have destroyed views, so the count is compared with this starting
  // value.
  const int destroyed = rec.calls.destroyed;
  HWND pane = chart->GetPaneWindow()->GetWindowHandle();
  // The bars are switched on by hand and checked, or their absence after the switch would prove
  // nothing.
  ShowScrollBar(pane, SB_BOTH, TRUE);
  const LONG bars = WS_HSCROLL | WS_VSCROLL;
  ASSERT_EQ(GetWindowLong(pane, GWL_STYLE) & bars, bars);
  // An easily recognised size: the new view must be given the same 50 by 60 rectangle. Clearing
  // the list afterwards leaves only what the switch itself sends.
  plot->SetRect({0, 0, 50, 60});
  rec.sizes.clear();

  // An id that cannot be switched to gives 0 and leaves the plot, the bars and the old view as
  // they were.
  EXPECT_EQ(views.DoViewVerb(plot, "9"), 0u);
  EXPECT_EQ(plot->GetViewID(), 1u);
  EXPECT_EQ(GetWindowLong(pane, GWL_STYLE) & bars, bars) << "an unknown verb changes nothing";
  EXPECT_EQ(rec.calls.destroyed, destroyed);

  // The switch crosses from a multi-series view to one of the other base, so the new view is found
  // through the other pointer. The plot and its descriptor must both take the new id.
  EXPECT_EQ(views.DoViewVerb(plot, "3"), 1u);
  EXPECT_EQ(plot->GetViewID(), 3u);
  EXPECT_NE(plot->GetViewObjectPtrForThisPlot(), nullptr) << "a multiplot now";
  EXPECT_EQ(plot->GetPlotDescriptor()->GetViewID(), 3u);
  EXPECT_EQ(GetWindowLong(pane, GWL_STYLE) & bars, 0);
  EXPECT_EQ(plot->GetWindowHandle(), pane);
  ASSERT_FALSE(rec.verbs.empty());
  EXPECT_EQ(rec.verbs.back(), "InitPlot") << "the new view is initialised through the pane";
  ASSERT_FALSE(rec.sizes.empty());
  EXPECT_EQ(rec.sizes.back().right, 50);
  EXPECT_EQ(rec.sizeFlags.back(), 1);
}

// Original data over three X columns and four samples, with the columns a set leaves in and
// missing values spoiling some; results with x names; factor-selection data.
TEST_F(ViewSwitchTest, WhatEachViewCanShowFollowsTheDataItWouldShow) {
  makeTable(3, 0, 0, 4);
  // The names tell which columns remain: "none" leaves out all three, and "all" leaves out
  // nothing.
  const ULONG none = makeSet("none", {1, 2, 3}, {});
  const ULONG all = makeSet("all", {}, {});
  ViewInfo* original = viewOf(2);
  original->OriginalDataMark();
  // Builds a result with n names on its x axis. The names are what tells the views how many
  // columns such a result has.
  auto named = [](ULONG n) {
    ViewInfo* view = viewOf(2);
    MvNames* names = new MvNames;
    names->AddRef();
    for (ULONG k = 0; k < n; ++k) names->Add(("x" + std::to_string(k)).c_str());
    view->AxisNamesXShareContents(names);
    names->Release();
    return view;
  };
  ViewInfo* twoNames = named(2);
  ViewInfo* threeNames = named(3);
  ViewInfo* factors = viewOf(4);
  factors->CompSData_Set();
  struct Case {
    const char* what;
    ULONG xcl;
    ViewInfo* view;
    bool spoil;            // missing values in columns 2 and 3
    const char* answers;   // views 1 to 9
  };
  // Digit k of the answers is for view k. Two names rule out views 3 and 5, which three names
  // allow, and views 6 to 9 answer 1 in each row.
  const Case cases[] = {
      {"original, no column", none, original, false, "000001111"},
      {"original, 3 columns", all, original, false, "101111111"},
      {"result, 2 names", kNoHandle, twoNames, false, "100101111"},
      {"result, 3 names", kNoHandle, threeNames, false, "101111111"},
      {"factor selection", kNoHandle, factors, false, "010001111"},
      {"original, 1 column", all, original, true, "101101111"},
  };
  // Stands in for the ids above kViewKinds, for which the catalogue is not asked. The cast makes
  // the null pointer choose the constructor that takes a ViewServer.
  MvView stray(9, static_cast<ViewServer*>(nullptr));
  for (const Case& c : cases) {
    if (c.spoil) {
      // One missing value is enough to spoil a column, so only column 1 still counts and view 5
      // drops out. The table is not restored, so this case has to stay last.
      table()->GetMatrix()->Set(2, 1, kMissingValue);
      table()->GetMatrix()->Set(3, 4, kMissingValue);
    }
    for (ULONG id = 1; id <= 9; ++id) {
      MvView* view = id <= kViewKinds ? views.Get(id) : &stray;
      EXPECT_EQ(view->CanShowDataNew(c.xcl, c.view), c.answers[id - 1] == '1') << c.what << ", view " << id;
    }
  }
  // The stray view answers yes for its unknown id, but leaves this line in the log.
  EXPECT_NE(logText().find("Illegal case in MvView :: CanShowData"), std::string::npos);
  for (ViewInfo* v : {original, twoNames, threeNames, factors}) v->Release();
}

}  // namespace
