// The flat functions over the open charts: the active chart, opening, activating, closing and
// deleting charts and plots, and sending verbs to every chart.
#include "grafon/windows/message_box.h"
#include "grafon/windows/window_descriptor.h"
#include "platform/user/message.h"
#include "platform/user/message_beep.h"
#include "platform/user/window.h"
#include "qem/charts/chart_set_manager.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/data_set_manager.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

constexpr char kMainData[] = "MainData";
constexpr unsigned kDeleteCaption = 10107;
constexpr unsigned kDeleteText = 10130;
constexpr unsigned kYesNoQuestion = 36;

// Can be null, so the functions below test it before they use the manager.
ChartSetManager* charts() { return qemLibraryState().chartSet; }

// Null for a null node, for a node of another data type, and for data that is not a PlotDescriptor
// after all.
PlotDescriptor* descriptorOf(Datum* node) {
  return node && node->GetDataType() == DT_PlotDescriptor ? dynamic_cast<PlotDescriptor*>(node->GetData()) : nullptr;
}

// The message is posted, not sent, so the call returns before the window handles it.
// closeChartsWhere can therefore finish walking the charts. A chart without a window is passed
// over.
void postClose(MvChart* chart) {
  if (chart && chart->GetWindowHandle()) PostMessage(chart->GetWindowHandle(), WM_CLOSE, 0, 0);
}

// A node counts as below itself, and a null node is below nothing.
bool below(Datum* node, Datum* ancestor) {
  for (; node; node = node->GetParent())
    if (node == ancestor) return true;
  return false;
}

// Whether a descriptor of the tree passes the test.
template <class Test>
bool anyDescriptor(Datum* tree, Test test) {
  if (!tree) return false;
  if (PlotDescriptor* plot = descriptorOf(tree))
    if (test(plot)) return true;
  // The walk goes down only through children that are descriptors themselves, so a descriptor
  // under some other kind of node is not reached. It stops at the first one that passes.
  for (ULONG k = 0; k < tree->NumChildren(); ++k)
    if (tree->Child(k)->GetDataType() == DT_PlotDescriptor && anyDescriptor(tree->Child(k), test)) return true;
  return false;
}

bool showsOriginalData(PlotDescriptor* plot) {
  ViewInfo* view = plot ? plot->GetViewInfo() : nullptr;
  return view && view->OriginalData();
}

// Posts WM_CLOSE to every chart whose descriptor tree passes the test.
template <class Test>
bool closeChartsWhere(Test test) {
  if (!charts()) return false;
  // The descriptor tree is generated for each chart just for the test and released right after it.
  // Charts without a root plot or a tree are left open.
  for (MvChart* chart : charts()->Charts()) {
    MvPlot* root = chart->GetRootPlot();
    Datum* tree = root ? root->GeneratePlotDescTree() : nullptr;
    if (!tree) continue;
    if (test(root, tree)) postClose(chart);
    tree->Release();
  }
  // True says only that there was a chart manager, not that any chart was asked to close.
  return true;
}

ViewVerbInfo* verbInfo(BroadcastPacket* packet) {
  ViewVerbInfo* info = new ViewVerbInfo;
  if (NoMemoryFor(info, "qemCSMBroadcast")) return nullptr;
  // This reference belongs to the caller, who releases it once the verb has been carried out.
  info->AddRef();
  info->SetFetchDCFlag(true);
  info->SetBroadcast(packet);
  return info;
}

}  // namespace

MvChart* qemGetActiveChart() { return qemLibraryState().activeChart; }

void qemSetActiveChart(MvChart* chart) {
  LibraryState& s = qemLibraryState();
  // Going from no chart to no chart does nothing. Setting the same chart again still refreshes the
  // menus.
  if (!s.activeChart && !chart) return;
  s.activeChart = chart;
  qemUpdateMenuStates();
}

void qemSetFocusToCurrentChart() {
  if (MvChart* chart = qemGetActiveChart()) chart->SetFocus();
}

