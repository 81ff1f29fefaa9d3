/*
 * Exercises what follows a drop: nodes or a plot released on a zone are opened, deleted after a
 * question, or refused with a beep, according to the zone's drop class. The first fixture builds a
 * table with main data and two sets, and its deletion tests queue the message box answer before
 * the drop that asks for it. Two smaller fixtures cover the flat functions over the workspace's
 * drop registry and the moving of a chart rectangle to the drop point.
 */
#include "qem/frame/drag_drop_functions.h"

#include <gtest/gtest.h>

#include "platform/user/message_beep.h"
#include "platform/user/message_box.h"
#include "platform/user/window.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/tests/chart_fixture.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_bitmaps.h"
#include "qem/workspace/object_ident.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/numerics/vector.h"

namespace {

class ActOnDragTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    makeTable(2, 0, 1, 3);
    Datum* main = new Datum(new Vector(1, 0), "MainData");
    MvName* n = new MvName("MainData", 0);
    // The test's own reference lasts through the add and is dropped right after it, leaving only
    // what the call itself took.
    n->AddRef();
    qemDSMAdd(main, main->GetData(), n);
    n->Release();
    makeSet("a", {}, {});
    makeSet("b", {}, {1});
    file_ = qemEnumerateObject();
    testkit::TakeError();  // the file name's function may stand in
    sets_ = qemEnumerateObject((*file_)[1]);
    qemSilentDeleteSet(false);
  }
  void TearDown() override {
    // A test that stops at a failed assertion could leave Shift down, which would change how a
    // later drop opens its charts.
    platform::SetKeyDown(VK_SHIFT, false);
    delete sets_;
    delete file_;
    ChartFixture::TearDown();
  }
  // The node of the first set alone.
  DtObjectEnum* first() {
    DtObjectEnum* e = new DtObjectEnum(1);
    e->Add((*sets_)[1]);
    return e;
  }
  // A chart of a plot filed under the main data.
  void openPlot() {
    ViewInfo* view = new ViewInfo(2);
    // The test keeps its own references on view and info until the stack has accepted the plot,
    // then drops both.
    view->AddRef();
    PlotInfo* info = new PlotInfo(4, 2, view, (*sets_)[1]->GetObjectID()->GetDataHandle());
    info->AddRef();
    ASSERT_TRUE(qemPDStackAdd(info));
    info->Release();
    view->Release();
    Datum* node = qemPDStackCommit(nullptr);
    ASSERT_NE(node, nullptr);
    ASSERT_GE(qemOpenPlotDatum(node->GetHandle()), 0);
  }
  DtObjectEnum* file_ = nullptr;
  DtObjectEnum* sets_ = nullptr;
};

TEST_F(ActOnDragTest, OpeningGivesOneChartPerNodeWithShiftAndOneCombinedChartWithout) {
  ASSERT_EQ(sets_->GetTotal(), 2u);
  // The Shift state counts at the moment of the drop, so it is set before each call: the two sets
  // give two charts with it, and one group of two subplots without.
  platform::SetKeyDown(VK_SHIFT, true);
  qemActOnDrag(sets_, DropID{kDropOpen, 0, 0});
  EXPECT_EQ(openCharts().size(), 2u);
  charts()->CloseAllCharts(kCloseAllCharts);
  // The charts are counted only after pending messages have been pumped, since closing may finish
  // there.
  pump();
  ASSERT_TRUE(openCharts().empty());
  platform::SetKeyDown(VK_SHIFT, false);
  qemActOnDrag(sets_, DropID{kDropOpenToo, 0, 0});
  ASSERT_EQ(openCharts().size(), 1u) << "the combined chart, once";
  MvPlot* combined = openCharts()[0]->GetRootPlot();
  EXPECT_EQ(combined->GetKind(), kPlotGroup);
  EXPECT_EQ(combined->NumSubPlots(), 2u);
}

