// The multiplot's verbs: what it does itself, what it forwards to the expanded sub-plot or sends
// to every sub-plot, and the states it gives menu commands and ribbon buttons.
#include <cstring>

#include "qem/charts/charts_functions.h"
#include "qem/charts/mv_chart.h"
#include "qem/charts/mv_plot.h"
#include "qem/frame/frame_functions.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/array_plot.h"
#include "qem/views/view_info.h"
#include "qem/views/view_verb_info.h"
#include "qem/views/view_verbs.h"
#include "qem/workspace/main_table_functions.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/ulong.h"

namespace {

// CommandState otherwise gives 0 for greyed or 1 for enabled, so -1 is free to mean that the
// multiplot has no answer of its own and the caller must look further.
constexpr int kNotMine = -1;

// Reads a verb's answer and gives up the reference in one go, so the caller must not touch the
// answer afterwards. A null answer, or one that is not a Ulong, counts as 0.
ULONG valueOf(DataType* answer) {
  Ulong* n = dynamic_cast<Ulong*>(answer);
  ULONG value = n ? n->Get() : 0;
  if (answer) answer->Shake();
  return value;
}

// Pairs the question a sub-plot must answer with nonzero and the command it permits. The command
// name also serves as the menu item's name in UpdateScalingMenu.
struct Scaling {
  const char* capability;
  const char* verb;
};
constexpr Scaling kScalings[] = {{"CanDataScale", "DataScaling"},
                                 {"CanRangeScale", "RangeScaling"},
                                 {"CanScaleAllPts", "ScaleAllPts"},
                                 {"CanScaleIncPts", "ScaleIncPts"}};

}  // namespace

// With a sub-plot expanded, the verb is forwarded without asking the capability first. Otherwise
// each sub-plot is asked, and those that answer 0 are skipped, so a mixed multiplot scales only
// the plots that can.
void ArrayPlot::ScalingCommand(const char* verb, const char* capability, ViewVerbInfo* info) {
  if (Expanded()) {
    if (DataType* answer = Forward(verb, info)) answer->Shake();
    return;
  }
  for (ULONG k = 0; k < Count(); ++k) {
    MvPlot* plot = Sub(static_cast<LONG>(k));
    if (valueOf(plot->DoVerb(capability, nullptr)) != 0)
      if (DataType* answer = plot->DoVerb(verb, info)) answer->Shake();
  }
}

// The question goes to the multiplot's own DoVerb rather than to one sub-plot, so an item is
// enabled as soon as the multiplot as a whole answers with a nonzero number.
void ArrayPlot::UpdateScalingMenu() {
  for (const Scaling& s : kScalings) EnableMenuItem(s.verb, valueOf(DoVerb(s.capability, nullptr)) != 0 ? 1 : 0);
}

