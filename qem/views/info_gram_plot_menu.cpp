// The notes view's menu and ribbon, and the states it gives their commands: the clipboard verbs
// follow the pane, everything else the host.
#include <cstring>
#include <string>

#include "platform/user/clipboard.h"
#include "qem/charts/charts_functions.h"
#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/frame/mv_ribbon.h"
#include "qem/frame/ribbon_gadget_info.h"
#include "qem/library/library_functions.h"
#include "qem/views/info_gram_plot.h"
#include "qem/views/info_pane.h"
#include "grafon/windows/mv_window.h"
#include "qem/views/view_menu_rows.h"
#include "qem/views/view_verb_info.h"

namespace {

constexpr unsigned char kVirtKey = 1;
constexpr unsigned short kF1 = 112, kF2 = 113, kF3 = 114, kF4 = 115;
constexpr ULONG kNotesClass = 5, kNotesView = 8;
// Lies outside the 0 and 1 of a real state, so callers can tell "not ours" from "disabled".
constexpr int kHostsState = -1;

// Hints are texts of the language server as the menu is built.
void hintAsText(MenuItemInfo* item, unsigned hint) {
  // Falls back to the hint's number when the language server has no text for it.
  const char* text = qemLangStr(hint);
  if (text) item->SetHintText(text);
  else item->SetHintTextID(hint);
}

MenuItemInfo* command(const ViewMenuRow& e) {
  // A row without text becomes an item built from its order alone, with no verb or hint.
  if (!e.text) return new MenuItemInfo(e.order);
  MenuItemInfo* item = new MenuItemInfo(e.text, e.verb, e.order, kMenuDynamicId, e.state, e.flags, e.key);
  // ClassPtLabel keeps its hint as a number, while the other rows take the text.
  if (e.verb && std::strcmp(e.verb, "ClassPtLabel") == 0) item->SetHintTextID(e.hint);
  else hintAsText(item, e.hint);
  return item;
}

MenuItemInfo* popup(unsigned order, unsigned text, unsigned hint, MenuItemInfoBuf* items) {
  MenuItemInfo* p = new MenuItemInfo(text, order, 1);
  hintAsText(p, hint);
  p->SetPopupMenu(items);
  return p;
}

// Builds the children from a fixed table, whose length the compiler deduces, and hands them to the
// overload above.
template <size_t N>
MenuItemInfo* popup(unsigned order, unsigned text, unsigned hint, const ViewMenuRow (&children)[N]) {
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  for (const ViewMenuRow& e : children) AppendMenuItem(items, command(e));
  return popup(order, text, hint, items);
}

// The base's items carry hint numbers; they take the text too.
MenuItemInfo* withHintText(MenuItemInfo* item) {
  if (const char* text = item->GetItemHintText(nullptr)) {
    // Copied first, because the returned text may belong to the very item whose hint is about to
    // be replaced.
    std::string kept = text;
    item->SetHintText(kept.c_str());
  }
  return item;
}

// Notes have no tools: the keys stay taken, the commands do nothing.
constexpr ViewMenuRow kTools[] = {{100, 10527, "", 10528, 0, kVirtKey, kF1},
                                  {101, 10529, "", 10530, 0, kVirtKey, kF2},
                                  {102, 10531, "", 10532, 0, kVirtKey, kF3},
                                  {103, 10533, "", 10534, 0, kVirtKey, kF4}};

// Accepts a null verb, which then matches no name.
bool is(const char* verb, const char* name) { return verb && std::strcmp(verb, name) == 0; }

}  // namespace

// Builds the view's own popup and appends it to the common menu, or to an empty one if there is
// none. The order numbers leave gaps between the entries.
MenuItemInfoBuf* InfoGramPlot::EnumMenuItems() {
  MenuItemInfoBuf* menu = qemGenCommonMenuItems();
  if (!menu) menu = new MenuItemInfoBuf(0, 0, 1);
  MenuItemInfoBuf* items = new MenuItemInfoBuf(0, 0, 1);
  AppendMenuItem(items, popup(100, 10501, 10502, kPointLabelRows));
  AppendMenuItem(items, popup(120, 10509, 10510, kAxisLabelRows));
  AppendMenuItem(items, popup(140, 10515, 10516, kScalingRows));
  AppendMenuItem(items, new MenuItemInfo(160));
  AppendMenuItem(items, withHintText(CreateZoomMenuItem()));
  AppendMenuItem(items, withHintText(CreateUnZoomMenuItem()));
  AppendMenuItem(items, new MenuItemInfo(220));
  AppendMenuItem(items, popup(240, 10525, 10526, kTools));
  MenuItemInfoBuf* views = new MenuItemInfoBuf(0, 0, 1);
  qemVSMAddViewSelectionMenuItems(GetHEXCLUDE(), ViewInfoRef(), views, kNotesClass, kNotesView);
  AppendMenuItem(items, popup(260, 10537, 10538, views));
  MenuItemInfo* own = new MenuItemInfo(10500, 900, 1);
  own->SetPopupMenu(items);
  AppendMenuItem(menu, own);
  return menu;
}

