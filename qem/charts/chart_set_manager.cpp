/*
 * Holds the charts in slots addressed by handle and threads a second order through them: each
 * chart stores the handles of its older and newer neighbour, and newest_ is where the chain
 * starts. Both CreateChart forms end in add, which stores, links and numbers the chart; a closing
 * chart leaves through DisconnectChart, which undoes this. Charts that are congruent form a group
 * and share one run of serial numbers, worked out again when a member comes or goes that way. The
 * LIFO methods share cursor_, so nested walks must save it.
 */
#include "qem/charts/chart_set_manager.h"

#include <algorithm>

#include "grafon/windows/window_descriptor.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_chart_pane.h"
#include "grafon/windows/mv_window.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_ident.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/system/sys_layer.h"

namespace {

constexpr ULONG kMultiplotClass = 1;
constexpr ULONG kThumbnailRow = 1;

DtObject* chartEntry(DtObject* parent, MvChart* chart) {
  DtObject* entry = new DtObject(parent);
  if (!entry) return nullptr;
  entry->SetObjectID(new ObjectIdent(false, SMT_CHART, static_cast<ULONG>(chart->GetHandle())));
  MvPlot* root = chart->GetRootPlot();
  MvName* title = root ? root->GenPlotWindowTitle() : nullptr;
  entry->SetName(title ? title->Text() : "");
  entry->SetDisplayName(title ? title->Text() : "");
  if (title) title->Release();
  PlotDescriptor* pd = root ? root->GetPlotDescriptor() : nullptr;
  if (pd) entry->SetBitmapID(qemGetViewResourceName(pd->GetViewID(), kThumbnailRow));
  entry->SetInstance(qemHInstance());
  entry->SetCanDelete(true);
  ViewInfo* view = pd ? pd->GetViewInfo() : nullptr;
  // Only a plot group whose view has the multiplot class can be opened further in the tree; a
  // chart without a root plot or view becomes a leaf.
  bool multiplot = root && root->GetKind() == kPlotGroup && view && view->ClassGet() == kMultiplotClass;
  entry->SetTerminal(!multiplot);
  return entry;
}

}  // namespace

ChartSetManager::ChartSetManager(UINT size, UINT growth) : SetManager(size, growth) {}

// The windows are closed while the set is still whole, because a closing chart calls back into
// DisconnectChart.
ChartSetManager::~ChartSetManager() { CloseAllCharts(kCloseAllCharts); }

MvChart* ChartSetManager::chartOf(Element* e) { return static_cast<MvChart*>(e); }

MvChart* ChartSetManager::GetChart(INT handle) const { return chartOf(SetManager::Get(handle)); }

INT ChartSetManager::CreateChart(ULONG windowHandle, ULONG plotHandle) {
  MvChart* chart = new MvChart(windowHandle, plotHandle);
  return add(chart);
}

// The chart is checked as the other form checks it: a chart without a pane is never kept.
INT ChartSetManager::CreateChart(ULONG windowHandle, MvPlot* plot) {
  MvChart* chart = new MvChart(windowHandle, plot);
  return add(chart);
}

// The reference taken here spans the whole method. When there is no pane or no slot, giving it
// back lets the chart go and the caller gets a negative handle; otherwise the set's own hold on
// the chart remains.
INT ChartSetManager::add(MvChart* chart) {
  chart->AddRef();
  if (!chart->GetPane()) {
    chart->Release();
    return -1;
  }
  INT handle = Add(chart);
  if (handle >= 0) {
    // The handle must be in place before link, which writes it into the chain.
    chart->SetHandle(handle);
    link(chart);
    std::vector<MvChart*> group;
    for (MvChart* other : inSetOrder())
      if (other != chart && other->isCongruent(chart)) group.push_back(other);
    // The new chart goes last whatever its handle, so it joins two numbered charts as number 3 and
    // they stay 1 and 2.
    group.push_back(chart);
    number(group);
  }
  chart->Release();
  return handle;
}

// With 4 as the newest, adding 7 sets 7's previous to 4 and 4's next to 7, then makes 7 the
// newest. The first chart gets -1 as its previous.
void ChartSetManager::link(MvChart* chart) {
  chart->previous = newest_;
  if (MvChart* head = GetChart(newest_)) head->next = chart->GetHandle();
  newest_ = chart->GetHandle();
}

// Taking 4 out of the chain 7, 4, 2 joins 7 and 2 to each other. Removing the newest chart makes
// its older neighbour the newest, or -1 when there is none.
void ChartSetManager::unlink(MvChart* chart) {
  INT h = chart->GetHandle();
  MvChart* older = GetChart(chart->previous);
  MvChart* newer = GetChart(chart->next);
  if (older) older->next = chart->next;
  if (newer) newer->previous = chart->previous;
  if (cursor_ == h) cursor_ = chart->previous;
  if (newest_ == h) newest_ = chart->previous;
  chart->previous = chart->next = -1;
}

std::vector<MvChart*> ChartSetManager::inSetOrder() const {
  std::vector<MvChart*> out;
  for (INT h = 0; h < static_cast<INT>(Size()); ++h)
    if (MvChart* chart = GetChart(h)) out.push_back(chart);
  return out;
}