TEST_F(ActOnDragTest, DeletingAsksFirstAndNoDeletesNothing) {
  ULONG before = qemXSMPopulation();
  // The question is asked inside the drop call, so its answer has to be waiting beforehand.
  platform::QueueMessageBoxAnswer(IDNO);
  qemActOnDrag(sets_, DropID{kDropDelete, 0, 0});
  EXPECT_EQ(qemXSMPopulation(), before);
  EXPECT_EQ(styleOf(lastBox()), 36u);
  EXPECT_EQ(lastBox().text, qemLangStr(10130));
  // Counted after the refused deletion, so the growth checked below can only come from the
  // accepted one.
  size_t calls = host().calls.size();
  platform::QueueMessageBoxAnswer(IDYES);
  DtObjectEnum* one = first();
  qemActOnDrag(one, DropID{kDropDelete, 0, 0});
  // The drop does not take over the enumeration, so the test deletes it.
  delete one;
  EXPECT_EQ(qemXSMPopulation(), before - 1);
  ASSERT_GT(host().calls.size(), calls);
  EXPECT_EQ(host().calls.back().topic, "COMMAND") << "the host refreshes its tree";
}

TEST_F(ActOnDragTest, AnotherClassBeepsOnceAndAnEmptyDragDoesNothing) {
  // Beeps are compared with this starting count, so earlier ones do not matter.
  ULONG beeps = platform::MessageBeepCalls();
  qemActOnDrag(sets_, DropID{7, 0, 0});
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);
  DtObjectEnum none(1);
  // Class 7 beeped above when there were nodes to act on; with an empty enumeration it must add no
  // second beep.
  qemActOnDrag(&none, DropID{7, 0, 0});
  qemActOnDrag(nullptr, DropID{kDropOpen, 0, 0});
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);
  EXPECT_TRUE(openCharts().empty());
}

TEST_F(ActOnDragTest, ChartTreeNodesOnTheDeleteZoneGoOnlyWithAYes) {
  openPlot();
  DtObject* root = new DtObject(nullptr);
  root->SetBitmapID(kBitmapChart);
  root->AddRef();
  DtObject* chart = new DtObject(root);
  // The node carries only a kind and the chart's handle, which is enough for the drop to reach the
  // open chart.
  chart->SetObjectID(new ObjectIdent(false, SMT_CHART, static_cast<ULONG>(openCharts()[0]->GetHandle())));
  DtObjectEnum* nodes = new DtObjectEnum(1);
  nodes->Add(chart);
  platform::QueueMessageBoxAnswer(IDNO);
  qemActOnDrag(nodes, DropID{kDropDelete, 0, 0});
  pump();
  EXPECT_EQ(openCharts().size(), 1u);
  // The same nodes serve again, since the refused drop left both them and the chart in place.
  platform::QueueMessageBoxAnswer(IDYES);
  qemActOnDrag(nodes, DropID{kDropDelete, 0, 0});
  pump();
  EXPECT_TRUE(openCharts().empty());
  delete nodes;
  root->Release();
}

TEST_F(ActOnDragTest, APlotDroppedOnTheDeleteZoneAnsweredNoStays) {
  openPlot();
  // Failed assertions in openPlot end only that helper, so the chart is counted here before
  // element 0 is read.
  ASSERT_EQ(openCharts().size(), 1u);
  MvPlot* plot = openCharts()[0]->GetRootPlot();
  platform::QueueMessageBoxAnswer(IDNO);
  EXPECT_EQ(qemActOnPlotDrag(plot, DropID{kDropDelete, 0, 0}), 0u) << "No is no success";
  pump();
  EXPECT_EQ(openCharts().size(), 1u);

  // Opening the plot again adds a chart rather than reusing the first, taking the count from 1 to
  // 2; the accepted deletion below brings it back to 1.
  EXPECT_EQ(qemActOnPlotDrag(plot, DropID{kDropOpen, 0, 0}), 1u);
  EXPECT_EQ(openCharts().size(), 2u);
  ULONG beeps = platform::MessageBeepCalls();
  EXPECT_EQ(qemActOnPlotDrag(plot, DropID{3, 0, 0}), 0u);
  EXPECT_EQ(platform::MessageBeepCalls(), beeps + 1);

  platform::QueueMessageBoxAnswer(IDYES);
  EXPECT_EQ(qemActOnPlotDrag(plot, DropID{kDropDelete, 0, 0}), 1u);
  pump();
  EXPECT_EQ(openCharts().size(), 1u);
}

