// A chart opens as a frame with a pane over its client area, lends the pane's DC to verbs,
// drags its plot out by injected input, offers function keys to the host first and gives way
// to the last sub-plot of its root.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "platform/user/window_from_dc.h"
#include "qem/charts/mv_chart_pane.h"
#include "qem/charts/mv_host_window.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/mv_drop_source.h"
#include "qem/views/tests/recording_views.h"
#include "qem/views/view_verb_info.h"
#include "platform/owl/mdi.h"

namespace {

constexpr char kTitle[] = "S1:PCA1";

class MvChartTest : public viewtest::RecordingChartFixture {
 protected:
  void SetUp() override {
    RecordingChartFixture::SetUp();
    makeTable(2, 0, 1, 3);
    // The drag code looks its cursors up by name, so they are registered before any chart can ask
    // for them.
    for (const char* name : {"GRABOBJ", kDragCursorName, kDropCursorName})
      RegisterCursorResource(qemAppHInstance(), name);
    // A shown host with room for the charts, so input finds them.
    HWND main = host().GetFrame()->GetHandle();
    ShowWindow(main, SW_SHOWNORMAL);
    // A chart is 480 x 360, so a client area of 990 x 700 leaves the pane visible where the
    // injected input lands.
    MoveWindow(main, 0, 0, 1000, 720, TRUE);
    MoveWindow(host().GetClientWindowHandle(), 0, 0, 990, 700, TRUE);
  }
  // A chart over a view that records, for a descriptor titled as given.
  // Array-class descriptors without data take their user title as the chart's title.
  MvChart* open(const char* title = kTitle, ULONG viewID = 3, ULONG viewClass = 1) {
    INT h = qemOpenPlotDatum(descriptorNode(title, viewID, viewClass)->GetHandle());
    return h >= 0 ? charts()->GetChart(h) : nullptr;
  }
  static HWND paneOf(MvChart* chart) { return chart->GetPaneWindow()->GetWindowHandle(); }
  static POINT screenOf(HWND window, int x, int y) {
    POINT p{x, y};
    ClientToScreen(window, &p);
    return p;
  }
  // The index of the last time the views got the verb, or -1.
  int lastVerb(const std::string& verb) const {
    // The test i-- > 0 compares before it steps down, so index 0 is visited and the unsigned
    // counter never serves as a wrapped index. The result also indexes the lists recorded next to
    // the verbs, such as rec.windows.
    for (size_t i = rec.verbs.size(); i-- > 0;)
      if (rec.verbs[i] == verb) return static_cast<int>(i);
    return -1;
  }
};

TEST_F(MvChartTest, FrameAndPaneTakeTheirSizesAndStylesAndTheViewIsInitialisedOnThePane) {
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  HWND frame = chart->GetWindowHandle(), pane = paneOf(chart);
  RECT outer{};
  GetWindowRect(frame, &outer);
  EXPECT_EQ(outer.right - outer.left, 480);
  EXPECT_EQ(outer.bottom - outer.top, 360);
  EXPECT_EQ(static_cast<unsigned>(GetWindowLong(frame, GWL_STYLE)), kChartFrameStyle);
  EXPECT_EQ(static_cast<unsigned>(GetWindowLong(pane, GWL_STYLE)), kChartPaneStyle);
  EXPECT_EQ(GetParent(pane), frame);
  RECT client{}, paneRect{};
  GetClientRect(frame, &client);
  GetWindowRect(pane, &paneRect);
  POINT origin = screenOf(frame, 0, 0);
  EXPECT_EQ(paneRect.left, origin.x);
  EXPECT_EQ(paneRect.top, origin.y);
  EXPECT_EQ(paneRect.right - paneRect.left, client.right - 1) << "one pixel short on the right";
  EXPECT_EQ(paneRect.bottom - paneRect.top, client.bottom - 1) << "and at the bottom";
  EXPECT_STREQ(chart->GetCaption(), kTitle);
  int init = lastVerb("InitPlot");
  ASSERT_GE(init, 0);
  EXPECT_EQ(rec.windows[init], chart->GetPaneWindow());

  TMDIClient* mdi = host().GetFrame()->GetClientWindow();
  auto* child = dynamic_cast<TMDIChild*>(chart->GetFrame()->GetTWindow());
  ASSERT_NE(child, nullptr);
  // The first chart is maximised so that the next one opens while the host counts as zoomed; it
  // then has to carry the maximised style on top of the usual one.
  mdi->Activate(child);
  mdi->Maximize(child);
  ASSERT_TRUE(host().IsSubWindowZoomed());
  MvChart* second = open("S2");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(static_cast<unsigned>(GetWindowLong(second->GetWindowHandle(), GWL_STYLE)) & ~0u,
            kChartFrameStyle | kMaximisedStyle);
}

TEST_F(MvChartTest, AHostVerbGetsADCOfThePaneWhichIsGivenBackAfterwards) {
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  // Counted before the verb, so a DC that is lent and not given back would show up as one more
  // afterwards.
  int before = platform::LiveDCCount();
  ViewVerbInfo info;
  info.SetFetchDCFlag(true);
  // The recorders run in step, one entry for each verb, and hold entries from opening the chart.
  // They are emptied together so that index 0 is the Draw call in each.
  rec.verbs.clear();
  rec.dcs.clear();
  rec.dcWindows.clear();
  rec.windows.clear();
  chart->DoVerb("Draw", &info);
  ASSERT_EQ(rec.verbs.size(), 1u);
  ASSERT_NE(rec.dcs[0], HDC{0});
  EXPECT_EQ(rec.dcWindows[0], paneOf(chart)) << "a DC of the pane's window";
  EXPECT_EQ(rec.windows[0], chart->GetPaneWindow());
  EXPECT_EQ(platform::LiveDCCount(), before) << "the lent DC is released";
  EXPECT_EQ(info.GetMvDC(), nullptr);

  ViewVerbInfo plain;
  rec.dcs.clear();
  chart->DoVerb("Draw", &plain);
  EXPECT_EQ(rec.dcs.back(), HDC{0}) << "no DC without the flag";
}

TEST_F(MvChartTest, TheGrabDragsTheShowingPlotOutOnlyPastFivePixels) {
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  MvChartPane* pane = chart->GetPane();
  HWND window = paneOf(chart);
  // The verb toggles: the first call arms the grab (mode 2), the second puts the mode back to 1,
  // and the third arms it again. Mode 3, seen further down, is a drag under way.
  chart->DoVerb("GrabObjectCursor", nullptr);
  chart->DoVerb("GrabObjectCursor", nullptr);
  EXPECT_EQ(chart->GetCursorMode(), 1u) << "pressed twice: disarmed";
  chart->DoVerb("GrabObjectCursor", nullptr);
  ASSERT_EQ(chart->GetCursorMode(), 2u);

  MvPointerEvent query;
  query.kind = kPointerCursorQuery;
  query.hitTest = HTCLIENT;
  EXPECT_EQ(pane->PointerEvt(query), 1) << "the grab cursor stays over the client area";

  // Takes client coordinates of the pane and pumps after each event, so the chart has handled it
  // before the next check. A failed injection leaves only the lambda, not the test.
  auto input = [&](int x, int y, platform::MouseKind kind) {
    ASSERT_TRUE(platform::InjectMouse(screenOf(window, x, y), MK_LBUTTON, kind));
    pump();
  };
  HCURSOR drag = LoadCursor(qemAppHInstance(), kDragCursorName);
  input(50, 50, platform::MouseKind::Press);
  EXPECT_TRUE(pane->IsButtonDown());
  // From the press at (50, 50), a move to (55, 55) is 5 on both axes and does not count. At (56,
  // 50) one axis reaches 6, which is enough on its own.
  input(55, 55, platform::MouseKind::Move);
  EXPECT_EQ(chart->GetCursorMode(), 2u) << "five pixels each way start nothing";
  input(56, 50, platform::MouseKind::Move);
  EXPECT_EQ(chart->GetCursorMode(), 3u) << "six do";
  EXPECT_EQ(GetCursor(), drag);
  size_t before = openCharts().size();
  input(56, 50, platform::MouseKind::Release);
  EXPECT_EQ(chart->GetCursorMode(), 1u);
  EXPECT_EQ(openCharts().size(), before) << "dropped on nothing: no action";

  // A zone that opens what is dropped on it, over the pane's top left corner.
  auto* zones = new DNDSetManager;
  // The library gets a plain pointer while the test holds the reference, so the pointer is cleared
  // before the Release at the end.
  zones->AddRef();
  qemLibraryState().dropTargets = zones;
  RECT screen = host().GetScreenRect();
  POINT corner = screenOf(window, 0, 0);
  // Zones are measured from the corner of the host's screen rectangle, hence the subtraction. The
  // square covers pane points from 0 to 99 on each axis, so the release at (40, 40) falls inside.
  RECT zone{corner.x - screen.left, corner.y - screen.top, corner.x - screen.left + 100, corner.y - screen.top + 100};
  // From here on the name open means this id and hides the fixture's method.
  DropID open{kDropOpen, static_cast<ULONG>(window), 77};
  ASSERT_GE(qemDNDSMAdd(open, zone), 0);
  chart->DoVerb("GrabObjectCursor", nullptr);
  // Away from the first press, which a press at its place would make a double click.
  input(20, 20, platform::MouseKind::Press);
  input(30, 30, platform::MouseKind::Move);
  input(40, 40, platform::MouseKind::Release);
  EXPECT_EQ(chart->GetCursorMode(), 1u);
  ASSERT_EQ(openCharts().size(), before + 1) << "the showing plot opened in a new chart";
  EXPECT_EQ(openCharts()[0]->GetDescriptorHandle(), chart->GetShowingPlot()->GetPlotHandle());
  qemDNDSMRemove(open);
  qemLibraryState().dropTargets = nullptr;
  zones->Release();
}

TEST_F(MvChartTest, FunctionKeysGoToTheHostsAcceleratorsFirstOtherKeysToTheView) {
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  Buffer<ACCEL> table(1, 0, 1);
  table[0] = ACCEL{FVIRTKEY, static_cast<WORD>(VK_F5), 4242};
  // The host keeps a pointer to this local table, so it is reset before the test returns.
  host().accelerators = &table;
  // Injected keys go to the window with the focus, so the pane needs it first.
  SetFocus(paneOf(chart));
  rec.keys.clear();
  auto key = [&](int code, bool down) {
    ASSERT_TRUE(platform::InjectKey(code, down));
    pump();
  };
  key(VK_F5, true);
  EXPECT_EQ(host().commands, (std::vector<unsigned>{4242}));
  EXPECT_TRUE(rec.keys.empty()) << "the accelerator took F5: the view never saw it go down";
  key(VK_F5, false);
  rec.keys.clear();
  key('A', true);
  EXPECT_EQ(host().commands.size(), 1u) << "not offered to the accelerators";
  EXPECT_EQ(rec.keys, (std::vector<ULONG>{'A'}));
  key('A', false);
  host().accelerators = nullptr;
}

TEST_F(MvChartTest, RemovingOneOfTwoSubPlotsLeavesTheOtherAsTheEnlargedRoot) {
  Datum* root = descriptorNode("Pair", 3, 1);
  root->Add(descriptorNode("Left", 3, 1)->GetHandle(), nullptr);
  root->Add(descriptorNode("Right", 3, 1)->GetHandle(), nullptr);
  INT h = qemOpenPlotDatum(root->GetHandle());
  ASSERT_GE(h, 0);
  MvChart* chart = charts()->GetChart(h);
  ASSERT_EQ(chart->GetRootPlot()->NumSubPlots(), 2u);
  // Taken before the removal, since the check is that this very plot object becomes the root, not
  // a rebuilt one.
  MvPlot* right = chart->GetRootPlot()->GetSubPlot(1);
  rec.verbs.clear();
  ASSERT_TRUE(chart->RemoveSubPlot(chart->GetRootPlot()->GetSubPlot(0)));
  EXPECT_EQ(chart->GetRootPlot(), right);
  EXPECT_EQ(right->GetParent(), nullptr);
  EXPECT_GE(lastVerb("ExpandMiscPlot"), 0) << "enlarged before it takes the root's place";
  EXPECT_STREQ(chart->GetCaption(), "Right");
  char text[64] = {};
  GetWindowText(paneOf(chart), text, sizeof text);
  EXPECT_STREQ(text, "Right");
}

}  // namespace

