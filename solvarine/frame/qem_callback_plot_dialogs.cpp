// The callback object's openers of the plot dialogs.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/mv_view.h"
#include "qem/views/view_info.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_set_manager.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/handles.h"
#include "shared/n_vector_int.h"
#include "solvarine/dialogs/multi_info.h"
#include "solvarine/dialogs/plot_limits_dlg.h"
#include "solvarine/dialogs/select3_dlg.h"
#include "solvarine/dialogs/select_curve_dlg.h"
#include "solvarine/dialogs/select_multi_dlg.h"
#include "solvarine/frame/qem_callback.h"
#include "velmar/data/mv_names.h"
#include "velmar/memory/heap_manager.h"

namespace {

// Gives null at the first missing link, so callers need to test only the end of the chain. A plot
// that is not null also proves that the chart it came from is there.
MvPlot* showingPlot(MvChart* chart) {
  MvPlot* root = chart ? chart->GetRootPlot() : nullptr;
  return root ? root->GetShowingPlot() : nullptr;
}

ViewInfo* viewOf(MvPlot* plot) { return plot ? plot->PDGetViewInfo() : nullptr; }

// The plot the root plot answers the verb with; the answer is the plot itself, which its owner
// holds, so it is not dropped.
MvPlot* showingPlotByVerb(MvChart* chart) {
  MvPlot* root = chart ? chart->GetRootPlot() : nullptr;
  DataType* answer = root ? root->DoVerb("GetShowingPlot", nullptr) : nullptr;
  auto* plot = dynamic_cast<MvPlot*>(answer);
  // An answer of another type has no owner to rely on here, so it is let go before null is
  // returned.
  if (answer && !plot) answer->Shake();
  return plot;
}

void release(MvNames* names) {
  if (names) names->Release();
}

// Uses up the caller's reference: the size is read first, because the list may be gone after the
// release. A null list counts as 0.
ULONG countOf(MvNames* names) {
  ULONG n = names ? names->Size() : 0;
  release(names);
  return n;
}

// The plot's own view again, through the view set manager, and its rectangle redrawn.
void redoView(MvPlot* plot) {
  ViewSetManager* views = qemVSMGetSetManager();
  MvView* view = qemVSMView(plot->GetViewID(), 0);
  char* id = view ? view->GenStrCLSID() : nullptr;
  if (views && id) views->DoViewVerb(plot, id);
  // The id text belongs to this function once generated and is freed whether or not the verb was
  // sent.
  if (id) i_free(id);
  // The rectangle is redrawn even when no manager or view was found.
  plot->InvalidatePlotRect();
}

// The names an axis may show, each "#<column>:<name>", with one reference for the caller.
MvNames* axisNames(MvPlot* plot, ViewInfo* view) {
  MvNames* names = nullptr;
  // A view on the original data names the columns by the plot's exclusion set, or by no handle
  // when the plot has no descriptor. A view on computed objects starts from its own x axis names,
  // whose generated reference is released here.
  if (view->OriginalData()) {
    PlotDescriptor* pd = plot->GetPlotDescriptor();
    names = qemGenDisplayableColNamesForOriginalData(pd ? pd->GetExclude() : kNoHandle, false, true);
  } else {
    MvNames* x = view->AxisNamesXGenRef();
    names = qemGenDisplayableColNamesForComputedObjects(x, false, true);
    release(x);
  }
  if (names) names->AddRef();
  return names;
}

// Anything that is not a positive int becomes 0, the first entry. A stored 0xFFFFFFFF, for
// example, turns into -1 as an int and comes out as 0.
int shownIndex(ULONG index) {
  int i = static_cast<int>(index);
  return i < 1 ? 0 : i;
}

// The test comes before the cast, so -1 is stored as 0 and does not wrap to a huge unsigned index.
ULONG storedIndex(int index) { return index < 1 ? 0 : static_cast<ULONG>(index); }

// A missing trace map is made by the view for the names of its kind; a map of the view's own
// names has one entry per name of its own axis.
void ensureTracesMap(ViewServerMS* server, ViewInfo* view, bool rows) {
  // An existing map is kept, so the choices it already holds survive; without a server nothing is
  // made.
  if (!server || (rows ? view->TracesMapRowLineP_Ref() : view->TracesMapColLineP_Ref())) return;
  ULONG kind = rows ? view->NamesTypeY() : view->NamesTypeX();
  // Only the view's own names need a count. With 5 names of its own on the y axis the row map is
  // asked for with 5; for the other kinds 0 is passed and the axis names are not generated at all.
  ULONG count = kind == LNT_Own ? countOf(rows ? view->AxisNamesYGenRef() : view->AxisNamesXGenRef()) : 0;
  NVectorInt* map = server->GenTracesMap(static_cast<LabelNamesType>(kind), count);
  if (!map) return;
  ULONG tag = map->Tag();
  if (rows)
    view->TracesMapRowLineP_Share(map);
  else
    view->TracesMapColLineP_Share(map);
  // The tag is taken before the view gets its share and undone only afterwards, so the map stays
  // held during the hand-over.
  map->UnTag(tag);
}

}  // namespace

