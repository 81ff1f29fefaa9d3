// The plot's view server: which one it holds, switching it, and what it passes on to it.
#include <cstring>

#include "grafon/windows/mv_event.h"
#include "platform/user/window.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/frame/dnd_set_manager.h"
#include "qem/frame/drag_drop_functions.h"
#include "qem/frame/drop_zone.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/view_factory.h"
#include "qem/views/view_server.h"
#include "qem/views/view_server_ms.h"
#include "qem/views/view_server_shared.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/data_type.h"

namespace {

// The first server found gets the verb. Nothing is intercepted here as it is in DoVerb, so
// ReplaceView and UpdateView reach the server directly.
DataType* send(MvPlot* plot, const char* verb, ViewVerbInfo* info) {
  if (ViewServer* s = plot->GetViewObjectPtrForThisPlot()) return s->DoVerb(verb, info);
  if (ViewServerMS* s = plot->GetViewObjectPtrMSForThisPlot()) return s->DoVerb(verb, info);
  return nullptr;
}

void drop(DataType* answer) {
  if (answer) answer->Shake();
}

}  // namespace

// Both pointers are cleared after the delete, so calling this twice, or before a server exists,
// does no harm and later calls take their path for no server.
void MvPlot::VObjDestroy() {
  delete server_;
  delete serverMS_;
  server_ = nullptr;
  serverMS_ = nullptr;
}

// The old server is deleted before the factory runs, so when the factory makes none the plot is
// left without a server. The id and class are stored even then, so GetViewID() tells what was
// asked for, not what exists.
bool MvPlot::SetNewViewObject(ULONG viewID, ULONG viewClass) {
  VObjDestroy();
  NewViewServer made = qemVSMNewView(viewID, this);
  server_ = made.server;
  serverMS_ = made.serverMS;
  viewID_ = viewID;
  viewClass_ = viewClass;
  VObjSetMvPlot(this);
  return made.Made();
}

bool MvPlot::ReplaceView(ULONG handle, ULONG viewID) {
  Datum* datum = qemDSMGet(handle);
  PlotDescriptor* pd = datum && datum->GetDataType() == DT_PlotDescriptor
                           ? dynamic_cast<PlotDescriptor*>(datum->GetData())
                           : nullptr;
  // A handle without a descriptor gives class 0. The id goes into the descriptor even when no
  // server was made, so a later Build over that descriptor asks the factory for the new kind.
  bool made = SetNewViewObject(viewID, pd ? pd->GetViewClass() : 0);
  if (pd) pd->SetViewID(viewID);
  ViewVerbInfo info;
  info.SetPlot(this);
  drop(send(this, "SetPlotData", &info));
  return made;
}

ULONG MvPlot::UpdateView(ULONG) {
  ViewVerbInfo info;
  info.SetPlot(this);
  drop(send(this, "SetPlotData", &info));
  if (MvChart* chart = qemGetActiveChart()) {
    ViewVerbInfo init;
    init.SetFetchDCFlag(true);
    init.SetWindow(chart->GetPaneWindow());
    drop(chart->DoVerb("InitPlot", &init));
  }
  // View 1 is repainted through its window: UpdateWindow paints the invalidated rectangle now
  // instead of waiting for the message loop. Views other than 1 and 6 are given their present
  // rectangle again with the invalidate flag; 6, the data table, gets neither.
  if (viewID_ == 1) {
    if (pane_ && IsWindow(pane_)) {
      InvalidatePlotRect();
      UpdateWindow(pane_);
    }
  } else if (viewID_ != 6) {
    SetSize(rect_, 1);
    qemAppUpdateData();
  }
  return 1;
}

// "Destroy" deletes the server from inside, so the plot forgets it rather than keep a dangling
// pointer.
DataType* MvPlot::DoVerb(const char* verb, ViewVerbInfo* info) {
  // Without a server even the verbs handled below give null, so "SetFocus" on such a plot has no
  // effect.
  if (!verb || (!server_ && !serverMS_)) return nullptr;
  if (std::strcmp(verb, "GetShowingPlot") == 0) return vs::PlotAnswer(GetShowingPlot());
  // Null from here on means there is no answer, not a failure: Build, for one, takes only
  // DT_NotProcessed as a refusal.
  if (std::strcmp(verb, "SetPlot") == 0) {
    VObjSetMvPlot(this);
    return nullptr;
  }
  if (std::strcmp(verb, "SetFocus") == 0) {
    SetSubFocus(this);
    return nullptr;
  }
  if (std::strcmp(verb, "EnableSubFocus") == 0) {
    EnableSubFocus();
    return nullptr;
  }
  if (std::strcmp(verb, "Destroy") == 0) {
    VObjDestroy();
    return nullptr;
  }
  return send(this, verb, info);
}

// With a ViewServerMS the plot names itself; a ViewServer is asked, and its answer can be another
// plot or null.
MvPlot* MvPlot::GetShowingPlot() {
  if (serverMS_) return this;
  return server_ ? server_->GetShowingPlot() : nullptr;
}

int MvPlot::SetSubFocus(MvPlot* plot) {
  if (server_) return server_->SetSubFocus(plot);
  return serverMS_ ? serverMS_->SetSubFocus(plot) : 0;
}

