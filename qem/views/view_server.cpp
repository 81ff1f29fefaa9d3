/*
 * Runs the verbs sent to a plot view and supplies the default behaviour that views override.
 * DoVerb turns the text into a number, offers it to the view's DoCommand and, on a TryBaseClass
 * answer, runs DoBaseCommand, which calls back into the virtual methods such as Draw, InitPlot and
 * Print. Copying and saving a picture both pass through XfrImageToClipboard, which does nothing
 * until AllowMetafileCapture has been called. The served plot is kept as a bare pointer that may
 * be null, while the verb table is held by reference count.
 */
#include "qem/views/view_server.h"

#include "grafon/drawing/mv_dc.h"
#include "grafon/plot/point_graph.h"
#include "qem/charts/mv_plot.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_functions.h"
#include "qem/views/try_base_class.h"
#include "qem/views/metafile_copy.h"
#include "qem/views/metafile_save.h"
#include "qem/views/view_server_shared.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "qem/workspace/handles.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

ViewServer::ViewServer(MvPlot* plot) : plot_(plot), verbs_(GenVerbNames(false)) {
  // This reference is the one the destructor releases; both sides allow for a missing table.
  if (verbs_) verbs_->AddRef();
}

ViewServer::~ViewServer() {
  if (verbs_) verbs_->Release();
}

int ViewServer::XfrImageToClipboard(ViewVerbInfo* info, MvMetafileType type, const char* file) {
  // A 0 here means nothing was copied, the same answer as for a metafile type other than the two
  // below.
  if (!captureAllowed_) return 0;
  if (type == MFT_Enhanced) return CopyEnhancedMetaImageToClipboard(info, file);
  if (type == MFT_Windows) return CopyMetaImageToClipboard(info, file);
  return 0;
}

int ViewServer::CopyEnhancedMetaImageToClipboard(ViewVerbInfo* info, const char* file) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  if (!dc) return 0;
  HWND window = dc->GetHWND();
  // The picture is made by calling the view's own Draw on the dc it is handed, and its size comes
  // from the virtual GetCopyRect, so a view changes either by overriding it.
  return vs::CopyEnhancedMetaImage(window, GetCopyRect(window), [this](MvDC* on) { Draw(on); }, file);
}

int ViewServer::CopyMetaImageToClipboard(ViewVerbInfo* info, const char* file) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  if (!dc) return 0;
  HWND window = dc->GetHWND();
  return vs::CopyMetaImage(window, GetCopyRect(window), [this](MvDC* on) { Draw(on); }, file);
}

int ViewServer::SetRect(int left, int top, int right, int bottom) {
  if (!plot_) return 0;
  plot_->SetRect(_IRC{left, top, right, bottom});
  return 1;
}

DataType* ViewServer::DoVerb(const char* verb, ViewVerbInfo* info) {
  ULONG n = TranslateVerb(verb);
  // The view goes first, so it can replace any base verb by giving an answer other than
  // TryBaseClass. A null answer also counts as handled and goes straight to the sender.
  DataType* answer = DoCommand(n, verb, info);
  if (!IsTryBaseClass(answer)) return answer;
  // The marker answer is dropped here because it never reaches the sender.
  answer->Shake();
  // This stays the last step: "Destroy" deletes the server inside the call. The text goes along
  // with the number because the default case switches views by text.
  return DoBaseCommand(n, verb, info);
}

void ViewServer::GetLimits(RPOINT&, RPOINT&) {}

void ViewServer::SetLimits(RPOINT, RPOINT) {}

HICON ViewServer::LoadIconA(const char* name) { return vs::LoadModuleIcon(name); }

void ViewServer::ShowOptionPlot(MvDC&) {}

bool ViewServer::CanDropOnto() { return true; }

int ViewServer::InitPlot(ViewVerbInfo*) { return 0; }

bool ViewServer::SetPlotData() { return false; }

int ViewServer::SetSubFocus(MvPlot*) { return 0; }

void ViewServer::EnableSubFocus() {}

void ViewServer::Draw(MvDC*) {}

void ViewServer::Hide() {}

void ViewServer::Show() {}

RECT ViewServer::GetCopyRect(HWND window) { return vs::ClientRect(window); }

void ViewServer::PostConstruct() {}

