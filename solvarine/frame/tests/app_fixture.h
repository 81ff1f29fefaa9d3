#pragma once
// The main program's view of qem in a test: the workspace with a main table, the application
// object with its main window built (not yet made) and its callback object registered with the
// application menu model, a chart that records the verbs it receives and answers what the test
// gives it, and an object manager that records its calls.
#include <deque>
#include <string>
#include <vector>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/tests/table_fixture.h"
#include "qem/views/view_verb_info.h"
#include "solvarine/frame/menu_model.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/frame/qem_callback.h"
#include "solvarine/frame/solvarine_app.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/ulong.h"

namespace slvtest {

// An unsigned answer that counts the live ones, so a test sees whether an answer was destroyed.
class CountedUlong : public Ulong {
 public:
  explicit CountedUlong(ULONG value) : Ulong(value) { ++live(); }
  ~CountedUlong() override { --live(); }
  static int& live() {
    static int count = 0;
    return count;
  }
};

class RecordingChart : public MvChart {
 public:
  struct Received {
    std::string verb;
    ViewVerbInfo* record;  // held by the chart from the call on
    LONG refsDuring;       // the sender's references while the call ran
  };
  // A chart with no window of its own around a plot it keeps.
  explicit RecordingChart(MvPlotKind rootKind = kPlotSingle)
      : MvChart(static_cast<ULONG>(-1), static_cast<MvPlot*>(nullptr)), root_(new MvPlot(rootKind, nullptr)) {}
  ~RecordingChart() override {
    for (Received& r : received)
      if (r.record) r.record->Release();
    delete root_;
  }
  MvPlot* GetRootPlot() const override { return root_; }
  MvPlot* GetShowingPlot() const override { return root_; }
  DataType* DoVerb(const char* verb, ViewVerbInfo* info) override {
    received.push_back({verb ? verb : "", info, info ? info->GetRefCount() : 0});
    if (info) info->AddRef();
    if (answers.empty()) return nullptr;
    DataType* answer = answers.front();
    answers.pop_front();
    return answer;
  }
  int PrintSetup() override { return printSetupAnswer; }

  std::vector<Received> received;
  std::deque<DataType*> answers;  // one for each coming verb; null answers nothing
  int printSetupAnswer = 7;

 private:
  MvPlot* root_;
};

class RecordingObjectManager : public ObjectManager {
 public:
  RecordingObjectManager() : ObjectManager(nullptr, nullptr, 0, 0, 360, 400) {}
  struct Action {
    std::string verb;
    ULONG kind;
  };
  void DoAction(const char* verb, AppUpdateInfo* info) override {
    actions.push_back({verb ? verb : "", info ? info->kind : 0xFFFFFFFFu});
  }
  int GetMenuEnabled(unsigned id) override {
    asked.push_back(id);
    return ObjectManager::GetMenuEnabled(id);
  }
  void EnableRibbonItem(unsigned index) override { ribbon.push_back(index); }
  std::vector<Action> actions;
  std::vector<unsigned> asked;
  std::vector<unsigned> ribbon;
};

class AppFixture : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    app_ = new Solvarine;
    app_->InitMainWindow();
    callback_ = app_->GetCallBack();
  }
  // The workspace is the table fixture's to end: the callback object is let go before the
  // application goes, so the application does not shut qem down.
  void TearDown() override {
    qemLibraryState().activeChart = nullptr;
    delete chart_;
    qemSetApplication(nullptr);
    qemSetAppAccess(nullptr);
    delete callback_;
    delete manager_;
    delete app_;
    TableFixture::TearDown();
  }
  SolvarineQEMCallBack& callback() { return *callback_; }
  Solvarine& app() { return *app_; }
  // A new application object in place of the one there, its main window built again.
  void rebuildApp() {
    qemSetApplication(nullptr);
    qemSetAppAccess(nullptr);
    delete callback_;
    delete app_;
    app_ = new Solvarine;
    app_->InitMainWindow();
    callback_ = app_->GetCallBack();
    if (manager_) callback_->SetObjectManager(manager_);
  }
  TLocaleFrame& frame() { return *app_->GetFrame(); }
  // The active chart, made on first use.
  RecordingChart& activeChart(MvPlotKind rootKind = kPlotSingle) {
    if (!chart_) chart_ = new RecordingChart(rootKind);
    qemLibraryState().activeChart = chart_;
    return *chart_;
  }
  RecordingObjectManager& objectManager() {
    if (!manager_) manager_ = new RecordingObjectManager;
    callback_->SetObjectManager(manager_);
    return *manager_;
  }

 private:
  Solvarine* app_ = nullptr;
  SolvarineQEMCallBack* callback_ = nullptr;
  RecordingChart* chart_ = nullptr;
  RecordingObjectManager* manager_ = nullptr;
};

}  // namespace slvtest