// Adds the clipboard buttons to the caller's buffer or to a new one. The view selection gadgets
// are added only to a new one, so a caller passing a buffer gets the separation and the three
// buttons alone.
RibbonGadgetInfoBuf* InfoGramPlot::EnumRibbonGadgets(RibbonGadgetInfoBuf* buffer) {
  const bool given = buffer != nullptr;
  if (!buffer) buffer = new RibbonGadgetInfoBuf;
  HINSTANCE module = qemHInstance();
  buffer->Add(new RibbonGadgetInfo(static_cast<int>(qemRibbonSeparation())), 40000);
  buffer->Add(new RibbonGadgetInfo(module, "SHARED_BMP_CUT", "EditCut", 1, 0, 100), 40600);
  buffer->Add(new RibbonGadgetInfo(module, "SHARED_BMP_COPY", "EditCopy", 1, 0, 100), 40700);
  buffer->Add(new RibbonGadgetInfo(module, "SHARED_BMP_PASTE", "EditPaste", 1, 0, 100), 40800);
  if (!given) qemVSMAddViewSelectionGadgets(GetHEXCLUDE(), ViewInfoRef(), buffer, kNotesClass, kNotesView);
  return buffer;
}

bool InfoGramPlot::ClipboardHasText(HWND window) const {
  // The pane's window stands in when none is given. If another program holds the clipboard,
  // opening it fails and the answer is no text.
  if (!pane_ || !OpenClipboard(window ? window : pane_->GetWnd())) return false;
  const bool text = IsClipboardFormatAvailable(CF_TEXT) != 0;
  // An open clipboard would block other programs, so it is closed before returning.
  CloseClipboard();
  return text;
}

// Cut and copy follow the pane's selected text, paste the clipboard, and the metafile verbs the
// capture setting. Other verbs, a null one included, yield kHostsState.
int InfoGramPlot::CommandState(const char* verb, HWND window) const {
  if (is(verb, "EditCut") || is(verb, "EditCopy")) return pane_ && pane_->HasSelectedText() ? 1 : 0;
  if (is(verb, "EditPaste")) return ClipboardHasText(window) ? 1 : 0;
  if (is(verb, "EditCopyEMF") || is(verb, "EditCopyEMFFile")) return IsMetafileCaptureAllowed() ? 1 : 0;
  return kHostsState;
}

// Settles a menu item's state in three steps: the view's own verbs first, then a popup by its
// children, and finally the host's own state.
ULONG InfoGramPlot::GetEnabled(ULONG menuId, ViewVerbInfo* info) {
  if (menuId == 0 || menuId == 0xFFFFFFFF) return 0;
  MvApplication* app = qemApp();
  if (!app) return 0;
  MenuItemInfo* item = app->GetMenuItem(static_cast<unsigned>(menuId));
  MvWindow* window = info ? info->GetWindow() : nullptr;
  const int state = item ? CommandState(item->GetVerb(), window ? window->GetWindowHandle() : 0) : kHostsState;
  if (state != kHostsState) return static_cast<ULONG>(state);
  if (MenuItemInfoBuf* children = item ? item->GetPopupMenu() : nullptr) {
    for (UINT k = 0; k < MenuItemCount(children); ++k) {
      MenuItemInfo* child = MenuItemAt(children, k);
      // One enabled child is enough to enable a popup, so the search stops there. Nested popups
      // are resolved by the same call.
      if (child && GetEnabled(static_cast<ULONG>(child->GetMenuID()), info) != 0) return 1;
    }
    // Reached when no child is enabled, which covers an empty popup too.
    return 0;
  }
  return app->GetMenuItemEnableState(static_cast<unsigned>(menuId)) != 0 ? 1 : 0;
}

// Sets a ribbon button from the same clipboard states as the menu, and disables a button with any
// other verb.
void InfoGramPlot::EnableRibbonItem(ViewVerbInfo* info) {
  const ULONG id = info ? info->GetMenuID() : 0;
  if (id == 0 || id == 0xFFFFFFFF) return;
  MvApplication* app = qemApp();
  MvRibbon* ribbon = app ? app->GetRibbon() : nullptr;
  RibbonGadgetInfo* button = ribbon ? ribbon->GetInfo(static_cast<int>(id)) : nullptr;
  if (!button) return;
  const char* verb = button->GetVerb();
  MvWindow* window = info->GetWindow();
  const bool clipboard = is(verb, "EditCut") || is(verb, "EditCopy") || is(verb, "EditPaste");
  // The three clipboard verbs get 0 or 1 from CommandState, so kHostsState does not reach
  // SetEnabled.
  button->SetEnabled(clipboard ? CommandState(verb, window ? window->GetWindowHandle() : 0) : 0);
}
