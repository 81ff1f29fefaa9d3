/*
 * Checks how an MvPlot builds itself from a descriptor tree and then works with its chart,
 * windows, host and ribbon. Views come from a recording fixture: what they receive lands in rec,
 * so a test empties the lists it reads, takes one step and compares. Build gives each plot a view
 * of its descriptor's view id and makes sub-plots of the children that hold descriptors. Later
 * steps such as ReplaceView, UpdateView and AddSubPlot act on the plots themselves. The ribbon
 * test swaps in a host of its own, whose drop zones have to follow the buttons.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/owl/decorated_frame.h"
#include "platform/user/window.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/drop_zone.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/library/library_state.h"
#include "qem/views/tests/recording_views.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_ident.h"
#include "velmar/numerics/vector.h"

namespace {

using viewtest::RecordingChartFixture;

class MvPlotBuildTest : public RecordingChartFixture {
 protected:
  void SetUp() override {
    RecordingChartFixture::SetUp();
    makeTable(2, 0, 1, 3);
  }
  // A plot of original data over a set of its own name, which is then its title.
  Datum* titled(const std::string& name, ULONG viewID, ULONG viewClass) {
    return descriptorNode(name.c_str(), viewID, viewClass, makeSet(name.c_str(), {}, {}));
  }
  // root -> {a, numbers, b, c}: descriptor children around one that holds none; c is itself an
  // array of sub-plots.
  Datum* tree(const std::string& p) {
    // The prefix p keeps the names of several trees in one test apart. The Vector between a and b
    // holds no descriptor and gets no plot, so from b on a child's position differs from its
    // sub-plot's index.
    Datum* root = descriptorNode((p + "root").c_str(), 3, 1);
    root->Add(titled(p + "a", 4, 2)->GetHandle(), nullptr);
    root->Add(new Vector(2, 0), "numbers");
    root->Add(titled(p + "b", 6, 2)->GetHandle(), nullptr);
    root->Add(descriptorNode((p + "c").c_str(), 3, 1)->GetHandle(), nullptr);
    return root;
  }
  static std::vector<std::string> subNames(MvPlot& plot) {
    std::vector<std::string> names;
    for (ULONG i = 0; i < plot.NumSubPlots(); ++i) names.push_back(plot.GetSubPlot(i)->GetPlotDatum()->GetName());
    return names;
  }
};

TEST_F(MvPlotBuildTest, BuildingFollowsTheDescriptorTreeAndTheCopyFlagCopiesItAndTakesTheFocus) {
  Datum* root = tree("k");
  MvPlot kept(kPlotGroup, root);
  ASSERT_TRUE(kept.Build(false, false));
  EXPECT_TRUE(kept.IsBuilt());
  EXPECT_EQ(kept.GetPlotDatum(), root) << "no copy without the flag";
  EXPECT_EQ(subNames(kept), (std::vector<std::string>{"ka", "kb", "kc"}));
  // The root's view is made before those of its children: 3 for the root, then 4 for a, 6 for b
  // and 3 for c. Nothing is made for the vector.
  EXPECT_EQ(rec.made, (std::vector<ULONG>{3, 4, 6, 3})) << "each plot's server of its own view id";
  EXPECT_TRUE(rec.subFocus.empty());
  EXPECT_EQ(rec.subFocusEnabled, 0);

  rec = viewtest::Record{};
  MvPlot copied(kPlotGroup, tree("c"));
  ASSERT_TRUE(copied.Build(true, false));
  Datum* copy = copied.GetPlotDatum();
  EXPECT_NE(copy, root);
  EXPECT_EQ(qemDSMGet(copy->GetHandle()), copy) << "the copy is registered";
  ASSERT_EQ(copied.NumSubPlots(), 3u);
  // In the source tree b is the third child; here sub-plot 1 matches child 1, so the vector was
  // not carried between a and b into the copy.
  for (ULONG i = 0; i < 3; ++i) EXPECT_EQ(copied.GetSubPlot(i)->GetPlotDatum(), copy->Child(i)) << i;
  EXPECT_EQ(rec.subFocus, (std::vector<MvPlot*>{&copied}));
  EXPECT_EQ(rec.subFocusEnabled, 1);
}

TEST_F(MvPlotBuildTest, ARefusedPlotDataLeavesThePlotUnbuilt) {
  rec.refusePlotData = true;
  MvPlot plot(kPlotSingle, descriptorNode("refused", 4, 2));
  EXPECT_FALSE(plot.Build(true, false));
  EXPECT_FALSE(plot.IsBuilt());
  // The build stops at the first verb that is refused: nothing after SetPlotData reaches the view.
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"SetPlotData"}));
  EXPECT_TRUE(rec.subFocus.empty()) << "no focus for a plot that failed";
}

TEST_F(MvPlotBuildTest, ADroppedResultAddsThePlotOfItsFirstDescriptorChild) {
  MvPlot multiplot(kPlotGroup, nullptr);
  Datum* result = registered(new Datum(new DataType(DT_AlgResults), "R"));
  result->Add(new Vector(2, 0), "numbers");
  Datum* first = descriptorNode("first", 4, 2);
  result->Add(first->GetHandle(), nullptr);
  // The vector ahead of the first descriptor is passed over and the second descriptor is left out,
  // which view id 4 rather than 5 confirms.
  result->Add(descriptorNode("second", 5, 2)->GetHandle(), nullptr);
  MvPlot* added = multiplot.AddSubPlot(result->GetHandle());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->GetPlotDatum(), first);
  EXPECT_EQ(added->GetViewID(), 4u);
  EXPECT_EQ(multiplot.NumSubPlots(), 1u);
}

TEST_F(MvPlotBuildTest, AnUpdateInTheActiveChartSendsDataAndInitAndResizesOnlyViewsThatDrawThemselves) {
  MvChart* chart = activeChart();
  ASSERT_NE(chart, nullptr);
  MvPlot plot(kPlotSingle, descriptorNode("p", 4, 2));
  plot.SetRect({1, 2, 30, 40});
  plot.ReplaceView(plot.GetPlotHandle(), 6);
  EXPECT_EQ(plot.GetPlotDescriptor()->GetViewID(), 6u) << "the switch is stored in the descriptor";
  // Emptied after ReplaceView, so the lists show UpdateView alone. initPlots is a running total
  // and can only be compared with its earlier value.
  rec.verbs.clear();
  host().calls.clear();
  const int before = rec.calls.initPlots;
  plot.UpdateView(0);
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"SetPlotData"}));
  EXPECT_EQ(rec.calls.initPlots, before + 1) << "the active chart's view is initialised again";
  EXPECT_TRUE(rec.sizes.empty()) << "the table neither resizes nor redraws";
  EXPECT_TRUE(host().calls.empty()) << "nor refreshes the data display";

  plot.ReplaceView(plot.GetPlotHandle(), 4);
  // rec.sizes and the host's calls are not emptied here, so one entry in each also means that
  // switching to a drawing view adds none.
  rec.verbs.clear();
  const int inits = rec.calls.initPlots;
  plot.UpdateView(0);
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"SetPlotData"}));
  EXPECT_EQ(rec.calls.initPlots, inits + 1);
  ASSERT_EQ(rec.sizes.size(), 1u);
  EXPECT_EQ(rec.sizes[0].left, 1);
  EXPECT_EQ(rec.sizes[0].top, 2);
  EXPECT_EQ(rec.sizes[0].right, 30);
  EXPECT_EQ(rec.sizes[0].bottom, 40);
  EXPECT_EQ(rec.sizeFlags[0], 1);
  ASSERT_EQ(host().calls.size(), 1u);
  EXPECT_EQ(host().calls[0].topic, "COMMAND");
}

TEST_F(MvPlotBuildTest, SubPlotEntriesAreNumberedFromOneAndASubPlotReachesItsChart) {
  MvPlot root(kPlotGroup, tree("e"));
  ASSERT_TRUE(root.Build(false, false));
  DtObject* parent = new DtObject;
  // Held by the test because entries of both lists point to it; it is released after the second
  // list is gone.
  parent->AddRef();
  DtObjectEnum* list = root.EnumerateSubPlotsInArray(parent);
  ASSERT_NE(list, nullptr);
  struct Entry {
    const char* title;
    const char* icon;
    bool leaf;
  };
  // Sub-plot order with the vector left out. ec has no children of its own, yet it is an array and
  // so not a leaf.
  const Entry expected[] = {{"ea", "SCAT2_BMP_THUMBNAIL", true},
                            {"eb", "DTBL_BMP_THUMBNAIL", true},
                            {"ec", "ARRAY_BMP_THUMBNAIL", false}};
  EXPECT_EQ(list->GetTotal(), 3u);
  EXPECT_EQ((*list)[0], nullptr) << "entries start at 1";
  for (ULONG i = 1; i <= 3; ++i) {
    DtObject* entry = (*list)[i];
    const Entry& e = expected[i - 1];
    ASSERT_NE(entry, nullptr) << i;
    EXPECT_EQ(entry->GetParent(), parent);
    ASSERT_NE(entry->GetObjectID(), nullptr);
    EXPECT_EQ(entry->GetObjectID()->GetSetManType(), SMT_PLOT);
    EXPECT_EQ(entry->GetObjectID()->GetDataHandle(), root.GetSubPlot(i - 1)->GetPlotHandle());
    EXPECT_STREQ(entry->NameText(), e.title);
    EXPECT_STREQ(entry->DisplayNameText(), e.title);
    EXPECT_STREQ(entry->GetBitmapID(), e.icon);
    EXPECT_EQ(entry->IsTerminal(), e.leaf) << e.title;
    EXPECT_FALSE(entry->CanDelete()) << "the plot is in no chart";
  }
  delete list;
  MvPlot single(kPlotSingle, descriptorNode("lone", 4, 2));
  // A plot that is not a group yields null, not an empty list.
  EXPECT_EQ(single.EnumerateSubPlotsInArray(parent), nullptr);

  // Until now the plots belonged to no chart. Opening a tree puts them in one, which is what turns
  // CanDelete to true.
  INT handle = qemOpenPlotDatum(tree("d")->GetHandle());
  MvChart* chart = handle >= 0 ? charts()->GetChart(handle) : nullptr;
  ASSERT_NE(chart, nullptr);
  list = chart->GetRootPlot()->EnumerateSubPlotsInArray(parent);
  ASSERT_NE(list, nullptr);
  ASSERT_NE((*list)[1], nullptr);
  EXPECT_TRUE((*list)[1]->CanDelete()) << "a chart's plots may be deleted from the tree";
  delete list;
  parent->Release();

  // Mode 2 is an armed grab. single has no chart to reach, so the mode stays; sub-plot 1 reaches
  // the chart it is in and sets the mode to 1.
  chart->SetCursorMode(2);
  single.SetPlotCursorMode();
  EXPECT_EQ(chart->GetCursorMode(), 2u) << "a plot of no chart leaves the chart alone";
  chart->GetRootPlot()->GetSubPlot(1)->SetPlotCursorMode();
  EXPECT_EQ(chart->GetCursorMode(), 1u) << "a view's own tool ends the armed grab of its chart";
}

TEST_F(MvPlotBuildTest, TitlesReachBothWindowsAndTheViewHearsOfTheSettings) {
  MvPlot plot(kPlotSingle, titled("Titled", 4, 2));
  ASSERT_TRUE(plot.Build(false, false));
  MvChart* chart = activeChart();
  ASSERT_NE(chart, nullptr);
  HWND window = chart->GetWindowHandle();
  plot.SetWindowHandle(window);
  plot.SetHostWindowHandle(window);
  rec.verbs.clear();
  plot.UpdateWindowTextFromPD();
  char text[64] = {};
  GetWindowText(window, text, sizeof text);
  EXPECT_STREQ(text, "Titled");
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"ModifyPlotSettings"}));
  rec.verbs.clear();
  plot.ForceTitle(nullptr);
  EXPECT_EQ(rec.verbs, (std::vector<std::string>{"ModifyPlotSettings", "ModifyPlotSettings"}));
}

TEST_F(MvPlotBuildTest, WindowHandlesReachEverySubPlotAndTheDescriptorIsAnsweredBothWays) {
  MvPlot root(kPlotGroup, tree("w"));
  ASSERT_TRUE(root.Build(false, false));
  const HWND pane = 0x1234, frame = 0x5678;
  root.SetWindowHandle(pane);
  root.SetHostWindowHandle(frame);
  std::vector<MvPlot*> all;
  for (MvPlot* p : root.GetAllSubPlots(all)) {
    EXPECT_EQ(p->GetWindowHandle(), pane);
    EXPECT_EQ(p->GetHostWindowHandle(), frame);
  }
  EXPECT_EQ(all.size(), 3u);
  MvWindow* const paneObject = reinterpret_cast<MvWindow*>(0x40);  // never called
  root.SetParentWindow(paneObject);
  // Added after the handles were set, so it has to take them from the root instead of from the
  // calls above.
  MvPlot* later = new MvPlot(kPlotSingle, descriptorNode("later", 4, 2));
  root.AddSubPlot(later);
  EXPECT_EQ(later->GetWindowHandle(), pane) << "a sub-plot added later draws into the same pane";
  EXPECT_EQ(later->GetParentWindow(), paneObject);
  EXPECT_EQ(root.SetPDViewInfo(), root.GetPlotDescriptor()->GetViewInfo());
  EXPECT_EQ(root.PDGetViewInfo(), root.SetPDViewInfo());
  EXPECT_EQ(root.GetMemberPlotDesc(later->GetPlotHandle()), later->GetPlotDescriptor());
  EXPECT_EQ(root.GetMemberPlotDesc(12345), nullptr);
  EXPECT_FALSE(root.IsExclusionPlot(root.GetPlotHandle())) << "a user chart shows no original data";
  PlotDescriptor* dup = root.PDGenCopy();
  ASSERT_NE(dup, nullptr);
  EXPECT_NE(dup, root.GetPlotDescriptor());
  EXPECT_EQ(dup->GetViewID(), 3u);
  // The copy comes without a reference for the caller; taking one and dropping it disposes of it.
  dup->AddRef();
  dup->Release();
}

}  // namespace

// A host with a ribbon and the drop registry, standing in for the fixture's while a test runs.
class MvPlotRibbonTest : public MvPlotBuildTest {
 protected:
  void SetUp() override {
    MvPlotBuildTest::SetUp();
    frame = new TDecoratedFrame(nullptr, "frame", nullptr, false, &module);
    ASSERT_TRUE(frame->Create());
    ribbon = new MvRibbon(frame, MvRibbonHorizontal, &module);
    ribbon->AddRef();
    withRibbon = new MvApplication(nullptr, frame, ribbon, 0);
    LibraryState& s = qemLibraryState();
    // The fixture's host is remembered before it is replaced; TearDown puts it back before the
    // base class cleans up with it.
    keptHost = s.application;
    s.application = withRibbon;
    s.dropTargets = new DNDSetManager(10, 10);
    s.dropTargets->AddRef();
  }
  // Runs against the order of SetUp: the zones go first, then the application, the ribbon and last
  // the frame the ribbon sits on.
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.dropTargets->Release();
    s.dropTargets = nullptr;
    s.application = keptHost;
    delete withRibbon;
    ribbon->Release();
    delete frame;
    MvPlotBuildTest::TearDown();
  }
  // Registered zones of that drop class.
  static int zonesOf(ULONG dropClass) {
    int n = 0;
    for (DropZone* z = qemDNDSMGet()->TrueBegin(); z; z = qemDNDSMGet()->TrueNext())
      if (z->GetDropID().dropClass == dropClass) ++n;
    return n;
  }

  // Declared ahead of the frame and ribbon, which are given its address; both are gone by the end
  // of TearDown, before the module.
  TModule module{"host", 0x5252};
  TDecoratedFrame* frame = nullptr;
  MvRibbon* ribbon = nullptr;
  MvApplication* withRibbon = nullptr;
  MvApplication* keptHost = nullptr;
};

TEST_F(MvPlotRibbonTest, TheRibbonTakesTheViewsButtonsAndItsDropZonesFollowThem) {
  MvPlot plot(kPlotSingle, titled("ribbon", 4, 2));
  ASSERT_TRUE(plot.Build(false, false));
  // Sets the drop class of the button the recording view offers. At 0 the button brings no zone,
  // so the last update just removes the old one.
  rec.dropClass = 7;
  plot.UpdateRibbon();
  ASSERT_NE(ribbon->GetInfo(), nullptr);
  ASSERT_EQ(ribbon->GetInfo()->Size(), 1u);
  EXPECT_STREQ(ribbon->GetInfo()->Get(0)->GetVerb(), "Take");
  EXPECT_EQ(zonesOf(7), 1) << "the button's zone is registered";

  // UpdateRibbon replaces the buttons, it does not add to them: going from class 7 to 9 leaves one
  // zone, not two.
  rec.dropClass = 9;
  plot.UpdateRibbon();
  EXPECT_EQ(zonesOf(7), 0) << "the old button's zone went with it";
  EXPECT_EQ(zonesOf(9), 1);
  rec.dropClass = 0;
  plot.UpdateRibbon();
  EXPECT_EQ(zonesOf(9), 0);
}
