// The plot's descriptor as the windows and the object tree see it: titles, view settings, the
// windows it draws into and its sub-plots' tree entries.
#include <cstdio>

#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/dt_object_enum.h"
#include "qem/workspace/object_ident.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"

namespace {

// The thumbnail row of the view resource table names a plot's icon in the tree.
constexpr ULONG kThumbnailRow = 1;
// A multiplot array of sub-plots is the one class whose entry has children.
constexpr ULONG kMultiplotArrayClass = 1;

PlotDescriptor* descriptorOf(Datum* datum) {
  return datum && datum->GetDataType() == DT_PlotDescriptor ? dynamic_cast<PlotDescriptor*>(datum->GetData())
                                                             : nullptr;
}

// The view's answer to "ModifyPlotSettings": its number, 1 when it answers none.
ULONG modifySettings(MvPlot* plot, ViewVerbInfo* info) {
  DataType* answer = plot->DoVerb("ModifyPlotSettings", info);
  ULONG result = answer && answer->IsType(DT_Ulong) ? static_cast<Ulong*>(answer)->Get() : 1;
  if (answer) answer->Shake();
  return result;
}

}  // namespace

PlotDescriptor* MvPlot::GetMemberPlotDesc(ULONG handle) const { return descriptorOf(qemDSMGet(handle)); }

Datum* MvPlot::GetPlotDescDatum() const {
  if (datum_ && !descriptorOf(datum_)) {
    char text[96];
    std::snprintf(text, sizeof text, "pPlotDesc->GetViewID ():%u m_pPlotDesc->GetViewID ():%u", 0u,
                  static_cast<unsigned>(viewID_));
    err_PostMessage(text);
  }
  return datum_;
}

PlotDescriptor* MvPlot::PDGenCopy() const {
  PlotDescriptor* pd = GetPlotDescriptor();
  return pd ? new PlotDescriptor(*pd) : nullptr;
}

const char* MvPlot::GetXclName() const {
  PlotDescriptor* pd = GetPlotDescriptor();
  return pd ? qemXSMXclName(pd->GetExclude()) : nullptr;
}

bool MvPlot::IsExclusionPlot(ULONG handle) const {
  PlotDescriptor* pd = GetMemberPlotDesc(handle);
  ViewInfo* view = pd ? pd->GetViewInfo() : nullptr;
  return view && view->OriginalData();
}

ViewInfo* MvPlot::SetPDViewInfo() const {
  PlotDescriptor* pd = GetPlotDescriptor();
  return pd ? pd->GetViewInfo() : nullptr;
}

void MvPlot::SetWindowHandle(HWND pane) {
  pane_ = pane;
  for (MvPlot* sub : subPlots_) sub->SetWindowHandle(pane);
}

void MvPlot::SetHostWindowHandle(HWND host) {
  host_ = host;
  for (MvPlot* sub : subPlots_) sub->SetHostWindowHandle(host);
}

void MvPlot::InvalidateARect(const _IRC& r) {
  if (!pane_ || !IsWindow(pane_)) return;
  RECT rect{r.left, r.top, r.right, r.bottom};
  InvalidateRect(pane_, &rect, FALSE);
}

ULONG MvPlot::UpdateWindowTextFromPD() {
  MvName* title = GenPlotWindowTitle();
  const char* text = title && title->Text() ? title->Text() : "";
  if (host_ && IsWindow(host_)) SetWindowText(host_, text);
  if (pane_ && IsWindow(pane_)) SetWindowText(pane_, text);
  if (title) title->Release();
  return modifySettings(this, nullptr);
}

ULONG MvPlot::ForceTitle(MvName*) {
  UpdateWindowTextFromPD();
  ViewVerbInfo info;
  info.SetPlot(this);
  return modifySettings(this, &info);
}

DtObjectEnum* MvPlot::EnumerateSubPlotsInArray(DtObject* parent) {
  if (subPlots_.empty()) return nullptr;
  DtObjectEnum* list = new DtObjectEnum(static_cast<ULONG>(subPlots_.size()));
  if (!list) return nullptr;
  // Charts keep the mark that lets their plots be deleted from the tree for as long as they live.
  const bool inChart = qemFindChart(this) != nullptr;
  for (ULONG i = 0; i < subPlots_.size(); ++i) {
    MvPlot* sub = subPlots_[i];
    DtObject* entry = new DtObject(parent);
    if (!entry) continue;
    entry->SetObjectID(new ObjectIdent(false, SMT_PLOT, sub->GetPlotHandle()));
    MvName* title = sub->GenPlotWindowTitle();
    const char* text = title && title->Text() ? title->Text() : "";
    entry->SetName(text);
    entry->SetDisplayName(text);
    if (title) title->Release();
    entry->SetBitmapID(qemGetViewResourceName(sub->GetViewID(), kThumbnailRow));
    entry->SetInstance(qemHInstance());
    entry->SetCanDelete(inChart);
    entry->SetTerminal(sub->GetViewClass() != kMultiplotArrayClass);
    list->Set(i + 1, entry);
  }
  return list;
}
