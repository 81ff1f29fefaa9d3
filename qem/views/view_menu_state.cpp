/*
 * Works out whether a menu item is on. ViewMenuIdEnabled turns an id into the host's item and
 * passes it to ViewMenuItemEnabled, which calls itself for the items of a popup with the same
 * rule.
 */
#include "qem/views/view_menu_state.h"

#include "qem/frame/menu_item_info.h"
#include "qem/frame/mv_application.h"
#include "qem/library/library_functions.h"

bool ViewMenuItemEnabled(MenuItemInfo* item, const ViewVerbRule& rule) {
  if (!item) return false;
  if (const char* verb = item->GetVerb(); verb && *verb) {
    bool known = false;
    const bool on = rule(verb, known);
    // A verb the rule does not know falls through to the tests below and does not count as off.
    if (known) return on;
  }
  if (MenuItemInfoBuf* children = item->GetPopupMenu()) {
    for (UINT k = 0; k < MenuItemCount(children); ++k)
      if (ViewMenuItemEnabled(MenuItemAt(children, k), rule)) return true;
    // An empty popup is off, and the host is not asked.
    return false;
  }
  MvApplication* app = qemApp();
  return app && app->GetMenuItemEnableState(static_cast<unsigned>(item->GetMenuID())) != 0;
}

ULONG ViewMenuIdEnabled(ULONG menuId, const ViewVerbRule& rule) {
  if (menuId == 0 || menuId == 0xFFFFFFFF) return 0;
  MvApplication* app = qemApp();
  MenuItemInfo* item = app ? app->GetMenuItem(static_cast<unsigned>(menuId)) : nullptr;
  if (!item) return app && app->GetMenuItemEnableState(static_cast<unsigned>(menuId)) != 0 ? 1 : 0;
  return ViewMenuItemEnabled(item, rule) ? 1 : 0;
}
