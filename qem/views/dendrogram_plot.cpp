/*
 * Builds a dendrogram from the plot's cluster result and passes it the plot's input, painting,
 * printing and numbered verbs. SetPlotData configures a new one and hands it to replace; InitPlot,
 * resizing, events and DoCommand then act on whichever is current. A verb can rebuild the
 * dendrogram while a call into the old one is still under way, so pointer events, key events and
 * DoCommand hold a Busy, and replaced objects wait in retired_ until the outermost call ends.
 * ShowOptionPlot stands apart: it paints a small built-in example and leaves the current
 * dendrogram alone.
 */
#include "qem/views/dendrogram_plot.h"

#include <cstring>

#include "grafon/windows/mv_event.h"
#include "platform/user/window.h"
#include "qem/algorithms/cluster_data_set.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/broadcast_packet.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/containers/data_bitmap.h"
#include "velmar/data/color_buffer.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"

namespace {

constexpr const char* kSection = "Dendrogram";
constexpr ULONG kNameChars = 17;

// These numbers share DoCommand's switch with kVerbInfoTool and kVerbSelectTool from the header,
// so a new value must also differ from 113 and 114.
enum Verb : ULONG {
  kActivateClass = 1,
  kExpand = 33,
  kGetBestSize = 39,
  kGetEnabled = 45,
  kHelp = 52,
  kPrintDraw = 63,
  kReloadColorSequence = 65,
  kReloadPrefs = 66,
  kSetDisplaySize = 77,
  kSelChange = 83,
  kShrink = 84,
  kGetPrintSize = 92,
  kGetPrintPages = 93,
};

// The result already carries one reference, which passes to whoever receives DoCommand's answer.
DataType* answer(ULONG value) {
  auto* made = new Ulong(value);
  made->AddRef();
  return made;
}

void invalidatePlot(MvPlot* plot) {
  if (plot) plot->InvalidatePlotRect();
}

tagRECT rectOf(const _IRC& r) { return tagRECT{r.left, r.top, r.right, r.bottom}; }

}  // namespace

DendrogramPlot::DendrogramPlot(MvPlot* plot) : ViewServer(plot) {
  AllowMetafileCapture();
  if (MvNames* verbs = VerbNames()) {
    // The list must grow to 115 entries first, since the two tool verbs go in at offsets 113 and
    // 114 from its base index.
    verbs->Resize(kVerbCount);
    verbs->Set(verbs->GetBaseIndex() + kVerbInfoTool, "InfoTool");
    verbs->Set(verbs->GetBaseIndex() + kVerbSelectTool, "SelectTool");
  }
}

DendrogramPlot::~DendrogramPlot() = default;

DendrogramPlot::Busy::~Busy() {
  // The outermost call has returned: nothing still runs in a replaced dendrogram.
  if (--view.depth_ == 0) view.retired_.clear();
}

// With a call under way (depth_ above 0) the old dendrogram is parked in retired_, because a
// caller up the stack may still hold a pointer to it. At depth 0 the assignment destroys it at
// once.
void DendrogramPlot::replace(std::unique_ptr<Dendrogram> made) {
  if (dendrogram_ && depth_ > 0) retired_.push_back(std::move(dendrogram_));
  dendrogram_ = std::move(made);
}

void DendrogramPlot::ApplyPrefs(Dendrogram& d) {
  // Starting from the dendrogram's present settings keeps any field that is not assigned below.
  DendrPlotInfo info = d.GetPlotInfo();
  info.tickColor = qemUserPrefColRefGet(kSection, "Border Color", 0x000080);
  // Ticks and frame share the one "Border Color" preference, so they change together.
  info.frameColor = qemUserPrefColRefGet(kSection, "Border Color", 0x000080);
  info.treeColor = qemUserPrefColRefGet(kSection, "Tree Color", 0xFF8001);
  info.zoomedColor = qemUserPrefColRefGet(kSection, "Overview Zoomed Color", 0x008000);
  info.markerColor = 0xFFFFFF;
  info.backColor = qemUserPrefColRefGet(kSection, "Background Color", 0xFFFFFF);
  info.selectColor = qemUserPrefColRefGet(kSection, "End Point Color", 0x800000);
  info.cursorColor = 0xFFFFFF;
  d.SetColor(info);
  // One Font is reused for the three reads; each setter runs only when its own read succeeds, so a
  // failed read leaves that font of the dendrogram untouched.
  Font font;
  if (qemUserPrefFontGet(kSection, "Info Text", "0, 0, 128, -12, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial", &font))
    d.SetInfoFont(font);
  if (qemUserPrefFontGet(kSection, "Leaf Labels", "255, 255, 0, -11, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial",
                         &font))
    d.SetLeafFont(font);
  if (qemUserPrefFontGet(kSection, "Tick Labels", "0, 0, 128, -12, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial",
                         &font))
    d.SetTickFont(font);
}