// True means that the topic is one of these dialogs, not that a dialog was shown: an opener that
// finds no chart, plot or view returns quietly and the answer is still true.
bool SolvarineQEMCallBack::OpenPlotDialog(const char* topic) {
  if (!topic) return false;
  if (std::strcmp(topic, "Select2AxisDlg") == 0) {
    DoSelect3Dlg(false);
  } else if (std::strcmp(topic, "Select3AxisDlg") == 0) {
    DoSelect3Dlg(true);
  } else if (std::strcmp(topic, "SetLimits") == 0) {
    DoSetLimits();
  } else if (std::strcmp(topic, "SelectMultiDlg") == 0) {
    DoSelectMulti();
  } else if (std::strcmp(topic, "SelectCurvesDlg") == 0) {
    DoSelectCurves();
  } else {
    return false;
  }
  return true;
}

void SolvarineQEMCallBack::DoSetLimits() {
  MvChart* chart = qemGetActiveChart();
  if (!chart) return;
  // Focus goes back to the chart whatever the answer, and nothing is redrawn from here.
  PlotLimitsDlg(GetFrame(), GetApp()).Execute();
  chart->SetFocus();
}

void SolvarineQEMCallBack::DoSelect3Dlg(bool threeAxes) {
  MvChart* chart = qemGetActiveChart();
  MvPlot* plot = showingPlot(chart);
  ViewInfo* view = viewOf(plot);
  // A view can only come from a plot, and a plot from a chart, so this one test covers all three
  // for the code below.
  if (!view) return;
  MvNames* names = axisNames(plot, view);
  // The dialog reads its starting choice from this array and leaves the new one in it. For two
  // axes the third entry stays -1.
  int axes[3] = {-1, -1, -1};
  if (threeAxes) {
    axes[0] = shownIndex(view->IdxAxisXSpnr());
    axes[1] = shownIndex(view->IdxAxisYSpnr());
    axes[2] = shownIndex(view->IdxAxisZSpnr());
  } else {
    axes[0] = shownIndex(view->IdxAxisXScat());
    axes[1] = shownIndex(view->IdxAxisYScat());
  }
  int answer = Select3Dlg(names, axes, threeAxes, GetFrame(), GetApp()).Execute();
  chart->SetFocus();
  // Released before the answer is tested, so that a cancelled dialog lets go of the names as well.
  release(names);
  if (answer != IDOK) return;
  if (threeAxes) {
    view->IdxAxisXSpnr_Set(storedIndex(axes[0]));
    view->IdxAxisYSpnr_Set(storedIndex(axes[1]));
    view->IdxAxisZSpnr_Set(storedIndex(axes[2]));
  } else {
    view->IdxAxisXScat_Set(static_cast<ULONG>(axes[0]));
    view->IdxAxisYScat_Set(static_cast<ULONG>(axes[1]));
  }
  redoView(plot);
}

void SolvarineQEMCallBack::DoSelectMulti() {
  MvChart* chart = qemGetActiveChart();
  MvPlot* plot = showingPlotByVerb(chart);
  if (!plot) return;
  MultiInfo* info = new MultiInfo(plot);
  // This function keeps its own reference until the view has been redone, so the info outlives the
  // dialog whatever the dialog does with its own.
  info->AddRef();
  int answer = SelectMultiDlg(info, GetFrame(), GetApp()).Execute();
  chart->SetFocus();
  if (answer == IDOK) redoView(plot);
  info->Release();
}

void SolvarineQEMCallBack::DoSelectCurves() {
  MvChart* chart = qemGetActiveChart();
  MvPlot* plot = showingPlot(chart);
  ViewInfo* view = viewOf(plot);
  if (!view) return;
  ViewServerMS* server = plot->GetViewObjectPtrMSForThisPlot();
  // Both maps are put in place before the dialog opens on the view. They stay with the view even
  // if the dialog is then cancelled.
  ensureTracesMap(server, view, true);
  ensureTracesMap(server, view, false);
  if (SelectCurveDlg(view, GetFrame(), GetApp()).Execute() == IDOK) {
    chart->SetFocus();
    // Reached only for an accepted dialog; a cancelled one just gives the focus back.
    plot->UpdateView(2);
  }
  chart->SetFocus();
}