// A group of one gets number 0 and a cleared flag; a group of three gets 1, 2 and 3 with the flag
// set.
void ChartSetManager::number(const std::vector<MvChart*>& charts) {
  bool serial = charts.size() >= 2;
  ULONG n = 0;
  for (MvChart* chart : charts) {
    chart->SerializeName(serial ? ++n : 0);
    if (MvChartPane* pane = chart->GetPane()) pane->SetSerialFlag(serial ? 1 : 0);
  }
}

// The serial flags double as marks for groups already done, so they are all cleared first. The
// chart that starts a group is numbered last: congruent charts with handles 0, 2 and 5 get 3, 1
// and 2, and the flag then makes the loop pass over 2 and 5.
void ChartSetManager::AssignSerialNumbers() {
  std::vector<MvChart*> charts = inSetOrder();
  for (MvChart* chart : charts)
    if (chart->GetPane()) chart->GetPane()->SetSerialFlag(0);
  for (MvChart* chart : charts) {
    if (!chart->GetPane() || chart->GetPane()->GetSerialFlag()) continue;
    std::vector<MvChart*> group;
    for (MvChart* other : charts)
      if (other != chart && other->isCongruent(chart)) group.push_back(other);
    group.push_back(chart);
    number(group);
  }
}

void ChartSetManager::RemoveChart(INT handle) {
  MvChart* chart = GetChart(handle);
  if (!chart) return;
  // The chain is mended first, since unlink still needs the chart and its neighbour handles.
  unlink(chart);
  Remove(handle);
}

bool ChartSetManager::DisconnectChart(INT handle) {
  MvChart* chart = GetChart(handle);
  if (!chart) return false;
  std::vector<MvChart*> group;
  for (MvChart* other : inSetOrder())
    if (other != chart && other->isCongruent(chart)) group.push_back(other);
  // The group leaves out the closing chart, so a single remaining partner goes back to number 0.
  // On true the caller takes over the set's reference, which MvChart::WindowClosing releases.
  if (!group.empty()) number(group);
  unlink(chart);
  return InvalidateElem(handle);
}

void ChartSetManager::CloseAllCharts(ULONG mode) {
  if (mode == kCloseAllCharts || mode == kCloseAllMarked)
    for (MvChart* chart : inSetOrder()) {
      bool marked = chart->GetPane() && chart->GetPane()->GetMark();
      // Posting only queues the message, so no window closes while the loop is still running over
      // the charts.
      if (mode == kCloseAllCharts || marked) PostMessage(chart->GetWindowHandle(), WM_CLOSE, 0, 0);
    }
  SysReleaseControl();
}

bool ChartSetManager::DoVerb(const char* verb, ViewVerbInfo* info) {
  bool all = true;
  for (MvChart* chart : inSetOrder()) {
    DataType* answer = chart->DoVerb(verb, info);
    if (answer) answer->Shake();
    else all = false;
  }
  return all;
}

// LIFO_End pops without a test, so it belongs only to a walk begun with save true.
MvChart* ChartSetManager::LIFO_Begin(bool save) {
  if (save) Push(cursor_);
  cursor_ = newest_;
  return GetChart(cursor_);
}

MvChart* ChartSetManager::LIFO_Next() {
  MvChart* at = GetChart(cursor_);
  if (!at) return nullptr;
  cursor_ = at->previous;
  return GetChart(cursor_);
}

void ChartSetManager::LIFO_End() { cursor_ = Pop(); }

DtObjectEnum* ChartSetManager::EnumerateCharts(DtObject* parent, ULONG) {
  if (GetCount() == 0 || newest_ < 0) return nullptr;
  DtObjectEnum* list = new DtObjectEnum(GetCount());
  for (MvChart* chart = LIFO_Begin(true); chart; chart = LIFO_Next())
    if (DtObject* entry = chartEntry(parent, chart)) list->Add(entry);
  LIFO_End();
  return list;
}

// A chart without a frame window reports handle 0, so a null window is kept from matching it.
MvChart* ChartSetManager::Find(HWND window) {
  for (MvChart* chart : inSetOrder())
    if (window && chart->GetWindowHandle() == window) return chart;
  return nullptr;
}

MvChart* ChartSetManager::FindChart(HWND window) {
  for (MvChart* chart : inSetOrder())
    if (window && chart->GetPaneWindow() && chart->GetPaneWindow()->GetWindowHandle() == window) return chart;
  return nullptr;
}

MvChart* ChartSetManager::Find(MvPlot* plot) {
  for (MvChart* chart : inSetOrder())
    if (plot && chart->GetRootPlot() && chart->GetRootPlot()->Contains(plot)) return chart;
  return nullptr;
}

bool ChartSetManager::DoesChartExist(ULONG plotHandle) {
  for (MvChart* chart : inSetOrder())
    if (chart->GetDescriptorHandle() == plotHandle) return true;
  return false;
}

// Follows the chain without cursor_, so a LIFO walk in progress is not disturbed.
std::vector<MvChart*> ChartSetManager::Charts() const {
  std::vector<MvChart*> out;
  for (MvChart* chart = GetChart(newest_); chart; chart = GetChart(chart->previous)) out.push_back(chart);
  return out;
}
