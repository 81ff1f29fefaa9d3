/*
 * Runs plot verbs for views built on a second server base, which keeps its own plot pointer and
 * reference-counted verb table. DoVerb translates the text and passes it straight to DoCommand,
 * whose cases call the view's drawing, printing and setup methods or the shared vs helpers.
 * Expand, Shrink and SelChange are verbs of their own here, next to those ViewServer also answers.
 * Pictures for the clipboard or a file go through XfrImageToClipboard, which needs the capture
 * permission to be set first.
 */
#include "qem/views/view_server_ms.h"

#include "grafon/drawing/mv_dc.h"
#include "grafon/plot/point_graph.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/views/metafile_copy.h"
#include "qem/views/metafile_save.h"
#include "qem/views/view_server_shared.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "velmar/data/mv_names.h"

namespace {

MvDC* dcOf(ViewVerbInfo* info) { return info ? info->GetMvDC() : nullptr; }

}  // namespace

// AddGeneralVerbs releases whatever verbs_ holds, so the member must already have its null
// starting value when the constructor body runs.
ViewServerMS::ViewServerMS(MvPlot* plot) : plot_(plot) { AddGeneralVerbs(); }

ViewServerMS::~ViewServerMS() {
  if (verbs_) verbs_->Release();
}

void ViewServerMS::AddGeneralVerbs() {
  MvNames* made = GenVerbNames(true);
  // The new table gets its reference before the old one is released, so the order holds even if
  // both are the same object. When no table is made, verbs_ ends up null and the destructor skips
  // it.
  if (made) made->AddRef();
  if (verbs_) verbs_->Release();
  verbs_ = made;
}

int ViewServerMS::XfrImageToClipboard(ViewVerbInfo* info, MvMetafileType type, const char* file) {
  // Without permission the answer is 0, and neither the window nor the file is touched.
  if (!captureAllowed_) return 0;
  if (type == MFT_Enhanced) return CopyEnhancedMetaImageToClipboard(info, file);
  if (type == MFT_Windows) return CopyMetaImageToClipboard(info, file);
  return 0;
}

int ViewServerMS::CopyEnhancedMetaImageToClipboard(ViewVerbInfo* info, const char* file) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  // The window is found through the verb's dc, so a verb sent without info or dc copies nothing
  // and answers 0.
  if (!dc) return 0;
  HWND window = dc->GetHWND();
  return vs::CopyEnhancedMetaImage(window, GetCopyRect(window), [this](MvDC* on) { Draw(on); }, file);
}

int ViewServerMS::CopyMetaImageToClipboard(ViewVerbInfo* info, const char* file) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  if (!dc) return 0;
  HWND window = dc->GetHWND();
  return vs::CopyMetaImage(window, GetCopyRect(window), [this](MvDC* on) { Draw(on); }, file);
}

DataType* ViewServerMS::DoVerb(const char* verb, ViewVerbInfo* info) {
  // There is no TryBaseClass step as in ViewServer::DoVerb: the answer of DoCommand goes to the
  // sender as it is. Nothing may follow the call, since "Destroy" deletes the server in it.
  return DoCommand(TranslateVerb(verb), verb, info);
}

void ViewServerMS::GetLimits(RPOINT&, RPOINT&) {}

void ViewServerMS::SetLimits(RPOINT, RPOINT) {}

void ViewServerMS::ShowOptionPlot(MvDC&) {}

bool ViewServerMS::CanDropOnto() { return true; }

int ViewServerMS::ForwardSlot28() { return 0; }

void ViewServerMS::ForwardSlot29(int) {}

void ViewServerMS::ForwardSlot30(void*) {}

int ViewServerMS::SetSubFocus(MvPlot*) { return 0; }

void ViewServerMS::EnableSubFocus() {}

