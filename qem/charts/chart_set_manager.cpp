#include "qem/charts/chart_set_manager.h"

#include <algorithm>

#include "grafon/windows/window_descriptor.h"
#include "platform/user/message.h"
#include "platform/user/window.h"
#include "qem/charts/mv_chart.h"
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

// A group with one sub-plot per plot child, or a single plot.
MvPlot* buildPlot(Datum* node) {
  ULONG plots = 0;
  for (ULONG k = 0; k < node->NumChildren(); ++k)
    if (node->Child(k)->GetDataType() == DT_PlotDescriptor) ++plots;
  if (plots == 0) return new MvPlot(kPlotSingle, node);
  MvPlot* group = new MvPlot(kPlotGroup, node);
  if (!group) return nullptr;
  for (ULONG k = 0; k < node->NumChildren(); ++k) {
    if (node->Child(k)->GetDataType() != DT_PlotDescriptor) continue;
    MvPlot* sub = buildPlot(node->Child(k));
    if (!sub) {
      delete group;
      return nullptr;
    }
    group->AddSubPlot(sub);
  }
  return group;
}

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
  bool multiplot = root && root->GetKind() == kPlotGroup && view && view->ClassGet() == kMultiplotClass;
  entry->SetTerminal(!multiplot);
  return entry;
}

}  // namespace

ChartSetManager::ChartSetManager(UINT size, UINT growth) : SetManager(size, growth) {}

ChartSetManager::~ChartSetManager() { CloseAllCharts(kCloseAllCharts); }

INT ChartSetManager::CreateChart(ULONG windowHandle, ULONG plotHandle) {
  Datum* node = qemDSMGet(plotHandle);
  if (!node || node->GetDataType() != DT_PlotDescriptor) return -1;
  MvPlot* plot = buildPlot(node);
  if (!plot) return -1;
  return CreateChart(windowHandle, plot);
}

INT ChartSetManager::CreateChart(ULONG windowHandle, MvPlot* plot) {
  if (!plot) return -1;
  Datum* window = qemDSMGet(windowHandle);
  WindowDescriptor* descriptor = window ? dynamic_cast<WindowDescriptor*>(window->GetData()) : nullptr;
  MvChart* chart = new MvChart(descriptor, plot);
  if (!chart) {
    delete plot;
    return -1;
  }
  chart->AddRef();
  INT handle = chart->GetWindowHandle() ? Add(chart) : -1;
  if (handle >= 0) {
    chart->SetHandle(handle);
    chain_.push_back(handle);
  }
  chart->Release();
  return handle;
}

void ChartSetManager::unlink(INT handle) { chain_.erase(std::remove(chain_.begin(), chain_.end(), handle), chain_.end()); }

void ChartSetManager::RemoveChart(INT handle) {
  unlink(handle);
  Remove(handle);
}

bool ChartSetManager::DisconnectChart(INT handle) {
  if (!GetChart(handle)) return false;
  unlink(handle);
  return InvalidateElem(handle);
}

void ChartSetManager::CloseAllCharts(ULONG mode) {
  if (mode == kCloseAllCharts || mode == kCloseAllMarked)
    for (INT h = 0; h < static_cast<INT>(Size()); ++h)
      if (MvChart* chart = GetChart(h)) PostMessage(chart->GetWindowHandle(), WM_CLOSE, 0, 0);
  SysReleaseControl();
}

bool ChartSetManager::DoVerb(const char* verb, ViewVerbInfo* info) {
  bool all = true;
  for (INT h = 0; h < static_cast<INT>(Size()); ++h) {
    MvChart* chart = GetChart(h);
    if (!chart) continue;
    DataType* answer = chart->DoVerb(verb, info);
    if (answer) answer->Shake();
    else all = false;
  }
  return all;
}

DtObjectEnum* ChartSetManager::EnumerateCharts(DtObject* parent, ULONG) {
  std::vector<MvChart*> charts = Charts();
  if (charts.empty()) return nullptr;
  DtObjectEnum* list = new DtObjectEnum(static_cast<ULONG>(charts.size()));
  if (!list) return nullptr;
  for (MvChart* chart : charts)
    if (DtObject* entry = chartEntry(parent, chart)) list->Add(entry);
  return list;
}

MvChart* ChartSetManager::Find(MvPlot* plot) {
  for (MvChart* chart : Charts())
    if (chart->GetRootPlot() && chart->GetRootPlot()->Contains(plot)) return chart;
  return nullptr;
}

MvChart* ChartSetManager::FindChart(HWND window) {
  for (MvChart* chart : Charts())
    if (window && chart->GetWindowHandle() == window) return chart;
  return nullptr;
}

bool ChartSetManager::DoesChartExist(ULONG plotHandle) {
  for (MvChart* chart : Charts())
    if (chart->GetRootPlot() && chart->GetRootPlot()->GetPlotHandle() == plotHandle) return true;
  return false;
}

MvChart* ChartSetManager::GetChart(INT handle) const { return static_cast<MvChart*>(Get(handle)); }

std::vector<MvChart*> ChartSetManager::Charts() const {
  std::vector<MvChart*> out;
  for (auto it = chain_.rbegin(); it != chain_.rend(); ++it)
    if (MvChart* chart = GetChart(*it)) out.push_back(chart);
  return out;
}