// The drop registry of the workspace.
class DropRegistryTest : public qemtest::QemFixture {
 protected:
  void SetUp() override {
    QemFixture::SetUp();
    qemLibraryState().dropTargets = new DNDSetManager(10, 10);
    // This reference is the fixture's hold on the registry, and TearDown gives it back.
    qemLibraryState().dropTargets->AddRef();
  }
  void TearDown() override {
    qemLibraryState().dropTargets->Release();
    // The library state is shared, so the pointer is cleared to keep later code from reaching the
    // released registry.
    qemLibraryState().dropTargets = nullptr;
    QemFixture::TearDown();
  }
};

TEST_F(DropRegistryTest, TheFlatFunctionsReachTheWorkspaceRegistry) {
  ASSERT_EQ(qemDNDSMGet(), qemLibraryState().dropTargets);
  EXPECT_GE(qemDNDSMAdd(DropID{100, 7, 1}, RECT{0, 0, 10, 10}), 0);
  // The repeat is answered with -1 but still widens the zone to 20, which is why x 15 falls inside
  // it below.
  EXPECT_EQ(qemDNDSMAdd(DropID{100, 7, 1}, RECT{0, 0, 20, 10}), -1);
  EXPECT_GE(qemDNDSMChangeClass(DropID{101, 7, 1}), 0);
  EXPECT_EQ(qemDNDSMGet()->GetDropZone(7, POINT{15, 5}), (DropID{101, 7, 1}));
  qemDNDSMRemove(DropID{101, 7, 1});
  EXPECT_EQ(qemDNDSMGet()->GetCount(), 0u);
}

// Where a chart window opened by a drop goes.
class DropPositionTest : public qemtest::PrefsFixture {};

TEST_F(DropPositionTest, TheRectangleMovesToTheDropPointOnlyWhenPositioningIsOn) {
  makePrefs();
  RECT r{10, 20, 110, 70};
  qemDropPosSet(MvPoint(300, 400));
  EXPECT_FALSE(qemDropPos(&r)) << "off by default";
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.bottom, 70);
  ASSERT_TRUE(qemUserPrefBoolSet("Charts", "PositioningOnDrop", true));
  // The point given while positioning was off had no effect, so it is given again now that the
  // preference is on.
  qemDropPosSet(MvPoint(300, 400));
  EXPECT_TRUE(qemDropPos(&r));
  // Only the position changes: the width of 100 and the height of 50 are kept, so right becomes
  // 300 + 100 and bottom 400 + 50.
  EXPECT_EQ(r.left, 300);
  EXPECT_EQ(r.top, 400);
  EXPECT_EQ(r.right, 400);
  EXPECT_EQ(r.bottom, 450);
  qemDropPosClear();
  RECT kept{1, 2, 3, 4};
  // With the point cleared the answer is false although the preference is still on, and the
  // rectangle stays untouched.
  EXPECT_FALSE(qemDropPos(&kept));
  EXPECT_EQ(kept.left, 1);
  qemDropPosSet(MvPoint(5, 5));
  ASSERT_TRUE(qemUserPrefBoolSet("Charts", "PositioningOnDrop", false));
  qemDropPosSet(MvPoint(5, 5));
  EXPECT_FALSE(qemDropPos(&kept)) << "turning it off forgets the point";
}

}  // namespace
