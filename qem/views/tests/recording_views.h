#pragma once
// Charts over views that record what the plot and the catalogue ask of them: a headless host with
// its chart set, a factory making recording views, the catalogue over that factory and the view
// resource table its entries fill.
#include <string>
#include <vector>

#include "grafon/windows/mv_event.h"
#include "grafon/windows/mv_window.h"
#include "platform/user/window_from_dc.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/tests/chart_fixture.h"
#include "qem/views/mv_view.h"
#include "qem/views/tests/test_views.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_info.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_string.h"
#include "velmar/data/mv_name.h"

namespace viewtest {

struct Record {
  std::vector<std::string> verbs;
  std::vector<std::string> packetTexts;  // of each verb's broadcast packet, "" for none
  std::vector<HDC> dcs;                  // of each verb's record, 0 for none
  std::vector<HWND> dcWindows;           // the window each of those DCs draws into
  std::vector<MvWindow*> windows;        // of each verb's record
  std::vector<ULONG> keys;               // of each text event the views got
  std::vector<_IRC> sizes;
  std::vector<int> sizeFlags;
  std::vector<ULONG> made;
  std::vector<MvPlot*> subFocus;
  int subFocusEnabled = 0;
  Calls calls;
  bool refusePlotData = false;
  ULONG dropClass = 0;  // non-zero: the views offer a button of that drop class
};

inline Record* g_record = nullptr;

class RecordingView : public TestView {
 public:
  RecordingView(Record& r, MvPlot* plot) : TestView(r.calls, plot), r_(r) { plotDataAnswer = !r.refusePlotData; }
  DataType* DoVerb(const char* verb, ViewVerbInfo* info) override {
    r_.verbs.push_back(verb);
    BroadcastPacket* packet = info ? info->GetBroadcast() : nullptr;
    MvName* text = packet ? packet->GetText() : nullptr;
    r_.packetTexts.push_back(text && text->Text() ? text->Text() : "");
    r_.dcs.push_back(info && info->GetMvDC() ? info->GetMvDC()->GetHDC() : 0);
    r_.dcWindows.push_back(r_.dcs.back() ? WindowFromDC(r_.dcs.back()) : 0);
    r_.windows.push_back(info ? info->GetWindow() : nullptr);
    return TestView::DoVerb(verb, info);
  }
  int SetSize(int l, int t, int rr, int b, int flag) override {
    r_.sizes.push_back({l, t, rr, b});
    r_.sizeFlags.push_back(flag);
    return 1;
  }
  int TextEvt(MvTextEvent& event) override {
    r_.keys.push_back(event.key);
    return 1;
  }
  int SetSubFocus(MvPlot* plot) override {
    r_.subFocus.push_back(plot);
    return 1;
  }
  void EnableSubFocus() override { ++r_.subFocusEnabled; }
  RibbonGadgetInfoBuf* EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) override {
    if (buffer && r_.dropClass) {
      RibbonGadgetInfo* button = new RibbonGadgetInfo(qemHInstance(), "HELP_TOOL", "Take", 1, 0, r_.dropClass);
      button->AddRef();
      buffer->Add(button, 100);
      button->Release();
    }
    return buffer;
  }

 private:
  Record& r_;
};

// The line plot (view 1) is the other base; views 2 to 8 record; any other id makes nothing.
inline NewViewServer recordingFactory(ULONG viewID, MvPlot* plot) {
  NewViewServer made;
  g_record->made.push_back(viewID);
  if (viewID == 1)
    made.serverMS = new TestViewMS(g_record->calls, plot);
  else if (viewID >= 2 && viewID <= 8)
    made.server = new RecordingView(*g_record, plot);
  return made;
}

// Recording views for a test that opens its charts its own way: each chart watched gets one.
struct WatchedCharts {
  WatchedCharts() : kept(qemVSMSetViewFactory(recordingFactory)) { g_record = &rec; }
  // The views live in the charts and count into the record: the charts close first.
  ~WatchedCharts() {
    if (ChartSetManager* set = qemLibraryState().chartSet) set->CloseAllCharts(kCloseAllCharts);
    qemVSMSetViewFactory(kept);
    g_record = nullptr;
  }
  WatchedCharts(const WatchedCharts&) = delete;
  WatchedCharts& operator=(const WatchedCharts&) = delete;
  void watch(MvChart* chart) { chart->GetRootPlot()->SetNewViewObject(4, 2); }
  // What the watched charts heard: verb/packet text.
  std::vector<std::string> heard() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < rec.verbs.size(); ++i) out.push_back(rec.verbs[i] + "/" + rec.packetTexts[i]);
    return out;
  }
  Record rec;
  ViewFactory kept;
};

class RecordingChartFixture : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    g_record = &rec;
    previous = qemVSMSetViewFactory(recordingFactory);
    for (ULONG id = 1; id <= kViewKinds; ++id) {
      NewViewServer s = qemVSMNewView(id, nullptr);
      if (s.server) views.Create(id, s.server);
      if (s.serverMS) views.Create(id, s.serverMS);
    }
    for (MvView* v = views.Begin(); v; v = views.Next()) v->AddResourceToTable(&resources);
    keptResources = qemLibraryState().viewResources;
    qemLibraryState().viewResources = &resources;
    rec.made.clear();
  }
  void TearDown() override {
    qemLibraryState().viewResources = keptResources;
    qemVSMSetViewFactory(previous);
    g_record = nullptr;
    ChartFixture::TearDown();
  }
  // A registered node holding a descriptor of that view over the exclusion set (a user chart,
  // titled as given, without one).
  Datum* descriptorNode(const char* name, ULONG viewID, ULONG viewClass, ULONG xcl = kNoHandle) {
    PlotDescriptor* pd = new PlotDescriptor(xcl);
    ViewInfo* view = new ViewInfo(viewClass);
    view->AddRef();
    pd->SetViewInfo(view);
    view->Release();
    pd->SetViewID(viewID);
    pd->SetUserChartTitle(name);
    return registered(new Datum(pd, name));
  }
  Datum* registered(Datum* node) {
    MvName* n = new MvName(node->GetName(), 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(node, node->GetData(), n), kNoHandle);
    n->Release();
    return node;
  }
  // A chart over a line plot of its own, made active.
  MvChart* activeChart() {
    INT handle = qemOpenPlotDatum(descriptorNode("chart", 1, 2)->GetHandle());
    MvChart* chart = handle >= 0 ? charts()->GetChart(handle) : nullptr;
    if (chart) qemSetActiveChart(chart);
    return chart;
  }

  Record rec;
  ViewFactory previous = nullptr;
  ViewSetManager views;
  NStringChar resources{2, kViewKinds, kViewResourceRowCount};
  NStringChar* keptResources = nullptr;
};

}  // namespace viewtest