bool DendrogramPlot::CanShowData(ViewInfo* view) { return view && view->ClassGet() == 3; }

// Fails only when there is no plot. The new dendrogram is fully configured before replace makes it
// current, so the old one stays in place until then.
bool DendrogramPlot::SetPlotData() {
  MvPlot* plot = GetVSPlot();
  if (!plot) return false;
  PlotDescriptor* descriptor = plot->GetMemberPlotDesc(plot->GetPlotHandle());
  // A plot result of another type becomes null here, and the constructor below receives that null.
  auto* data = dynamic_cast<ClusterDataSet*>(qemGetPlotData(descriptor));
  MvName* selection = GetSelID(SEL_SAMPLES);
  // Only the exact text "Variable" labels the leaves with variable names; other text, or no
  // selection, falls back to sample names.
  const bool variables = selection && selection->Text() && std::strcmp(selection->Text(), "Variable") == 0;
  MvNames* names = variables ? qemGenInclXVarNames(GetHEXCLUDE()) : qemGenInclSampleNames(GetHEXCLUDE());
  if (names) {
    // This reference keeps the list alive through truncation and construction, and is given back
    // once the dendrogram has been made.
    names->AddRef();
    // The limit is 17 characters: a 20-character name is truncated, one of exactly 17 is left
    // alone. The list itself is changed, not a copy.
    for (ULONG k = 0; k < names->Size(); ++k)
      if (names->NameLength(names->GetBaseIndex() + k) > kNameChars) names->NameTruncate(names->GetBaseIndex() + k, kNameChars);
  }
  auto made = std::make_unique<Dendrogram>(data, names, rectOf(plot->GetRect()), qemHInstance(), descriptor, ViewInfoRef());
  if (names) names->Release();
  made->SetSelectionName(selection);
  made->SetInvalidateID(GetInvalidateID(SEL_SAMPLES));
  made->SetColorSequence(qemCSGet());
  made->SetColorMap();
  ApplyPrefs(*made);
  replace(std::move(made));
  return true;
}

// Copies the view's cursor and linkage settings into the current dendrogram, so it has an effect
// only after SetPlotData has made one. It returns 1 either way.
int DendrogramPlot::InitPlot(ViewVerbInfo*) {
  ViewInfo* view = ViewInfoRef();
  if (!dendrogram_ || !view) return 1;
  dendrogram_->SetCursorMode(static_cast<int>(view->CursorModeDend()));
  dendrogram_->SetCursor(view->SimCursor());
  dendrogram_->SetLinkMethod(view->LinkageMethod());
  return 1;
}

// The rectangle is stored even when no dendrogram exists, and that case counts as success;
// otherwise the result tells whether Layout succeeded.
int DendrogramPlot::SetSize(int left, int top, int right, int bottom, int invalidate) {
  SetRect(left, top, right, bottom);
  if (invalidate && GetVSPlot()) GetVSPlot()->InvalidateARect(_IRC{left, top, right, bottom});
  if (!dendrogram_) return 1;
  return dendrogram_->Layout(tagRECT{left, top, right, bottom}, true) ? 1 : 0;
}

int DendrogramPlot::PointerEvt(MvPointerEvent& e) {
  // Without a dendrogram, or below full size, the view takes no pointer input.
  if (!dendrogram_ || dendrogram_->GetDspSize() != kViewSizeFull) return 0;
  // A handler may lead to a new dendrogram being installed; the guard keeps the object behind d
  // alive until the handler returns.
  Busy busy(*this);
  Dendrogram& d = *dendrogram_;
  switch (e.kind) {
    case kPointerLeftDown: return d.LButtonDown(e);
    case kPointerLeftUp: return d.LButtonUp(e);
    // Double clicks with bit 4 or 8 set in keyFlags are declined: keyFlags 5 gives 5 & 12 = 4, so
    // the answer is 0.
    case kPointerLeftDouble: return (e.keyFlags & (4 | 8)) ? 0 : d.LButtonDblClk(e);
    case kPointerRightDown: return d.RButtonDown(e);
    case kPointerRightUp: return d.RButtonUp(e);
    case kPointerRightDouble: return d.RButtonDblClk(e);
    case kPointerMove: return d.MouseMove(e);
    case kPointerCursorQuery: return e.hitTest == 1 ? 1 : 0;
    default: return 0;
  }
}

