// What qem asks of the frame: its topics and messages, and the openers of the dialogs they ask
// for. Each opener gives its dialog the frame as parent and the frame's module.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/mv_application.h"
#include "qem/views/mv_view.h"
#include "qem/views/view_info.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/block_functions.h"
#include "shared/n_string.h"
#include "velmar/memory/heap_manager.h"
#include "qem/workspace/main_table_functions.h"
#include "solvarine/dialogs/convert_slv_file_dlg.h"
#include "solvarine/dialogs/fill_with_val_dlg.h"
#include "solvarine/dialogs/find_miss_vals_dlg.h"
#include "solvarine/dialogs/goto_dlg.h"
#include "solvarine/dialogs/multi_info.h"
#include "solvarine/dialogs/plot_limits_dlg.h"
#include "solvarine/dialogs/select3_dlg.h"
#include "solvarine/dialogs/select_curve_dlg.h"
#include "solvarine/dialogs/select_multi_dlg.h"
#include "solvarine/dialogs/sort_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/chart_verb.h"
#include "solvarine/frame/locale_frame.h"
#include "solvarine/objman/object_manager.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/text_string.h"
#include "velmar/data/ulong.h"

namespace {

// A name list the chart answers, with the caller's reference; null for anything else.
MvNames* chartNames(const char* verb) {
  // A null answer covers a chart that gives nothing, and an answer of another type is released
  // here, so the caller only ever owes a release on a list it actually receives.
  DataType* answer = SendChartVerb(verb, VerbRecordFill(), true);
  if (!answer) return nullptr;
  if (auto* names = dynamic_cast<MvNames*>(answer)) return names;
  answer->Release();
  return nullptr;
}

// Takes null because chartNames may return it, so callers can pass its results on unchecked.
void release(MvNames* names) {
  if (names) names->Release();
}

// Looks the active chart up at the time of the call, so after a modal dialog the focus goes to
// whichever chart is active then, and nowhere if there is none.
void focusChart() {
  if (MvChart* chart = qemGetActiveChart()) chart->SetFocus();
}

constexpr ULONG kRefreshKind = 2;

}  // namespace

// A topic found in the table or naming an axis dialog is handled here and goes no further; the
// remaining topics reach the object manager, if there is one. A null topic becomes an empty string
// so that the comparisons are valid.
void TLocaleFrame::AppAction(const char* topic, AppUpdateInfo* info) {
  const char* name = topic ? topic : "";
  // Topics whose opener takes no argument. Adding such a dialog needs only a row here and its
  // opener.
  const struct {
    const char* topic;
    void (TLocaleFrame::*open)();
  } openers[] = {{"EditSort", &TLocaleFrame::DoSortDlg},
                 {"FillWithValue", &TLocaleFrame::DoFillValueDlg},
                 {"FindMissingValsDlg", &TLocaleFrame::DoFindMissValsDlg},
                 {"EditGoto", &TLocaleFrame::DoGotoDlg},
                 {"SetLimits", &TLocaleFrame::DoSetLimits},
                 {"SelectMultiDlg", &TLocaleFrame::DoSelectMulti},
                 {"SelectCurvesDlg", &TLocaleFrame::DoSelectCurves}};
  for (const auto& o : openers)
    if (std::strcmp(name, o.topic) == 0) {
      (this->*o.open)();
      return;
    }
  if (std::strcmp(name, "Select2AxisDlg") == 0 || std::strcmp(name, "Select3AxisDlg") == 0) {
    // The character at index 6 is the digit: '2' in "Select2AxisDlg", '3' in "Select3AxisDlg".
    DoSelect3Dlg(name[6] == '3');
    return;
  }
  ObjectManager* manager = GetObjectManager();
  if (std::strcmp(name, "DataChange") == 0) {
    if (manager) {
      // The manager gets a refresh command built here in place of the caller's info. The record
      // lives on the stack, so it is valid only during the DoAction call.
      AppUpdateInfo refresh{kRefreshKind, nullptr};
      manager->DoAction("COMMAND", &refresh);
    }
    // Runs without an object manager too, since the title depends on the data and not on the
    // manager.
    UpdateTitle();
  } else if (manager) {
    manager->DoAction(name, info);
  }
}

DataType* TLocaleFrame::AppMessage(const char* message, DataType* data) {
  if (message && std::strcmp(message, "ConvertOldSlvMessage") == 0) return DoConvertSlvFileDlg(data);
  return nullptr;
}