MvPlot* ViewServer::GetShowingPlot() { return plot_; }

ULONG ViewServer::TranslateVerb(const char* text) const { return TranslateVerbIn(verbs_, text); }

// The verbs a view hands back. "Destroy" deletes this server, so nothing after it may touch a
// member.
DataType* ViewServer::DoBaseCommand(ULONG n, const char* verb, ViewVerbInfo* info) {
  switch (n) {
    case VV_CanDataScale:
    case VV_CanRangeScale:
    case VV_CanScaleAllPts:
    case VV_CanScaleIncPts: return vs::NewUlong(0);
    case VV_CanShowData:
    case VV_GetDataType: return nullptr;
    case VV_CreateExclude: CreateExclude(); return nullptr;
    case VV_Destroy: delete this; return nullptr;
    case VV_Draw:
      // While the printing flag is set the verb draws nothing. A null info still calls Draw, with
      // a null dc, so an override must accept one.
      if (!IsPrinting()) Draw(info ? info->GetMvDC() : nullptr);
      return nullptr;
    case VV_EditCopy: vs::CopyActiveChart(); return nullptr;
    case VV_GetShowingPlot: return vs::PlotAnswer(GetShowingPlot());
    case VV_InitPlot: return vs::NewUlong(static_cast<ULONG>(InitPlot(info)));
    case VV_NoClass:
      qemACActivate(0);
      qemUpdateMenuStates();
      EnableMenuItem("NoClass", 0);
      return nullptr;
    case VV_Print: Print(info); return nullptr;
    case VV_SetPlot:
      if (info) SetMvPlot(info->GetPlot());
      return nullptr;
    // DoVerb does not test the base's answer, so a false from SetPlotData reaches the sender as a
    // TryBaseClass object. The base's own SetPlotData gives false.
    case VV_SetPlotData: return SetPlotData() ? nullptr : new TryBaseClass;
    case VV_PrintPreview: PrintPreview(info); return nullptr;
    case VV_EditCopyEMFFile: SaveEMF(info); return nullptr;
    case VV_EditCopyEMF: XfrImageToClipboard(info, MFT_Enhanced, nullptr); return nullptr;
    // A number without a case ends up here, and its text is tried as a view to switch to.
    default: return vs::SwitchView(plot_, verb);
  }
}

ViewInfo* ViewServer::ViewInfoRef() const { return vs::Settings(plot_); }

// This and the lookups below fetch the descriptor from the plot on each call and keep nothing, so
// they follow a plot changed through SetVSPlot at once.
InvID* ViewServer::GetInvalidateID(SEL_TYPE type) const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetInvalidateID(type) : nullptr;
}

MvName* ViewServer::GetSelID(SEL_TYPE type) const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetSelectionID(type) : nullptr;
}

ULONG ViewServer::GetHEXCLUDE() const { return vs::ExclusionHandle(plot_); }

Vector* ViewServer::GetSampleMap() const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetSampleMap() : nullptr;
}

MvName* ViewServer::GetInfoBoxID() const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetInfoBoxID() : nullptr;
}

RefLineTable* ViewServer::GetRefLines() const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetRefLines() : nullptr;
}

void ViewServer::EnableMenuItem(const char* verb, int state) { vs::EnableMenuItem(verb, state); }

MenuItemInfo* ViewServer::CreateZoomMenuItem() { return vs::ZoomMenuItem(); }

MenuItemInfo* ViewServer::CreateUnZoomMenuItem() { return vs::UnZoomMenuItem(); }

MenuItemInfo* ViewServer::CreateCloakMenuItem() { return vs::CloakMenuItem(); }

MenuItemInfo* ViewServer::CreateLabelsMenuItem() { return vs::LabelsMenuItem(1); }

MvNames* ViewServer::GetBasicPlotInfo(const char* kind, ULONG n) { return vs::BasicPlotInfo(plot_, kind, n); }

void ViewServer::SaveEMF(ViewVerbInfo* info) {
  // The dialog's choice comes back through XfrImageToClipboard, so the capture permission applies
  // to saved files as well as to the clipboard.
  vs::SaveMetafile(info ? info->GetWindow() : nullptr,
                   [this, info](MvMetafileType type, const char* file) { return XfrImageToClipboard(info, type, file); });
}
