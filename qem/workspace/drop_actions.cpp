// What object-tree nodes dropped on the chart area or on free space open: charts of their plots,
// a combined user chart, or new windows.
#include <cstdio>

#include "qem/algorithms/algorithms_functions.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr ULONG kMultiplotView = 3;
constexpr ULONG kMultiplotKind = 1;

// Shared by all combined charts and raised before use, so the first two charts named "User" are
// titled "User-1" and "User-2".
int chartTitleCounter = 0;

ObjectIdent* identOf(DtObject* node) { return node ? node->GetObjectID() : nullptr; }

// GetAncestor begins with the node itself, so a set's own node gives its own handle. A node with
// no set at or above it gives kNoHandle.
ULONG xclHandleOf(DtObject* node) {
  DtObject* set = node ? node->GetAncestor(SMT_XCLSET) : nullptr;
  if (!set && identOf(node) && identOf(node)->GetSetManType() == SMT_XCLSET) set = node;
  return set && identOf(set) ? identOf(set)->GetDataHandle() : kNoHandle;
}

// The original-data plot of the set, committed, then opened and taken off the main data.
void openOriginalData(ULONG xclHandle) {
  // Both steps must succeed before anything is shown or removed.
  if (qemPDStackAddOriginalDataPlot(xclHandle) && qemPDStackCommit(nullptr)) {
    qemShowExclusionPlots(xclHandle);
    qemRemoveExclusionPlots(xclHandle);
  }
}

// A named root only gets a new full-data set. An unnamed one starts a new file first, but does
// nothing at all while the data counts as changed. The application update and the menu refresh
// follow once the new set has been requested.
void openRoot(DtObject* node) {
  const char* name = node->NameText();
  if (name && *name) {
    qemCreateNewFullDataXclSet();
    return;
  }
  if (qemDataChanged()) return;
  qemFileNew();
  qemCreateNewFullDataXclSet();
  if (MvApplication* app = qemApp()) {
    char topic[] = "DataChange";
    app->Update(topic, nullptr);
  }
  qemUpdateMenuStates();
}

// The depth in the tree decides what opens. The root is tested before the set type, so a node
// without a parent is treated as the root whatever its identity says. A node at depth 1 that is
// not a set opens nothing.
void openNode(DtObject* node) {
  ObjectIdent* ident = identOf(node);
  ULONG depth = node->NumAncestors();
  if (depth == 0) openRoot(node);
  else if (ident && ident->GetSetManType() == SMT_XCLSET) openOriginalData(ident->GetDataHandle());
  else if (depth == 2 && ident) qemShowPlots(xclHandleOf(node), ident->GetDataHandle());
  else if (depth > 2 && ident && qemDSMGet(ident->GetDataHandle())) {
    // Climbs to the ancestor at depth 2, two steps up for a node at depth 4. The plots are shown
    // only if that ancestor's data node has a name the algorithm lookup knows.
    DtObject* result = node;
    while (result && result->NumAncestors() > 2) result = result->GetParent();
    ObjectIdent* rid = identOf(result);
    Datum* resultNode = rid ? qemDSMGet(rid->GetDataHandle()) : nullptr;
    if (resultNode && resultNode->GetName() && qemASMGet(resultNode->GetName()))
      qemShowPlots(xclHandleOf(node), ident->GetDataHandle());
  }
}

// What a node adds to a combined chart: a folder's single plot, the folder, or a set's table.
void addToCombined(DtObject* node) {
  ObjectIdent* ident = identOf(node);
  if (!ident) return;
  if (ident->GetSetManType() == SMT_XCLSET) {
    if (qemPDStackAddOriginalDataPlot(ident->GetDataHandle())) qemPDStackCommit(nullptr);
    return;
  }
  Datum* folder = qemDSMGet(ident->GetDataHandle());
  if (!folder) return;
  Datum* contributed = folder;
  if (ident->GetSetManType() == SMT_RESULT) {
    Datum* only = nullptr;
    ULONG plots = 0;
    // The first plot is remembered while the count goes on. A result folder with one plot among
    // three children contributes that plot; with none, or with two or more, the folder itself is
    // added.
    for (ULONG k = 0; k < folder->NumChildren(); ++k)
      if (folder->Child(k)->GetDataType() == DT_PlotDescriptor && ++plots == 1) only = folder->Child(k);
    if (plots == 1) contributed = only;
  }
  LibraryState& s = qemLibraryState();
  // The contribution goes to the plot on top of the stack, so a combined plot must have been
  // pushed beforehand to receive it; with an empty stack nothing is added.
  if (s.plotStackCount) s.plotStack[s.plotStackCount - 1]->Add(contributed->GetHandle(), nullptr);
}

}  // namespace