// Unlike PointerEvt, this does not check the display size, so keys reach the dendrogram in a
// reduced view too.
int DendrogramPlot::TextEvt(MvTextEvent& e) {
  if (!dendrogram_ || e.kind != kTextKeyDown) return 0;
  Busy busy(*this);
  return dendrogram_->KbdChar(e);
}

void DendrogramPlot::Draw(MvDC* dc) {
  if (!dc) return;
  // A minimised window gets the module icon instead of the tree. A device context without a window
  // skips this test and goes straight to Paint.
  if (dc->GetHWND() && IsIconic(dc->GetHWND())) {
    if (HICON icon = LoadIconA("DEND_ICON_REGULAR")) {
      DrawIcon(dc->GetHDC(), 2, 2, icon);
      DestroyIcon(icon);
    }
    return;
  }
  if (dendrogram_) dendrogram_->Paint(*dc);
}

DataType* DendrogramPlot::DoCommand(ULONG n, const char*, ViewVerbInfo* info) {
  Busy busy(*this);
  // Read once for the whole call. If the verb rebuilds the dendrogram, d still points to the old
  // one, which busy keeps alive; use dendrogram_ to reach the new one.
  Dendrogram* d = dendrogram_.get();
  MvPlot* plot = GetVSPlot();
  switch (n) {
    case kActivateClass:
      EnableMenuItem("NoClass", 1);
      return answer(d ? static_cast<ULONG>(d->CreateClassVariable()) : 0);
    case kExpand:
      if (d) d->SetExpanded(true);
      return answer(1);
    case kShrink:
      if (d) d->SetExpanded(false);
      return answer(1);
    case kGetBestSize: {
      if (!d || !info) return answer(0);
      const _IRC& r = info->RefRect();
      return answer(static_cast<ULONG>(d->GetBestSize(r.left, r.top, r.right, r.bottom)));
    }
    case kGetEnabled: return answer(info ? static_cast<ULONG>(enabled(info->GetMenuID())) : 0);
    case kHelp:
      DoHelp(static_cast<MvHelpType>(1));
      return answer(1);
    case kPrintDraw: {
      if (!d || !info || !info->GetMvDC()) return answer(0);
      MvName* title = plot ? plot->GenPlotWindowTitle() : nullptr;
      // The extra reference keeps the title's text valid while PrintPage uses it.
      if (title) title->AddRef();
      d->PrintPage(*info->GetMvDC(), info->GetPage(), title ? title->Text() : nullptr);
      if (title) title->Release();
      return answer(1);
    }
    case kReloadColorSequence:
      if (d) {
        // The colour map is set after the sequence, the same order as in SetPlotData and
        // ShowOptionPlot.
        d->SetColorSequence(qemCSGet());
        d->SetColorMap();
      }
      invalidatePlot(plot);
      return answer(1);
    case kReloadPrefs:
      if (d) ApplyPrefs(*d);
      invalidatePlot(plot);
      return answer(1);
    case kSetDisplaySize:
      if (d && info) d->SetDspSize(static_cast<int>(info->GetViewSize()));
      return answer(1);
    case kSelChange: {
      // Each link in this chain may be missing; SelChange is then still called, with null text or
      // a zero window.
      BroadcastPacket* packet = info ? info->GetBroadcast() : nullptr;
      MvName* name = packet ? packet->GetText() : nullptr;
      const char* text = name ? name->Text() : nullptr;
      HWND window = info && info->GetMvDC() ? info->GetMvDC()->GetHWND() : 0;
      // Only a result of exactly 1 rebuilds the dendrogram from the plot's data.
      if (d && d->SelChange(text, window) == 1) SetPlotData();
      EnableMenuItem("CreateExclude", 1);
      return answer(1);
    }
    case kGetPrintSize:
      if (d && info) {
        tagRECT r = d->PrintSize();
        info->SetRect(r.left, r.top, r.right, r.bottom);
      }
      return answer(1);
    case kGetPrintPages:
      // Without a dendrogram the view still reports one page.
      if (info) info->SetNumPages(d ? d->PageCount() : 1);
      return answer(1);
    case kVerbInfoTool:
      if (d) d->InfoTool();
      if (plot) plot->SetPlotCursorMode();
      return answer(1);
    case kVerbSelectTool:
      if (d) d->SetCrndTool();
      if (plot) plot->SetPlotCursorMode();
      return answer(1);
    // A verb number with no case above is answered with a TryBaseClass object instead of a number.
    default: return new TryBaseClass;
  }
}