// Null means the data was not a text string and nothing was asked. Otherwise the result is a new
// Ulong, 1 for OK and 0 for any other answer.
DataType* TLocaleFrame::DoConvertSlvFileDlg(DataType* data) {
  auto* text = data && data->IsType(DT_TextString) ? dynamic_cast<TextString*>(data) : nullptr;
  if (!text) return nullptr;
  auto* message = new MvName(text->Text() ? text->Text() : "", 0);
  // This reference keeps the name alive while the modal dialog uses it; the dialog is a temporary,
  // gone by the time the reference is released.
  message->AddRef();
  int answer = ConvertSlvFileDlg(message, this, GetResModule()).Execute();
  message->Release();
  return new Ulong(answer == IDOK ? 1 : 0);
}

void TLocaleFrame::DoGotoDlg() {
  // With Shift held no position is prepared, so nothing is gone to.
  if (GetKeyState(VK_SHIFT) < 0) return;
  MvNames* rowNames = chartNames("GetRowNames");
  MvNames* columnNames = chartNames("GetColumnNames");
  MvNames* rowNumbers = chartNames("GetRowNumbers");
  MvNames* columnNumbers = chartNames("GetColumnNumbers");
  ULONG pair[2] = {0, 0};
  int answer = GotoDlg(pair, rowNames, columnNames, rowNumbers, columnNumbers, this, GetResModule()).Execute();
  // Released before the answer is looked at, so cancelling frees the lists as well.
  for (MvNames* names : {rowNames, columnNames, rowNumbers, columnNumbers}) release(names);
  if (answer != IDOK) return;
  focusChart();
  SlvEditGoto(pair[0], pair[1]);
}

void TLocaleFrame::DoSortDlg() {
  Ulong* sorts = SlvGetSorts();
  if (!sorts) return;
  // A value of 0 skips the dialog but still reaches the release below. After OK the same object
  // that went through the dialog is handed to SlvEditSort.
  if (sorts->Get() != 0 && SortDlg(sorts, this, GetResModule()).Execute() == IDOK) {
    focusChart();
    SlvEditSort(sorts);
  }
  sorts->Release();
}

void TLocaleFrame::DoFillValueDlg() {
  float value = 0;
  if (FillWithValDlg(&value, this, GetResModule()).Execute() != IDOK) return;
  focusChart();
  SlvFillWithValue(value);
}

// Works like DoGotoDlg, with the missing-value cells as an extra input: the dialog fills the pair
// and OK moves to that position.
void TLocaleFrame::DoFindMissValsDlg() {
  BitArray2* cells = qemMissingValueFind();
  MvNames* columnNames = chartNames("GetColumnNames");
  MvNames* rowNames = chartNames("GetRowNames");
  ULONG pair[2] = {0, 0};
  int answer = FindMissValsDlg(pair, cells, columnNames, rowNames, this, GetResModule()).Execute();
  release(columnNames);
  release(rowNames);
  if (answer != IDOK) return;
  focusChart();
  SlvEditGoto(pair[0], pair[1]);
}

namespace {

// The plot the active chart shows and its view settings; null without them.
MvPlot* showingPlot(MvChart*& chart) {
  // The chart is handed back even when the result is null, so a null plot does not mean a null
  // chart.
  chart = qemGetActiveChart();
  MvPlot* root = chart ? chart->GetRootPlot() : nullptr;
  return root ? root->GetShowingPlot() : nullptr;
}

// The plot the root plot answers the verb with: the plot itself, which its owner holds, so the
// answer is not dropped.
MvPlot* showingPlotByVerb(MvChart*& chart) {
  chart = qemGetActiveChart();
  MvPlot* root = chart ? chart->GetRootPlot() : nullptr;
  DataType* answer = root ? root->DoVerb("GetShowingPlot", nullptr) : nullptr;
  auto* plot = dynamic_cast<MvPlot*>(answer);
  // Only an answer that is not a plot is disposed of here; callers must not release the plot they
  // get.
  if (answer && !plot) answer->Shake();
  return plot;
}

// The view set manager redoes the plot's view under its view's class identifier.
void redoView(MvPlot* plot) {
  ViewSetManager* views = qemVSMGetSetManager();
  MvView* view = views ? views->Get(plot->GetViewID()) : nullptr;
  // Without a view the verb is skipped, yet the plot is still invalidated below. The identifier
  // string belongs to this function and goes back through i_free.
  if (view) {
    char* clsid = view->GenStrCLSID();
    views->DoViewVerb(plot, clsid);
    if (clsid) i_free(clsid);
  }
  plot->InvalidatePlotRect();
}

// Accepts a null plot. A non-null result also proves that the plot has a descriptor, which
// DoSelect3Dlg relies on when it reads the exclude list.
ViewInfo* settingsOf(MvPlot* plot) {
  PlotDescriptor* descriptor = plot ? plot->GetPlotDescriptor() : nullptr;
  return descriptor ? descriptor->GetViewInfo() : nullptr;
}

// An axis never set holds 0xFFFFFFFF, which reads as -1: below 1, so "Index".
ULONG shownIndex(ULONG index) { return static_cast<LONG>(index) < 1 ? 0 : index; }

// A missing list counts as 0 names.
ULONG countOf(NStringChar* names) { return names ? names->DimensionSize(0) : 0; }

}  // namespace