void MvPlot::EnableSubFocus() {
  if (server_) server_->EnableSubFocus();
  if (serverMS_) serverMS_->EnableSubFocus();
}

// One server gets the size, server_ before serverMS_, and its answer is returned, so 0 can mean no
// server or the server's own 0. The event methods below keep the same order.
int MvPlot::SetSize(const _IRC& r, int invalidate) {
  if (server_) return server_->SetSize(r.left, r.top, r.right, r.bottom, invalidate);
  return serverMS_ ? serverMS_->SetSize(r.left, r.top, r.right, r.bottom, invalidate) : 0;
}

int MvPlot::PointerEvt(MvPointerEvent& event) {
  if (server_) return server_->PointerEvt(event);
  return serverMS_ ? serverMS_->PointerEvt(event) : 0;
}

int MvPlot::TextEvt(MvTextEvent& event) {
  if (server_) return server_->TextEvt(event);
  return serverMS_ ? serverMS_->TextEvt(event) : 0;
}

int MvPlot::ScrollEvt(MvScrollEvent& event) {
  if (server_) return server_->ScrollEvt(event);
  return serverMS_ ? serverMS_->ScrollEvt(event) : 0;
}

RibbonGadgetInfoBuf* MvPlot::VObjEnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  if (server_) return server_->EnumRibbonGadgets(buffer);
  // Without a server the caller gets its own buffer back unchanged, so UpdateRibbon still has one
  // to hand to the host.
  return serverMS_ ? serverMS_->EnumRibbonGadgets(buffer) : buffer;
}

Buffer<MenuItemInfo*>* MvPlot::VObjEnumMenuItems() {
  if (server_) return server_->EnumMenuItems();
  return serverMS_ ? serverMS_->EnumMenuItems() : nullptr;
}

MvNames* MvPlot::VObjGetPlotInfo() {
  if (server_) return server_->GetPlotInfo();
  return serverMS_ ? serverMS_->GetPlotInfo() : nullptr;
}

void MvPlot::VObjSetMvPlot(MvPlot* plot) {
  if (server_) server_->SetMvPlot(plot);
  if (serverMS_) serverMS_->SetMvPlot(plot);
}

HINSTANCE MvPlot::GetViewServerModuleHInstance() const { return qemHInstance(); }

const char* MvPlot::GetViewServerModuleIconID() {
  if (server_) return server_->GetModuleIconID();
  return serverMS_ ? serverMS_->GetModuleIconID() : nullptr;
}

const char* MvPlot::GetViewServerModuleSmallIconID() {
  if (server_) return server_->GetModuleSmallIconID();
  return serverMS_ ? serverMS_->GetModuleSmallIconID() : nullptr;
}

namespace {

// Icon sizes of the frame window's two icons.
constexpr WPARAM kSmallIcon = 0, kLargeIcon = 1;

void setChartIcons(MvPlot* plot) {
  MvChart* chart = qemGetActiveChart();
  // When no showing plot is named, the given plot supplies the icons itself.
  MvPlot* showing = plot->GetShowingPlot() ? plot->GetShowingPlot() : plot;
  HWND frame = chart ? chart->GetWindowHandle() : 0;
  if (!frame) return;
  HINSTANCE module = qemHInstance();
  SendMessage(frame, WM_SETICON, kLargeIcon,
              static_cast<LPARAM>(LoadIcon(module, showing->GetViewServerModuleIconID())));
  SendMessage(frame, WM_SETICON, kSmallIcon,
              static_cast<LPARAM>(LoadIcon(module, showing->GetViewServerModuleSmallIconID())));
}

}  // namespace

// The ribbon's drop zones move with its buttons, so they are taken out before the new buttons go
// in and enumerated again after.
void MvPlot::UpdateRibbon() {
  MvApplication* app = qemApp();
  if (!app) return;
  auto* buttons = new RibbonGadgetInfoBuf;
  // Held until the end, so the server and the host can take and drop references without freeing
  // the buffer while it is in use.
  buttons->AddRef();
  RibbonGadgetInfoBuf* filled = VObjEnumRibbonGadgets(buttons);
  Buffer<MenuItemInfo*>* menu = VObjEnumMenuItems();
  RECT screen = app->GetScreenRect();
  MvRibbon* ribbon = app->GetRibbon();
  DNDSetManager* zones = qemDNDSMGet();
  // The zones are read while the ribbon still has its old buttons; the list that EnumDropZones
  // returns is deleted here after use.
  if (ribbon && zones) {
    DropZoneBuf* old = ribbon->EnumDropZones(&screen);
    zones->RemoveDropTargets(old);
    delete old;
  }
  app->UpdateRibbon(filled);
  if (menu) menu->AddRef();  // the host keeps its own reference
  // A null menu is passed on too, so the host hears of a view that has no menu items.
  app->UpdateMenu(menu);
  if (menu) menu->Release();
  if (ribbon && zones) {
    DropZoneBuf* now = ribbon->EnumDropZones(&screen);
    zones->AddDropTargets(now);
    delete now;
  }
  buttons->Release();
  setChartIcons(this);
}

void MvPlot::SetPlotCursorMode() {
  constexpr ULONG kNormalCursorMode = 1;
  if (MvChart* chart = qemFindChart(this)) chart->SetCursorMode(kNormalCursorMode);
}
