/*
 * Checks how MvPlot divides work between itself, its view server and its sub-plots. A factory
 * installed for each test makes servers by view id and writes the verbs and sizes they receive
 * into one record, so a test can tell a verb the plot answers itself from one that was passed on.
 * The factory writes through a global pointer with no null check, so the fixture sets that pointer
 * before installing the factory and clears it only after restoring the previous one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/charts/mv_plot.h"
#include "qem/views/tests/test_views.h"
#include "qem/views/view_factory.h"
#include "qem/workspace/handles.h"

namespace {

// A factory whose views record the verbs and sizes they are given.
struct Record {
  std::vector<std::string> verbs;
  std::vector<_IRC> sizes;
  std::vector<int> sizeFlags;
  std::vector<ULONG> made;
  viewtest::Calls calls;
  bool refusePlotData = false;
};
Record* g_record = nullptr;

class RecordingView : public viewtest::TestView {
 public:
  RecordingView(Record& r, MvPlot* plot) : TestView(r.calls, plot), r_(r) { plotDataAnswer = !r.refusePlotData; }
  DataType* DoVerb(const char* verb, ViewVerbInfo* info) override {
    // Noted before the base class acts, so the record holds the verb whatever the base answers.
    r_.verbs.push_back(verb);
    return TestView::DoVerb(verb, info);
  }
  int SetSize(int l, int t, int rr, int b, int flag) override {
    // The size stops at the record and is not passed to the base, so these tests see exactly what
    // the plot asked for.
    r_.sizes.push_back({l, t, rr, b});
    r_.sizeFlags.push_back(flag);
    return 1;
  }

 private:
  Record& r_;
};

// Fills at most one of the two server pointers: id 1 gives the first kind, 2 to 8 the second. An
// id such as 9 leaves both unset, which SetNewViewObject reports as false.
NewViewServer recordingFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  g_record->made.push_back(viewID);
  if (viewID == 1)
    made.serverMS = new viewtest::TestViewMS(g_record->calls, plot);
  else if (viewID >= 2 && viewID <= 8)
    made.server = new RecordingView(*g_record, plot);
  return made;
}

class MvPlotViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_record = &rec;
    previous = qemVSMSetViewFactory(recordingFactory);
  }
  void TearDown() override {
    qemVSMSetViewFactory(previous);
    g_record = nullptr;
  }
  Record rec;
  ViewFactory previous = nullptr;
};

TEST_F(MvPlotViewTest, EachViewIdGetsItsServerKindAndTheServerKnowsThePlot) {
  MvPlot plot(kPlotSingle, nullptr);
  // The plot answers this verb itself, but only once it has a server; the same call further down
  // returns the plot.
  EXPECT_EQ(plot.DoVerb("GetShowingPlot", nullptr), nullptr) << "no server yet";
  EXPECT_TRUE(plot.SetNewViewObject(1, 2));
  EXPECT_NE(plot.GetViewObjectPtrMSForThisPlot(), nullptr);
  EXPECT_EQ(plot.GetViewObjectPtrForThisPlot(), nullptr);
  EXPECT_EQ(rec.calls.setPlot, &plot);
  EXPECT_EQ(plot.GetShowingPlot(), &plot);
  EXPECT_TRUE(plot.SetNewViewObject(4, 2));
  EXPECT_EQ(rec.calls.destroyed, 1) << "the line plot's server is deleted";
  EXPECT_NE(plot.GetViewObjectPtrForThisPlot(), nullptr);
  EXPECT_EQ(plot.GetViewObjectPtrMSForThisPlot(), nullptr);
  EXPECT_EQ(plot.GetViewID(), 4u);
  EXPECT_EQ(plot.GetViewClass(), 2u);
  EXPECT_STREQ(plot.GetViewServerModuleIconID(), "TEST_ICON");
  DataType* showing = plot.DoVerb("GetShowingPlot", nullptr);
  EXPECT_EQ(showing, &plot) << "the plot is handed on as a data object";
  EXPECT_TRUE(showing && showing->IsType(DT_Plot));
  // The plot is a local variable here, so a shake that deleted it would free memory that never
  // came from new.
  if (showing) showing->Shake();
  EXPECT_EQ(plot.GetViewID(), 4u) << "and outlives the receiver's shake";
  EXPECT_TRUE(rec.verbs.empty()) << "the plot answers it itself";
  // The failed switch also takes away the server for view 4: the icon is gone and the Draw below
  // is recorded nowhere.
  EXPECT_FALSE(plot.SetNewViewObject(9, 2));
  EXPECT_EQ(plot.GetViewServerModuleIconID(), nullptr);
  EXPECT_EQ(plot.DoVerb("Draw", nullptr), nullptr);
  EXPECT_TRUE(rec.verbs.empty()) << "nothing reaches a plot without a server";
}

TEST_F(MvPlotViewTest, FourVerbsAreThePlotsOwnAndComparedExactly) {
  MvPlot plot(kPlotSingle, nullptr);
  plot.SetNewViewObject(4, 2);
  // SetNewViewObject has already set this pointer. Clearing it means that only the SetPlot verb in
  // the loop can fill it again.
  rec.calls.setPlot = nullptr;
  for (const char* own : {"SetPlot", "SetFocus", "EnableSubFocus"}) EXPECT_EQ(plot.DoVerb(own, nullptr), nullptr);
  EXPECT_EQ(rec.calls.setPlot, &plot);
  EXPECT_TRUE(rec.verbs.empty()) << "answered by the plot itself";
  // The lower-case spelling does not match the plot's own verb, so it goes to the view like an
  // unknown one.
  viewtest::ulongOf(plot.DoVerb("setplot", nullptr));
  viewtest::ulongOf(plot.DoVerb("Own0", nullptr));
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"setplot", "Own0"}));
}

TEST_F(MvPlotViewTest, DestroyThroughTheVerbLeavesNoDanglingServer) {
  MvPlot plot(kPlotSingle, nullptr);
  plot.SetNewViewObject(4, 2);
  EXPECT_EQ(plot.DoVerb("Destroy", nullptr), nullptr);
  EXPECT_EQ(rec.calls.destroyed, 1);
  // The plot has to forget the server at once, or the Draw below would reach a deleted object.
  EXPECT_EQ(plot.GetViewObjectPtrForThisPlot(), nullptr);
  EXPECT_EQ(plot.DoVerb("Draw", nullptr), nullptr);
}

TEST_F(MvPlotViewTest, UpdateViewSendsPlotDataAndResizesOnlyViewsThatDrawThemselves) {
  MvPlot plot(kPlotSingle, nullptr);
  plot.SetRect({1, 2, 30, 40});
  plot.ReplaceView(kNoHandle, 6);
  // ReplaceView has sent SetPlotData already; clearing the record leaves only what UpdateView
  // sends.
  rec.verbs.clear();
  plot.UpdateView(0);
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"SetPlotData"})) << "no chart is active";
  EXPECT_TRUE(rec.sizes.empty()) << "the table neither resizes nor redraws";

  plot.ReplaceView(kNoHandle, 4);
  EXPECT_EQ(rec.verbs.back(), "SetPlotData") << "a switch sends the data";
  rec.verbs.clear();
  plot.UpdateView(0);
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"SetPlotData"}));
  // The sizes are not cleared between the two views, so a count of one covers the table, the
  // switch to view 4 and the update together. It carries the rectangle set at the start.
  ASSERT_EQ(rec.sizes.size(), 1u);
  EXPECT_EQ(rec.sizes[0].left, 1);
  EXPECT_EQ(rec.sizes[0].bottom, 40);
  EXPECT_EQ(rec.sizeFlags[0], 1);
}

// root -> {a, b -> {c}}
TEST_F(MvPlotViewTest, SubPlotBufferWalksDepthFirstAndFindsParents) {
  MvPlot root(kPlotGroup, nullptr);
  MvPlot* a = new MvPlot(kPlotSingle, nullptr);
  MvPlot* b = new MvPlot(kPlotGroup, nullptr);
  MvPlot* c = new MvPlot(kPlotSingle, nullptr);
  root.AddSubPlot(a);
  root.AddSubPlot(b);
  b->AddSubPlot(c);
  std::vector<MvPlot*> all;
  // A group is listed before its own children, so b precedes c, and the root that was asked is not
  // in the list.
  EXPECT_EQ(root.GetAllSubPlots(all), (std::vector<MvPlot*>{a, b, c}));
  ULONG index = 77;
  EXPECT_EQ(root.FindParent(c, index), b);
  // The index is the position inside the direct parent and not in the depth-first list: c is third
  // in that list but sub-plot 0 of b.
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(root.FindParent(b, index), &root);
  EXPECT_EQ(index, 1u);
  MvPlot stranger(kPlotSingle, nullptr);
  index = 77;
  EXPECT_EQ(root.FindParent(&stranger, index), nullptr);
  EXPECT_EQ(index, 77u) << "the index is left as it was";

  MvPlot* d = new MvPlot(kPlotSingle, nullptr);
  // Slot 2 does not exist yet, and SetSubPlot replaces but does not append. The refusal leaves d
  // with the caller, who can place it in slot 0 next.
  EXPECT_FALSE(root.SetSubPlot(2, d));
  EXPECT_TRUE(root.SetSubPlot(0, d));
  EXPECT_EQ(root.GetSubPlot(0), d);
  EXPECT_EQ(d->GetParent(), &root);
  root.FreeAllSubPlots();
  EXPECT_EQ(root.NumSubPlots(), 0u);
}

}  // namespace