void TLocaleFrame::DoSelect3Dlg(bool threeAxes) {
  MvChart* chart = nullptr;
  MvPlot* plot = showingPlot(chart);
  ViewInfo* view = plot ? settingsOf(plot) : nullptr;
  if (!view) return;
  MvNames* names = nullptr;
  // Original data takes its column names from the data less the descriptor's exclusions; computed
  // objects take them from the view's own x axis names.
  if (view->OriginalData()) {
    names = qemGenDisplayableColNamesForOriginalData(plot->GetPlotDescriptor()->GetExclude(), false, true);
  } else {
    MvNames* axisNames = view->AxisNamesXGenRef();
    names = qemGenDisplayableColNamesForComputedObjects(axisNames, false, true);
    // AxisNamesXGenRef gave this function a reference, needed only until the displayable list is
    // made.
    if (axisNames) axisNames->Release();
  }
  // Holds the list through the modal dialog; the release after it runs for OK and cancel alike.
  if (names) names->AddRef();
  int axes[3];
  if (threeAxes) {
    axes[0] = static_cast<int>(shownIndex(view->IdxAxisXSpnr()));
    axes[1] = static_cast<int>(shownIndex(view->IdxAxisYSpnr()));
    axes[2] = static_cast<int>(shownIndex(view->IdxAxisZSpnr()));
  } else {
    axes[0] = static_cast<int>(shownIndex(view->IdxAxisXScat()));
    axes[1] = static_cast<int>(shownIndex(view->IdxAxisYScat()));
    // There is no third axis here, and this slot is not read back.
    axes[2] = -1;
  }
  int answer = Select3Dlg(names, axes, threeAxes, this, GetResModule()).Execute();
  focusChart();
  release(names);
  if (answer != IDOK) return;
  // Anything below 1 is stored as 0: -1 becomes 0 rather than 0xFFFFFFFF, while 3 stays 3.
  auto stored = [](int index) { return static_cast<ULONG>(index < 1 ? 0 : index); };
  if (threeAxes) {
    view->IdxAxisXSpnr_Set(stored(axes[0]));
    view->IdxAxisYSpnr_Set(stored(axes[1]));
    view->IdxAxisZSpnr_Set(stored(axes[2]));
  } else {
    view->IdxAxisXScat_Set(static_cast<ULONG>(axes[0]));
    view->IdxAxisYScat_Set(static_cast<ULONG>(axes[1]));
  }
  redoView(plot);
}

void TLocaleFrame::DoSetLimits() {
  if (!qemGetActiveChart()) return;
  // The answer is not examined: the frame applies nothing itself and only returns the focus.
  PlotLimitsDlg(this, GetResModule()).Execute();
  focusChart();
}

void TLocaleFrame::DoSelectMulti() {
  MvChart* chart = nullptr;
  MvPlot* plot = showingPlotByVerb(chart);
  if (!plot) return;
  auto* info = new MultiInfo(plot);
  // Held until after redoView, so the info outlives both the dialog and the redraw it leads to.
  info->AddRef();
  int answer = SelectMultiDlg(info, this, GetResModule()).Execute();
  focusChart();
  if (answer == IDOK) redoView(plot);
  info->Release();
}

void TLocaleFrame::DoSelectCurves() {
  MvChart* chart = nullptr;
  MvPlot* plot = showingPlot(chart);
  ViewInfo* view = plot ? settingsOf(plot) : nullptr;
  if (!view) return;
  // A map of the view's own names has one entry per name of its own axis: the rows' curves are
  // named along y, the columns' along x.
  if (ViewServerMS* server = plot->GetViewObjectPtrMSForThisPlot()) {
    // A map is made only where none exists, so one already set is kept. With LNT_Own and 12 names
    // along y the server is asked for 12 entries; for other types the count passed is 0. Without a
    // server the dialog opens on the maps as they are.
    if (!view->TracesMapRowLineP_Ref()) {
      auto type = static_cast<LabelNamesType>(view->NamesTypeY());
      view->TracesMapRowLineP_Share(server->GenTracesMap(type, type == LNT_Own ? countOf(view->AxisNamesYRef()) : 0));
    }
    if (!view->TracesMapColLineP_Ref()) {
      auto type = static_cast<LabelNamesType>(view->NamesTypeX());
      view->TracesMapColLineP_Share(server->GenTracesMap(type, type == LNT_Own ? countOf(view->AxisNamesXRef()) : 0));
    }
  }
  if (SelectCurveDlg(view, this, GetResModule()).Execute() == IDOK) {
    focusChart();
    plot->UpdateView(2);
  }
  // Reached on cancel too, so the chart regains the focus whatever the answer.
  focusChart();
}