bool qemActivateChart(MvChart* chart, HWND after) {
  if (!chart || !chart->GetWindowHandle()) return false;
  // The flags keep position, size and activation as they are, so only the stacking order changes:
  // the chart goes behind the window given as after, or where a special value such as HWND_TOP
  // puts it.
  SetWindowPos(chart->GetWindowHandle(), after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  return true;
}

// Takes the first chart with that descriptor handle, and answers false when no chart has it.
bool qemActivateChart(ULONG dataHandle, HWND after) {
  if (!charts()) return false;
  for (MvChart* chart : charts()->Charts())
    if (chart->GetDescriptorHandle() == dataHandle) return qemActivateChart(chart, after);
  return false;
}

bool qemActivateChart(MvPlot* plot, HWND after) { return qemActivateChart(qemFindChart(plot), after); }

MvChart* qemFindChart(MvPlot* plot) { return charts() && plot ? charts()->Find(plot) : nullptr; }

bool qemDoesChartExist(ULONG dataHandle) { return charts() && charts()->DoesChartExist(dataHandle); }

bool qemDisconnectChart(ULONG chartHandle) {
  return charts() && charts()->DisconnectChart(static_cast<INT>(chartHandle));
}

void qemSerializeCharts() {
  if (charts()) charts()->AssignSerialNumbers();
}

bool qemCloseAllCharts(ULONG mode) {
  if (!charts()) return false;
  charts()->CloseAllCharts(mode);
  return true;
}

void qemCloseThisChart(MvChart* chart) {
  if (chart) postClose(chart);
  else MessageBeep(0);
}

bool qemCloseChartsWithAlgResults(Datum* result) {
  return closeChartsWhere([result](MvPlot*, Datum* tree) {
    return anyDescriptor(tree, [result](PlotDescriptor* plot) {
      // Plots that show the original data or hold no data never count as showing a result. With a
      // null result, any other plot whose data is still registered is enough to close its chart.
      if (showsOriginalData(plot) || plot->isDataless()) return false;
      Datum* data = qemDSMGet(plot->GetDataHandle());
      return data && (!result || below(data, result));
    });
  });
}

bool qemCloseChartsWithDataHandle(ULONG dataHandle) {
  return closeChartsWhere([dataHandle](MvPlot* root, Datum* tree) {
    // A root plot that shows the original data keeps its whole chart open, whatever its sub-plots
    // draw.
    if (showsOriginalData(root->GetPlotDescriptor())) return false;
    Datum* node = qemDSMGet(dataHandle);
    return node && anyDescriptor(tree, [node](PlotDescriptor* plot) {
             // The handle matches the node itself and everything beneath it, so closing for a
             // parent also closes the charts of its descendants.
             return below(qemDSMGet(plot->GetDataHandle()), node);
           });
  });
}

bool qemCloseChartsWithXclSet(ULONG xclHandle) {
  return closeChartsWhere([xclHandle](MvPlot*, Datum* tree) {
    return anyDescriptor(tree, [xclHandle](PlotDescriptor* plot) {
      return !plot->isDataless() && plot->GetExclude() == xclHandle;
    });
  });
}

bool qemCloseChartsWithXclSet(Exclude* set) { return set && qemCloseChartsWithXclSet(set->GetHandle()); }

DtObjectEnum* qemEnumerateCharts(DtObject* parent, ULONG mode) {
  return charts() ? charts()->EnumerateCharts(parent, mode) : nullptr;
}

// The name goes to the data node the plot draws, not to the plot node passed in.
bool qemSetChartName(Datum* plotNode, const char* name) {
  PlotDescriptor* plot = descriptorOf(plotNode);
  if (!plot || !plot->ValidateContents()) return false;
  Datum* data = qemDSMGet(plot->GetDataHandle());
  if (!data) return false;
  data->SetName(name);
  return true;
}

bool qemCSMEnlargePlot(DtObject* node, HWND after) {
  ObjectIdent* ident = node ? node->GetObjectID() : nullptr;
  if (!ident || ident->GetSetManType() != SMT_PLOT || !charts()) return false;
  // The tree node gives only identities: its chart ancestor carries the chart's number, and the
  // node's own handle is then looked for among that chart's plots.
  DtObject* chartNode = node->GetAncestor(SMT_CHART);
  ObjectIdent* chartIdent = chartNode ? chartNode->GetObjectID() : nullptr;
  MvChart* chart = chartIdent ? charts()->GetChart(static_cast<INT>(chartIdent->GetDataHandle())) : nullptr;
  if (!chart || !chart->GetRootPlot()) return false;
  MvPlot* plot = nullptr;
  std::vector<MvPlot*> open{chart->GetRootPlot()};
  // A stack replaces recursion here. Every plot taken off it puts its sub-plots on, and only a
  // single plot with the wanted handle ends the search, so a container with the same handle is
  // passed by.
  while (!open.empty() && !plot) {
    MvPlot* p = open.back();
    open.pop_back();
    if (p->GetKind() == kPlotSingle && p->GetPlotHandle() == ident->GetDataHandle()) plot = p;
    for (ULONG k = 0; k < p->NumSubPlots(); ++k) open.push_back(p->GetSubPlot(k));
  }
  if (!plot) return false;
  chart->EnlargePlot(plot);
  return qemActivateChart(chart, after);
}

void qemEndChartEdit() {
  // Without an active chart, or without memory for the verb's info, the edit is left as it stands.
  MvChart* chart = qemGetActiveChart();
  ViewVerbInfo* info = chart ? verbInfo(nullptr) : nullptr;
  if (!info) return;
  if (DataType* answer = chart->DoVerb("EndEdit", info)) answer->Shake();
  info->Release();
}

// All charts get the same info object, and the manager's answer for the verb is returned. The
// packet may be null, as it is for the two preference verbs below.
bool qemCSMBroadcast(const char* verb, BroadcastPacket* packet) {
  if (!charts()) return false;
  ViewVerbInfo* info = verbInfo(packet);
  if (!info) return false;
  bool all = charts()->DoVerb(verb, info);
  info->Release();
  return all;
}

bool qemUpdateActivePlots() { return qemCSMBroadcast("ReloadPrefs", nullptr); }

bool qemUpdateColorSequence() { return qemCSMBroadcast("ReloadColorSequence", nullptr); }

bool qemDeletePlotObject(MvChart* chart, MvPlot* plot) {
  if (!chart || !plot) return false;
  // A chart cannot stay without its root plot, so deleting the root closes the chart. The active
  // chart is cleared first, because the posted close is handled only later.
  if (plot == chart->GetRootPlot()) {
    LibraryState& s = qemLibraryState();
    if (s.activeChart == chart) qemSetActiveChart(nullptr);
    postClose(chart);
  } else {
    chart->RemoveSubPlot(plot);
  }
  return true;
}

namespace {

// Searches depth first and takes a plot of any kind, so a container of sub-plots can be found and
// deleted too.
MvPlot* findPlot(MvPlot* root, ULONG handle) {
  if (!root) return nullptr;
  if (root->GetPlotHandle() == handle) return root;
  for (ULONG k = 0; k < root->NumSubPlots(); ++k)
    if (MvPlot* found = findPlot(root->GetSubPlot(k), handle)) return found;
  return nullptr;
}

MvChart* chartOfNode(DtObject* node) {
  DtObject* chartNode = node->GetAncestor(SMT_CHART);
  ObjectIdent* ident = chartNode ? chartNode->GetObjectID() : nullptr;
  return ident && charts() ? charts()->GetChart(static_cast<INT>(ident->GetDataHandle())) : nullptr;
}

}  // namespace

bool qemDeletePlotObjects(DtObjectEnum* nodes) {
  if (!nodes) return false;
  // The question is asked once for the whole selection, and a silent delete skips it. Any answer
  // but yes leaves everything in place.
  if (!qemSilentDelete() && MvhlMessageBox(qemLangStr(kDeleteCaption), qemLangStr(kDeleteText), kYesNoQuestion) != IDYES)
    return false;
  bool deleted = false;
  for (ULONG i = 1; i <= nodes->GetTotal(); ++i) {
    DtObject* node = (*nodes)[i];
    ObjectIdent* ident = node ? node->GetObjectID() : nullptr;
    if (!node) continue;
    // A node without ancestors is the root of the tree and stands for all charts, so the remaining
    // nodes need no look.
    if (node->NumAncestors() == 0) {
      qemCloseAllCharts(kCloseAllCharts);
      return true;
    }
    if (!ident) continue;
    if (ident->GetSetManType() == SMT_PLOT) {
      MvChart* chart = chartOfNode(node);
      MvPlot* plot = chart ? findPlot(chart->GetRootPlot(), ident->GetDataHandle()) : nullptr;
      // The call stands before the "|| deleted" so that it still runs after an earlier deletion;
      // the other way round, only the first plot would go.
      if (plot) deleted = qemDeletePlotObject(chart, plot) || deleted;
    } else if (ident->GetSetManType() == SMT_CHART && charts()) {
      MvChart* chart = charts()->GetChart(static_cast<INT>(ident->GetDataHandle()));
      // Deleting the root plot is the way to close the whole chart, and it also clears the active
      // chart when that is the one.
      if (chart) deleted = qemDeletePlotObject(chart, chart->GetRootPlot()) || deleted;
    }
  }
  return deleted;
}

namespace {

constexpr ULONG kMaximised = 16777216;  // WS_MAXIMIZE

// A registered "WindowDesc" node describing an MDI child of the host; null without a host.
Datum* windowNode() {
  MvApplication* app = qemApp();
  DataSetManager* registry = qemLibraryState().dataSets;
  if (!app || !registry) return nullptr;
  WindowDescriptor* window = new WindowDescriptor;
  if (NoMemoryFor(window, "qemShowPlots")) return nullptr;
  window->Init(app->GetApp(), kMvWndMDIChild);
  window->style = kMaximised;
  // The maximise bit is set in either case, and styleMode decides whether it is added: only when
  // the host's sub-window is zoomed at the moment.
  window->styleMode = app->IsSubWindowZoomed() ? kStyleAdd : kStyleKeep;
  Datum* node = new Datum(window, "WindowDesc");
  if (NoMemoryFor(node, "qemShowPlots")) return nullptr;
  // This reference covers the node during registration. If Add fails, releasing it lets the node
  // go; after success the registry's hold keeps the returned pointer alive.
  node->AddRef();
  window->SetDataSource(node);
  if (registry->Add(node) == kNoHandle) {
    node->Release();
    return nullptr;
  }
  node->Release();
  return node;
}

// The window node is needed only while the chart is made.
template <class Make>
INT openWith(Make make) {
  if (!charts()) return -1;
  Datum* window = windowNode();
  if (!window) return -1;
  INT handle = make(window->GetHandle());
  // The node is removed whether or not the chart was made, so a failed open leaves no window node
  // in the registry.
  qemDSMRemove(window, false);
  return handle;
}

}  // namespace

INT qemOpenPlotDatum(ULONG dataHandle) {
  return openWith([dataHandle](ULONG window) { return charts()->CreateChart(window, dataHandle); });
}

// Opens the plot's own descriptor node a second time, so the plot must have one; otherwise the
// answer is -1, as for a failed open.
INT qemOpenPlotInNewChart(MvPlot* plot) {
  if (!plot || !descriptorOf(plot->GetPlotDatum())) return -1;
  Datum* node = plot->GetPlotDatum();
  return qemOpenPlotDatum(node->GetHandle());
}

ULONG qemShowPlots(ULONG xclHandle, ULONG dataHandle) {
  // The exclusion set only has to exist; which plots open depends on dataHandle alone.
  if (xclHandle == kNoHandle || !qemXSMGet(xclHandle)) return 0;
  Datum* node = qemDSMGet(dataHandle);
  if (!node) return 0;
  if (descriptorOf(node)) return qemOpenPlotDatum(dataHandle) >= 0 ? 1 : 0;
  // A node that is no descriptor opens a chart for each descriptor directly beneath it. The first
  // failure ends the loop with 0 and leaves the charts opened so far; a node without such children
  // answers 1.
  for (ULONG k = 0; k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (child->GetDataType() == DT_PlotDescriptor && qemOpenPlotDatum(child->GetHandle()) < 0) return 0;
  }
  return 1;
}

bool qemShowExclusionPlots(ULONG xclHandle) {
  DataSetManager* registry = qemLibraryState().dataSets;
  Datum* main = registry ? registry->Find(kMainData) : nullptr;
  return main && qemShowPlots(xclHandle, main->GetHandle()) == 1;
}

bool qemRemoveExclusionPlots(ULONG) {
  DataSetManager* registry = qemLibraryState().dataSets;
  Datum* main = registry ? registry->Find(kMainData) : nullptr;
  if (!main) return false;
  // Counting down keeps the remaining indexes right while children are removed: going up, removing
  // child 0 would move child 1 into its place and the loop would miss it. The test before the
  // decrement ends the unsigned count at 0.
  for (ULONG k = main->NumChildren(); k-- > 0;) {
    Datum* child = main->Child(k);
    if (child->GetDataType() != DT_PlotDescriptor) continue;
    main->Remove(child);
    registry->Remove(child, false);
  }
  return true;
}

PlotDescriptor* qemGetPDescFromHDtm(ULONG dataHandle) {
  return dataHandle == kNoHandle ? nullptr : descriptorOf(qemDSMGet(dataHandle));
}

DataType* qemGetPlotData(PlotDescriptor* plot) {
  if (!plot) return nullptr;
  // A descriptor that fails its own check gives no data. An error left pending by then is reported
  // here, so the caller sees just the null.
  if (!plot->ValidateContents()) {
    if (void* pending = err_IsError()) qemErrReport(pending, false);
    return nullptr;
  }
  Datum* data = qemDSMGet(plot->GetDataHandle());
  return data ? data->Get(nullptr) : nullptr;
}

DataType* qemGetPlotData(ULONG dataHandle) { return qemGetPlotData(qemGetPDescFromHDtm(dataHandle)); }

RefLineTable* qemGetRefLines(ULONG dataHandle) {
  PlotDescriptor* plot = qemGetPDescFromHDtm(dataHandle);
  return plot ? plot->GetRefLines() : nullptr;
}

Vector* qemGetSampleMap(ULONG dataHandle) {
  PlotDescriptor* plot = qemGetPDescFromHDtm(dataHandle);
  return plot ? plot->GetSampleMap() : nullptr;
}

bool qemPlotHoldsSinglePlot(MvPlot* plot) { return plot && plot->HoldsSinglePlot(); }

// A single plot shows, and some installed file kind writes chart objects.
bool qemCanSaveObjects() {
  MvChart* chart = qemGetActiveChart();
  MvPlot* showing = chart ? chart->GetShowingPlot() : nullptr;
  if (!showing || showing->GetKind() != kPlotSingle) return false;
  MvName* filters = qemFSMGenAllFileFilters(false, false, true);
  if (!filters) return false;
  filters->AddRef();
  // The answer is worked out before the release, because the text belongs to the name and may go
  // with it.
  const bool some = filters->Text() && *filters->Text();
  filters->Release();
  return some;
}

namespace {

// Walks down to the single plots, in the order of the sub-plots, and adds one title for each. A
// plot that generates no title is left out.
void addSingleTitles(MvPlot* plot, MvNames* names) {
  if (plot->GetKind() == kPlotSingle) {
    if (MvName* title = plot->GenPlotWindowTitle()) {
      names->Add(title->Text());
      title->Release();
    }
    return;
  }
  for (ULONG k = 0; k < plot->NumSubPlots(); ++k) addSingleTitles(plot->GetSubPlot(k), names);
}

}  // namespace

MvNames* qemGenSaveableObjectsList() {
  MvNames* names = new MvNames(0u, 0u);
  if (NoMemoryFor(names, "qemGenSaveableObjectsList")) return nullptr;
  MvChart* chart = qemGetActiveChart();
  // Without an active chart or a showing plot the list comes back empty; null means only that
  // there was no memory for it.
  if (chart && chart->GetShowingPlot()) addSingleTitles(chart->GetShowingPlot(), names);
  return names;
}