int DendrogramPlot::enabled(ULONG menuId) {
  // Both 0 and 0xFFFFFFFF count as no menu item and are reported as disabled without a lookup.
  if (menuId == 0 || menuId == 0xFFFFFFFFu) return 0;
  MvApplication* app = qemApp();
  MenuItemInfo* item = app ? app->GetMenuItem(static_cast<unsigned>(menuId)) : nullptr;
  return item ? enabledItem(item) : 0;
}

// Verbs this view decides itself come first, then popups, and the application settles the rest.
int DendrogramPlot::enabledItem(MenuItemInfo* item) {
  const char* verb = item->GetVerb() ? item->GetVerb() : "";
  if (std::strcmp(verb, "ActivateClass") == 0) {
    MvName* name = dendrogram_ ? dendrogram_->GetSelectionName() : nullptr;
    return name && name->Text() && std::strcmp(name->Text(), "Sample") == 0;
  }
  if (std::strcmp(verb, "NoClass") == 0) return qemACGet() != 0;
  if (std::strcmp(verb, "EditCopyEMF") == 0 || std::strcmp(verb, "EditCopyEMFFile") == 0)
    return IsMetafileCaptureAllowed();
  if (MenuItemInfoBuf* popup = item->GetPopupMenu()) {
    // The search recurses into nested popups and stops at the first enabled item, so a popup that
    // is empty or wholly disabled is itself disabled.
    for (UINT i = 0; i < MenuItemCount(popup); ++i)
      if (MenuItemInfo* child = MenuItemAt(popup, i); child && enabledItem(child)) return 1;
    return 0;
  }
  MvApplication* app = qemApp();
  return app ? app->GetMenuItemEnableState(verb) : 0;
}

void DendrogramPlot::Print(ViewVerbInfo*) {
  MvChart* chart = qemGetActiveChart();
  if (!chart || !dendrogram_) return;
  SetPrinting(true);
  // The screen rectangle is restored and the plot repainted only if printing went ahead; the
  // printing flag is cleared in both cases.
  if (chart->DoPrint()) {
    dendrogram_->RestoreRect();
    invalidatePlot(GetVSPlot());
  }
  SetPrinting(false);
}

void DendrogramPlot::PrintPreview(ViewVerbInfo*) {
  MvChart* chart = qemGetActiveChart();
  if (!chart || !dendrogram_) return;
  SetPrinting(true);
  tagRECT r = dendrogram_->PrintSize();
  chart->DoPrintPreview(_IRC{r.left, r.top, r.right, r.bottom}, static_cast<unsigned>(dendrogram_->PageCount()));
  SetPrinting(false);
  // Restoring is unconditional here, unlike in Print, and comes after the preview has used the
  // print size and page count.
  dendrogram_->RestoreRect();
  invalidatePlot(GetVSPlot());
}

void DendrogramPlot::ShowOptionPlot(MvDC& dc) {
  auto* data = new ClusterDataSet(3);
  data->AddRef();
  // Three merges join four samples numbered from 1. Row 0 joins 4 and 2 (2 samples), row 1 joins 3
  // and 1 (2 samples), and row 2 joins those groups under their higher numbers, 4 and 3, giving 4
  // samples.
  const LONG high[3] = {4, 3, 4}, low[3] = {2, 1, 3}, samples[3] = {2, 2, 4};
  const float similarity[3] = {0.8654240f, 0.4111330f, 0.0f};
  for (ULONG k = 0; k < 3; ++k) {
    data->IdxHigh_Set(k, high[k]);
    data->IdxLo_Set(k, low[k]);
    data->NumSamps_Set(k, samples[k]);
    data->MrDist_Set(k, similarity[k]);
  }
  data->DistMax_Set(2.541640f);
  auto* names = new MvNames(4, 1);
  names->AddRef();
  const char* texts[4] = {"SmpA", "SmpB", "SmpC", "SmpD"};
  for (ULONG k = 0; k < 4; ++k) names->Set(k + 1, texts[k]);
  RECT extent = dc.GetExtent();
  Dendrogram d(data, names, tagRECT{extent.left, extent.top, extent.right, extent.bottom}, qemHInstance(), nullptr,
               ViewInfoRef());
  // The dendrogram goes on to paint after both releases, so this relies on it holding its own
  // references to the names and data.
  names->Release();
  data->Release();
  d.SetColorSequence(qemCSGet());
  d.SetColorMap();
  // The second and third samples marked.
  d.SetSelected(1, true);
  d.SetSelected(2, true);
  ApplyPrefs(d);
  d.SetCursor(0.1f);
  d.PaintPreview(dc);
}