// Tells the sub-plots that the selection changed, by two different routes. With one expanded, that
// plot gets the record as it came and the hidden ones get it without a DC. When collapsed, each
// sub-plot first takes over the multiplot's permission to modify names, and the matrix labels may
// be rebuilt afterwards.
void ArrayPlot::SelChange(ViewVerbInfo* info) {
  ViewInfo* own = ViewInfoRef();
  const bool allowed = own && own->NamesXModAllowed();
  if (MvPlot* plot = Expanded()) {
    if (DataType* answer = plot->DoVerb("SelChange", info)) answer->Shake();
    MvDC* dc = info ? info->GetMvDC() : nullptr;
    // The hidden sub-plots must not be handed the DC that shows the expanded one. The pointer is
    // kept in dc and put back after the loop, because the record belongs to the caller.
    if (info) info->SetMvDC(nullptr);
    for (ULONG k = 0; k < Count(); ++k)
      if (static_cast<LONG>(k) != expanded_)
        if (DataType* answer = Sub(static_cast<LONG>(k))->DoVerb("SelChange", info)) answer->Shake();
    if (info) info->SetMvDC(dc);
    return;
  }
  ViewInfo* last = nullptr;
  for (ULONG k = 0; k < Count(); ++k) {
    MvPlot* plot = Sub(static_cast<LONG>(k));
    last = plot->PDGetViewInfo();
    if (last && last->ClassGet() == 2) last->NamesXModPermit(allowed);
    if (DataType* answer = plot->DoVerb("SelChange", info)) answer->Shake();
  }
  // Here last is the view of the last sub-plot in the loop, so that one alone decides whether the
  // labels are rebuilt. With no sub-plots it is still null and nothing happens.
  if (last && last->ClassGet() == 2 && allowed) {
    BuildLabelLists();
    if (GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
  }
}

// The shared source of item states for the menu (ItemEnabled) and the ribbon (EnableRibbonItem),
// so both agree. A null or empty verb is not the multiplot's.
int ArrayPlot::CommandState(const char* verb) const {
  if (!verb || !*verb) return kNotMine;
  const bool matrix = IsScatterMatrix(), expanded = expanded_ != -1;
  auto is = [verb](const char* name) { return std::strcmp(verb, name) == 0; };
  if (is("Select2Axis")) return matrix && expanded ? 0 : kNotMine;
  if (is("ZoomTool") || is("SelectTool") || is("InfoTool")) return matrix ? (expanded ? 1 : 0) : kNotMine;
  if (is("NumLabel") || is("NameLabel")) {
    // The number is the label type the command switches away from, matching the first argument
    // DoCommand gives SetLabelType. With axisLabelType_ at 1, NumLabel is enabled and NameLabel
    // greyed; once the type is 2 it is the reverse.
    const ULONG from = is("NumLabel") ? 1 : 2;
    if (matrix) return !expanded && axisLabelType_ == from ? 1 : 0;
    return expanded ? kNotMine : 0;
  }
  if (is("ShrinkSubPlot")) return expanded ? 1 : 0;
  // While a sub-plot is expanded the question is passed on, because DoCommand forwards
  // ExpandSubPlot to it in that state and it may itself have something to expand.
  if (is("ExpandSubPlot")) return expanded ? kNotMine : 1;
  if (is("NoClass")) return qemACGet() != 0 ? 1 : 0;
  return kNotMine;
}

// Sources are tried in a fixed order: the multiplot's own state, the metafile copies of a scatter
// matrix, the children of a popup, the expanded sub-plot, and last the application. The record
// must already carry the item's id, which GetEnabled sees to.
ULONG ArrayPlot::ItemEnabled(MenuItemInfo* item, ViewVerbInfo* info) {
  if (!item) return 0;
  const int state = CommandState(item->GetVerb());
  if (state != kNotMine) return static_cast<ULONG>(state);
  const char* verb = item->GetVerb();
  if (IsScatterMatrix() && verb && (std::strcmp(verb, "EditCopyEMF") == 0 || std::strcmp(verb, "EditCopyEMFFile") == 0))
    return 1;
  if (MenuItemInfoBuf* children = item->GetPopupMenu()) {
    // A popup is enabled as soon as one child is. Each child goes back through GetEnabled, so
    // nested popups are resolved by recursion, and a popup with no enabled child is greyed.
    for (UINT k = 0; k < MenuItemCount(children); ++k) {
      MenuItemInfo* child = MenuItemAt(children, k);
      if (child && GetEnabled(static_cast<ULONG>(child->GetMenuID()), info) != 0) return 1;
    }
    return 0;
  }
  // The sub-plot learns which item is meant only from the menu id in the record.
  if (Expanded()) return valueOf(Forward("GetEnabled", info));
  MvApplication* app = qemApp();
  return app && app->GetMenuItemEnableState(static_cast<unsigned>(item->GetMenuID())) != 0 ? 1 : 0;
}

ULONG ArrayPlot::GetEnabled(ULONG menuId, ViewVerbInfo* info) {
  // Both values are treated as no item, before any lookup.
  if (menuId == 0 || menuId == 0xFFFFFFFF) return 0;
  MvApplication* app = qemApp();
  MenuItemInfo* item = app ? app->GetMenuItem(static_cast<unsigned>(menuId)) : nullptr;
  if (!item) return 0;
  // A popup's items are asked by their own ids, so the record carries each in turn.
  ViewVerbInfo* record = info;
  // A caller without a record gets a temporary one, held by a single reference that is released
  // below. A record passed in is never released here.
  if (!record) {
    record = new ViewVerbInfo;
    record->AddRef();
  }
  // Recursion reuses one record, so the id has to be restored. For popup 10 with child 11 it goes
  // 10, 11, back to 10, and finally to whatever the caller had.
  const ULONG kept = record->GetMenuID();
  record->SetMenuID(menuId);
  ULONG on = ItemEnabled(item, record);
  record->SetMenuID(kept);
  if (record != info) record->Release();
  return on;
}

// Ribbon counterpart of GetEnabled, which sets the button instead of returning a state. If the
// verb is not the multiplot's and no sub-plot is expanded, the button keeps the state it has.
void ArrayPlot::EnableRibbonItem(ViewVerbInfo* info) {
  const ULONG id = info ? info->GetMenuID() : 0;
  if (id == 0 || id == 0xFFFFFFFF) return;
  MvApplication* app = qemApp();
  MvRibbon* ribbon = app ? app->GetRibbon() : nullptr;
  RibbonGadgetInfo* button = ribbon ? ribbon->GetInfo(static_cast<int>(id)) : nullptr;
  if (!button) return;
  const int state = CommandState(button->GetVerb());
  if (state != kNotMine) button->SetEnabled(state);
  else if (Expanded())
    if (DataType* answer = Forward("EnableRibbonItem", info)) answer->Shake();
}

// Acts only when the labels are now of type from and nothing is expanded, so repeating a command
// has no effect. The new type is also stored in the view info, and it is set before
// BuildLabelLists so that the lists are built with the new type in place.
void ArrayPlot::SetLabelType(ULONG from, ULONG to) {
  if (axisLabelType_ != from || expanded_ != -1) return;
  axisLabelType_ = to;
  if (ViewInfo* view = ViewInfoRef()) view->AxisLabelTypeMultiP_Set(to);
  BuildLabelLists();
  if (GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
}

// Carries out verb number n. Cases that return settle the verb here; those that break fall to the
// end, where a view id is checked and the rest goes to the expanded sub-plot, if there is one. A
// non-null answer belongs to the caller, who must shake it.
DataType* ArrayPlot::DoCommand(ULONG n, const char* verb, ViewVerbInfo* info) {
  MvDC* dc = info ? info->GetMvDC() : nullptr;
  MvPlot* plot = Expanded();
  const bool matrix = IsScatterMatrix();
  auto number = [](ULONG v) { return new Ulong(v); };
  switch (n) {
    case VV_CanDataScale:
    case VV_CanRangeScale:
    case VV_CanScaleAllPts:
    case VV_CanScaleIncPts:
      for (ULONG k = 0; k < Count(); ++k) {
        DataType* answer = Sub(static_cast<LONG>(k))->DoVerb(verb, nullptr);
        Ulong* u = dynamic_cast<Ulong*>(answer);
        // The first nonzero answer is handed on as it is, unshaken, and the remaining sub-plots
        // are not asked. The rejected ones are shaken here.
        if (u && u->Get() != 0) return answer;
        if (answer) answer->Shake();
      }
      return number(0);
    case VV_CanShowData:
    case VV_GetDataColExcludes:
    case VV_GetDataRowExcludes:
    case VV_SetDataColExcludes:
    case VV_SetDataRowExcludes: return nullptr;
    case VV_Destroy: return new TryBaseClass;
    case VV_DataScaling:
    case VV_RangeScaling:
    case VV_ScaleAllPts:
    case VV_ScaleIncPts: {
      const char* capability = n == VV_DataScaling    ? "CanDataScale"
                               : n == VV_RangeScaling ? "CanRangeScale"
                               : n == VV_ScaleAllPts  ? "CanScaleAllPts"
                                                      : "CanScaleIncPts";
      ScalingCommand(verb, capability, info);
      // Scaling may change what the sub-plots can still do, so the four menu items are asked
      // again.
      UpdateScalingMenu();
      return nullptr;
    }
    case VV_DisableSubFocus: DisableSubFocus(); return nullptr;
    case VV_Draw:
      // Screen drawing is ignored while VV_Print has printing_ set.
      if (!printing_) Draw(dc);
      return nullptr;
    case VV_EditCopy:
      if (plot) return Forward(verb, info);
      if (MvChart* chart = qemGetActiveChart()) chart->XfrImageToClipboard();
      return nullptr;
    case VV_EnableSubFocus: EnableSubFocus(); return nullptr;
    // Sent to the multiplot itself, Expand and Shrink only switch printTitle_; its own sub-plots
    // are not touched.
    case VV_Expand: printTitle_ = 1; return nullptr;
    case VV_ExpandSubPlot:
      if (plot) return Forward(verb, info);
      return number(ExpandSubPlot(dc, focus_, true) ? 1 : 0);
    case VV_ExpandMiscPlot: return number(ExpandMiscPlot(info) ? 1 : 0);
    case VV_GetEnabled: return number(info ? GetEnabled(info->GetMenuID(), info) : 0);
    case VV_GetShowingPlot: return new TryBaseClass;
    case VV_Help: DoHelp(static_cast<MvHelpType>(1)); return nullptr;
    case VV_InitPlot: return number(static_cast<ULONG>(InitPlot(info)));
    case VV_NameLabel:
      // In an array the label verbs are not the multiplot's, so they go on to the expanded
      // sub-plot at the end.
      if (!matrix) break;
      SetLabelType(2, 1);
      return nullptr;
    case VV_NumLabel:
      if (!matrix) break;
      SetLabelType(1, 2);
      return nullptr;
    case VV_Print:
      if (plot) return Forward(verb, info);
      // The flag must stay set for the whole of DoPrint and be cleared whether or not it succeeds,
      // or VV_Draw would go on being ignored.
      printing_ = 1;
      if (MvChart* chart = qemGetActiveChart())
        if (chart->DoPrint()) {
          // Only after a successful print is the multiplot given savedRect_ again and repainted.
          SetSize(savedRect_.left, savedRect_.top, savedRect_.right, savedRect_.bottom, 0);
          if (GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
        }
      printing_ = 0;
      return nullptr;
    case VV_PrintDraw:
      if (plot) return Forward(verb, info);
      if (dc) {
        // The title stays referenced until PrintDraw has finished with its text.
        MvName* title = GetVSPlot() ? GetVSPlot()->GenPlotWindowTitle() : nullptr;
        PrintDraw(*dc, title ? title->Text() : nullptr);
        if (title) title->Release();
      }
      return nullptr;
    case VV_ReloadColorSequence:
    case VV_SetNumberFormat: SendAll(verb, info); return nullptr;
    case VV_ReloadPrefs:
      LoadPrefs();
      SendAll(verb, info);
      if (GetVSPlot()) GetVSPlot()->InvalidatePlotRect();
      return nullptr;
    case VV_SetPlot:
      if (info) SetMvPlot(info->GetPlot());
      return nullptr;
    case VV_SetPlotData: SetPlotData(); return nullptr;
    case VV_SetFocus: SetSubFocus(info ? info->GetPlot() : nullptr); return nullptr;
    case VV_SelChange: SelChange(info); return nullptr;
    case VV_Shrink: printTitle_ = 0; return nullptr;
    case VV_ShrinkSubPlot: {
      if (!plot) return nullptr;
      // The expanded sub-plot is asked first, so nested arrays collapse from the inside out. Only
      // when it answers 0, or with no number, does this multiplot shrink its own sub-plot.
      DataType* answer = Forward(verb, info);
      Ulong* u = dynamic_cast<Ulong*>(answer);
      if (u && u->Get() != 0) return answer;
      if (answer) answer->Shake();
      return number(ShrinkSubPlot(dc, true) ? 1 : 0);
    }
    case VV_ShrinkToThis: return number(ShrinkToThis(info) ? 1 : 0);
    case VV_EnableRibbonItem: EnableRibbonItem(info); return nullptr;
    case VV_GetPrintSize:
      if (plot) return Forward(verb, info);
      if (info) info->SetRect(PrintRect());
      return nullptr;
    case VV_GetPrintPages:
      if (plot) return Forward(verb, info);
      // A collapsed multiplot counts as a single page.
      if (info) info->SetNumPages(1);
      return nullptr;
    case VV_EditCopyEMFFile:
      if (plot) return Forward(verb, info);
      SaveEMF(info);
      return nullptr;
    case VV_EditCopyEMF:
      if (plot) return Forward(verb, info);
      XfrImageToClipboard(info, MFT_Enhanced, nullptr);
      return nullptr;
    case kVerbSelectMulti:
      if (plot) return Forward(verb, info);
      if (MvApplication* app = qemApp()) app->Update(const_cast<char*>("SelectMultiDlg"), nullptr);
      return nullptr;
    case kVerbZoomTool:
    case kVerbSelectTool:
    case kVerbInfoTool:
      if (!matrix) break;
      SendAll(verb, info);
      return nullptr;
    default: break;
  }
  // A view id switches the whole scatter matrix, but only the expanded sub-plot of an array.
  ViewInfo* view = ViewInfoRef();
  if (view && view->ClassGet() != 1 && qemVSM_isViewID(verb)) return new TryBaseClass;
  if (plot) return Forward(verb, info);
  return new TryBaseClass;
}