namespace {

class MvChartPlacementTest : public MvChartTest {};

TEST_F(MvChartPlacementTest, APendingDropPositionPlacesTheFrameAndTheDropTargetGoesWithThePane) {
  LibraryState& s = qemLibraryState();
  // A position waiting in the library state decides where the next chart's frame goes but not how
  // large it is. The test clears it afterwards, because the state outlasts the chart.
  s.dropPositionSet = true;
  s.dropPositionX = 200;
  s.dropPositionY = 150;
  MvChart* chart = open();
  ASSERT_NE(chart, nullptr);
  RECT outer{};
  GetWindowRect(chart->GetWindowHandle(), &outer);
  EXPECT_EQ(outer.left, 200);
  EXPECT_EQ(outer.top, 150);
  EXPECT_EQ(outer.right - outer.left, 480) << "the size is kept";
  qemDropPosClear();

  auto* zones = new DNDSetManager;
  zones->AddRef();
  s.dropTargets = zones;
  HWND pane = paneOf(chart);
  // The id carries the pane's window handle, read while the pane exists, so it can be looked up
  // after the close without touching the chart.
  DropID target{kChartDropID, static_cast<ULONG>(pane), kChartDropTarget};
  ASSERT_GE(qemDNDSMAdd(target, RECT{0, 0, 10, 10}), 0);
  PostMessage(chart->GetWindowHandle(), WM_CLOSE, 0, 0);
  pump();
  EXPECT_TRUE(openCharts().empty());
  // Changing the class serves as a probe here: -1 means no zone has that id any more.
  EXPECT_EQ(qemDNDSMChangeClass(target), -1) << "the pane's drop target went with it";
  s.dropTargets = nullptr;
  zones->Release();
}

}  // namespace