bool qemPDStackAddCombined(const char* name) {
  ViewInfo* view = new ViewInfo(kMultiplotKind);
  if (NoMemoryFor(view, "qemPDStackAddCombined")) return false;
  // The local reference keeps the view alive while the plot info is built. It is released before
  // the memory check, so a failed allocation does not leave the view behind. The plot info is held
  // the same way around the push onto the stack.
  view->AddRef();
  PlotInfo* info = new PlotInfo(kMultiplotView, 3, view, kNoHandle);
  view->Release();
  if (NoMemoryFor(info, "qemPDStackAddCombined")) return false;
  info->AddRef();
  bool ok = qemPDStackAdd(info);
  info->Release();
  PlotDescriptor* plot = ok ? qemPDPlotForUpdate() : nullptr;
  if (!plot) return false;
  char title[160];
  // A long name is cut so that the title fits 159 characters and its terminator; the number comes
  // last and is cut first.
  std::snprintf(title, sizeof title, "%s-%i", name ? name : "", ++chartTitleCounter);
  plot->SetUserChartTitle(title);
  return true;
}

bool qemDropOpen(DtObjectEnum* nodes, bool) {
  if (!nodes) return false;
  // With two or more nodes the drop position is cleared before the first one opens; a single node
  // keeps it.
  if (nodes->GetTotal() > 1) qemDropPosClear();
  for (ULONG i = 1; i <= nodes->GetTotal(); ++i)
    if (DtObject* node = (*nodes)[i]) openNode(node);
  return true;
}

// With several nodes the combined plot is pushed first, because addToCombined appends to the top
// of the stack. It is committed after the last node has been added, and only then are the plots
// shown. The set shown is that of the first node, even when the others belong to different sets.
bool qemDropCombine(DtObjectEnum* nodes) {
  if (!nodes || nodes->GetTotal() == 0) return false;
  bool several = nodes->GetTotal() > 1;
  if (several && !qemPDStackAddCombined("User")) return false;
  for (ULONG i = 1; i <= nodes->GetTotal(); ++i) addToCombined((*nodes)[i]);
  ULONG firstSet = xclHandleOf((*nodes)[1]);
  // The combined plot is filed under the main data, so showing the set's plots opens it once.
  if (several) qemPDStackCommit(nullptr);
  qemShowExclusionPlots(firstSet);
  qemRemoveExclusionPlots(firstSet);
  return true;
}

bool qemDropNewWindows(DtObjectEnum* nodes, bool shift) {
  if (!nodes) return false;
  // Without shift, a drop of two or more nodes answers true and opens nothing.
  if (!shift && nodes->GetTotal() >= 2) return true;
  ChartSetManager* charts = qemLibraryState().chartSet;
  for (ULONG i = 1; i <= nodes->GetTotal(); ++i) {
    DtObject* node = (*nodes)[i];
    ObjectIdent* ident = identOf(node);
    if (!node) continue;
    // The root stands for all charts and opens the root plot of each. A plot node opens its own
    // data handle, while a chart node's handle is used as the chart's number to find its root
    // plot. Other kinds are passed over.
    if (node->NumAncestors() == 0 && charts) {
      for (MvChart* chart : charts->Charts()) qemOpenPlotDatum(chart->GetRootPlot()->GetPlotHandle());
    } else if (ident && ident->GetSetManType() == SMT_PLOT) {
      qemOpenPlotDatum(ident->GetDataHandle());
    } else if (ident && ident->GetSetManType() == SMT_CHART && charts) {
      if (MvChart* chart = charts->GetChart(static_cast<INT>(ident->GetDataHandle())))
        qemOpenPlotDatum(chart->GetRootPlot()->GetPlotHandle());
    }
  }
  return true;
}