// "Destroy" deletes this server, so nothing after it may touch a member.
DataType* ViewServerMS::DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) {
  switch (n) {
    case VV_CanDataScale:
    case VV_CanRangeScale:
    case VV_CanScaleAllPts:
    case VV_CanScaleIncPts: return vs::NewUlong(0);
    case VV_CanShowData:
    case VV_GetDataType: return nullptr;
    case VV_Destroy: delete this; return nullptr;
    case VV_Draw:
      // Drawing is skipped while the printing flag is set. dcOf gives null for a null info, so
      // Draw, Expand and Shrink can each be called with a null dc.
      if (!IsPrinting()) Draw(dcOf(info));
      return nullptr;
    case VV_EditCopy: vs::CopyActiveChart(); return nullptr;
    case VV_Expand: Expand(dcOf(info)); return nullptr;
    // The answer is made from the plot pointer directly, where ViewServer asks its virtual
    // GetShowingPlot.
    case VV_GetShowingPlot: return vs::PlotAnswer(plot_);
    case VV_InitPlot: return vs::NewUlong(static_cast<ULONG>(InitPlot(info)));
    case VV_Print: Print(info); return nullptr;
    case VV_SetPlot:
      // A verb without info leaves the plot as it was; with info, the plot is passed on even when
      // it is null.
      if (info) SetMvPlot(info->GetPlot());
      return nullptr;
    // The answer is null whatever happens in SetPlotData, unlike ViewServer, which reports a
    // failure with a TryBaseClass object.
    case VV_SetPlotData: SetPlotData(); return nullptr;
    case VV_SelChange: SelChange(info); return nullptr;
    case VV_Shrink: Shrink(dcOf(info)); return nullptr;
    case VV_EditCopyEMFFile: SaveEMF(info); return nullptr;
    case VV_EditCopyEMF: XfrImageToClipboard(info, MFT_Enhanced, nullptr); return nullptr;
    // Any other number, including one for text the table does not list, is tried as a view switch
    // by its text.
    default: return vs::SwitchView(plot_, verb);
  }
}

void ViewServerMS::Print(ViewVerbInfo*) {}

// Attaching a window is the same work as the "InitPlot" verb, but the result comes back as a plain
// int and not wrapped in a data object.
int ViewServerMS::AttachWindow(ViewVerbInfo* info) { return InitPlot(info); }

void ViewServerMS::Expand(MvDC*) {}

void ViewServerMS::Shrink(MvDC*) {}

ULONG ViewServerMS::TranslateVerb(const char* text) const { return TranslateVerbIn(verbs_, text); }

ViewInfo* ViewServerMS::ViewInfoRef() const { return vs::Settings(plot_); }

InvID* ViewServerMS::GetInvalidateID(SEL_TYPE type) const {
  // The descriptor is looked up afresh on each call, so the lookups here follow a change of plot_
  // and give null while there is no descriptor.
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetInvalidateID(type) : nullptr;
}

MvName* ViewServerMS::GetSelID(SEL_TYPE type) const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetSelectionID(type) : nullptr;
}

ULONG ViewServerMS::GetHEXCLUDE() const { return vs::ExclusionHandle(plot_); }

Vector* ViewServerMS::GetSampleMap() const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetSampleMap() : nullptr;
}

MvName* ViewServerMS::GetInfoBoxID() const {
  PlotDescriptor* pd = vs::Descriptor(plot_);
  return pd ? pd->GetInfoBoxID() : nullptr;
}

void ViewServerMS::EnableMenuItem(const char* verb, int state) { vs::EnableMenuItem(verb, state); }

HICON ViewServerMS::LoadIconA(const char* name) { return vs::LoadModuleIcon(name); }

RECT ViewServerMS::GetCopyRect(HWND window) { return vs::ClientRect(window); }

MenuItemInfo* ViewServerMS::CreateZoomMenuItem() { return vs::ZoomMenuItem(); }

MenuItemInfo* ViewServerMS::CreateUnZoomMenuItem() { return vs::UnZoomMenuItem(); }

MenuItemInfo* ViewServerMS::CreateCloakMenuItem() { return vs::CloakMenuItem(); }

MenuItemInfo* ViewServerMS::CreateLabelsMenuItem() { return vs::LabelsMenuItem(0); }

MvNames* ViewServerMS::GetBasicPlotInfo(const char* kind, ULONG n) { return vs::BasicPlotInfo(plot_, kind, n); }

void ViewServerMS::SaveEMF(ViewVerbInfo* info) {
  // The callback uses this server and info by pointer, so both must live until it has run.
  vs::SaveMetafile(info ? info->GetWindow() : nullptr,
                   [this, info](MvMetafileType type, const char* file) { return XfrImageToClipboard(info, type, file); });
}
