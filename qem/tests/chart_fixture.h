#pragma once
// A table workspace with a recording host (frame, MDI client, the calls the library makes) and
// the chart set with its receptor subscribed, so charts open as headless MDI children.
#include <string>
#include <vector>

#include "qem/charts/chart_set_manager.h"
#include "qem/charts/csm_receptor.h"
#include "qem/charts/mv_chart.h"
#include "qem/frame/mv_accelerator.h"
#include "qem/frame/mv_application.h"
#include "qem/tests/table_fixture.h"
#include "qem/views/view_factory.h"
#include "velmar/data/mv_name.h"
#include "velmar/system/sys_layer.h"

namespace qemtest {

class RecordingHost : public MvApplication {
 public:
  RecordingHost(TApplication* app, TDecoratedFrame* frame, HWND client) : MvApplication(app, frame, nullptr, client) {}
  struct Call {
    std::string topic;
    ULONG kind;
    RefClass* object;
    std::string text;  // of an MvName object
  };
  void Update(char* topic, AppUpdateInfo* info) override {
    // The host's accelerators take the keys the table holds.
    auto* key = info ? dynamic_cast<MvAccelerator*>(info->object) : nullptr;
    unsigned command = 0;
    if (key && accelerators && key->FindKeyMatch(accelerators, command)) {
      key->MarkAsTranslated();
      commands.push_back(command);
    }
    MvName* name = info ? dynamic_cast<MvName*>(info->object) : nullptr;
    calls.push_back({topic ? topic : "", info ? info->kind : 0, info ? info->object : nullptr,
                     name && name->Text() ? name->Text() : ""});
  }
  void UpdateMenuStates() override { ++menuStates; }
  std::vector<Call> calls;
  int menuStates = 0;
  Buffer<ACCEL>* accelerators = nullptr;  // not owned
  std::vector<unsigned> commands;         // of the keys the accelerators took
};

// Charts here show their plots without view servers unless a test puts a factory of its own in
// place: a plot without a view is always built, so every chart opens.
inline NewViewServer noViews(ULONG, MvPlot*) { return NewViewServer{}; }

class ChartFixture : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    keptFactory_ = qemVSMSetViewFactory(noViews);
    frame_ = new TDecoratedFrame(nullptr, "frame", nullptr, false, &app_);
    ASSERT_TRUE(frame_->Create());
    client_ = new TMDIClient(frame_);
    ASSERT_TRUE(client_->Create());
    frame_->SetClientWindow(client_);
    app_.SetMainWindow(frame_);
    host_ = new RecordingHost(&app_, frame_, client_->GetHandle());
    LibraryState& s = qemLibraryState();
    s.application = host_;
    s.chartSet = new ChartSetManager(10, 10);
    s.chartSet->AddRef();
    s.chartReceptor = new CSMReceptor(s.chartSet);
    s.chartReceptor->AddRef();
    s.chartReceptor->Subscribe(s.hub);
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    s.activeChart = nullptr;
    s.chartSet->CloseAllCharts(kCloseAllCharts);
    s.chartSet->Release();
    s.chartSet = nullptr;
    s.chartReceptor->Release();
    s.chartReceptor = nullptr;
    s.application = nullptr;
    delete host_;
    delete client_;
    delete frame_;
    qemVSMSetViewFactory(keptFactory_);
    TableFixture::TearDown();
  }
  RecordingHost& host() { return *host_; }
  ChartSetManager* charts() const { return qemLibraryState().chartSet; }
  std::vector<MvChart*> openCharts() const { return charts()->Charts(); }
  // Runs the posted close messages.
  static void pump() { SysReleaseControl(); }

 private:
  TApplication app_{"host", 0x6001};
  TDecoratedFrame* frame_ = nullptr;
  TMDIClient* client_ = nullptr;
  RecordingHost* host_ = nullptr;
  ViewFactory keptFactory_ = nullptr;
};

}  // namespace qemtest
