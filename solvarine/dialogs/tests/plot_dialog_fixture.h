#pragma once
// The plot dialogs in a test: the table dialogs' fixture with the plot templates, view settings
// and plots made here (each plot over a registered descriptor, with the view server of its
// kind), and a chart of the library's own showing one of them as the active chart.
#include <string>
#include <vector>

#include "platform/user/message_box.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_vector_int.h"
#include "solvarine/dialogs/plot_dialogs.h"
#include "solvarine/dialogs/plot_limits_dlg.h"
#include "solvarine/dialogs/tests/table_dialog_fixture.h"
#include "velmar/data/mv_name.h"

namespace slvtest {

// A chart with no window around a plot it keeps: the dialogs find the plot in the active chart.
class HeldChart : public MvChart {
 public:
  explicit HeldChart(MvPlot* plot) : MvChart(static_cast<ULONG>(-1), static_cast<MvPlot*>(nullptr)), plot_(plot) {}
  ~HeldChart() override { delete plot_; }
  MvPlot* GetRootPlot() const override { return plot_; }
  MvPlot* GetShowingPlot() const override { return plot_; }

 private:
  MvPlot* plot_;
};

class PlotDialogFixture : public TableDialogFixture {
 protected:
  void SetUp() override {
    TableDialogFixture::SetUp();
    ASSERT_TRUE(RegisterPlotDialogTemplates(0));
    PlotLimitsDlg::ClearPreserved();
    platform::ClearMessageBoxAnswers();
  }
  void TearDown() override {
    qemLibraryState().activeChart = nullptr;
    delete chart_;
    for (MvPlot* plot : plots_) delete plot;
    for (ViewInfo* view : views_) view->Release();
    TableDialogFixture::TearDown();
  }
  // View settings the fixture holds, with the view's own names along x and y.
  ViewInfo* newView(const std::vector<std::string>& xNames = {}, const std::vector<std::string>& yNames = {}) {
    ViewInfo* view = new ViewInfo(2);
    view->AddRef();
    views_.push_back(view);
    for (bool x : {true, false}) {
      const std::vector<std::string>& texts = x ? xNames : yNames;
      if (texts.empty()) continue;
      MvNames* n = names(texts);
      if (x)
        view->AxisNamesXShareContents(n);
      else
        view->AxisNamesYShareContents(n);
      n->Release();
    }
    return view;
  }
  // A plot of that view kind over a registered descriptor holding the settings and the set.
  MvPlot* plotOf(ViewInfo* view, ULONG viewID, ULONG xclHandle = kNoHandle) {
    PlotDescriptor* pd = new PlotDescriptor(xclHandle);
    pd->SetViewInfo(view);
    pd->SetViewID(viewID);
    std::string name = "plot" + std::to_string(plots_.size() + 1);
    Datum* node = new Datum(pd, name.c_str());
    MvName* n = new MvName(name.c_str(), 0);
    n->AddRef();
    EXPECT_NE(qemDSMAdd(node, pd, n), kNoHandle);
    n->Release();
    MvPlot* plot = new MvPlot(kPlotSingle, node);
    plot->SetNewViewObject(viewID, 2);
    plots_.push_back(plot);
    return plot;
  }
  // The plot, given over to a chart, shows in the active chart.
  void showInChart(MvPlot* plot) {
    for (auto it = plots_.begin(); it != plots_.end(); ++it)
      if (*it == plot) {
        plots_.erase(it);
        break;
      }
    chart_ = new HeldChart(plot);
    qemLibraryState().activeChart = chart_;
  }
  // A vector of the entries, which the caller shares into view settings.
  static NVectorInt* vector(const std::vector<int>& entries) {
    NVectorInt* v = new NVectorInt(1, static_cast<ULONG>(entries.size()));
    for (size_t k = 0; k < entries.size(); ++k) v->Set(entries[k], static_cast<ULONG>(k));
    return v;
  }
  static std::vector<int> entries(NVectorInt* v) {
    std::vector<int> out;
    for (ULONG k = 0; v && k < v->NumElements(); ++k) out.push_back(v->Get(k));
    return out;
  }
  // The message boxes shown while f ran, and the last one's text.
  template <class F>
  static ULONG boxesDuring(F f, std::string* lastText = nullptr) {
    ULONG before = platform::MessageBoxCount();
    f();
    ULONG shown = platform::MessageBoxCount() - before;
    if (lastText) *lastText = shown ? platform::LastMessageBoxRequest().text : "";
    return shown;
  }
  static std::vector<std::string> items(const platform::DialogRun& run, int id) {
    const platform::DialogControlRecord* c = run.Control(id);
    return c ? c->items : std::vector<std::string>{"<no control>"};
  }

  MvChart* chart_ = nullptr;
  std::vector<MvPlot*> plots_;
  std::vector<ViewInfo*> views_;
};

}  // namespace slvtest
