/*
 * Makes heap-allocated menu items from rows, and the popup that takes the list of views. The other
 * fields of a separator row go unread.
 */
#include "qem/views/view_menu_rows.h"

MenuItemInfo* ViewMenuCommand(const ViewMenuRow& row) {
  if (!row.text) return new MenuItemInfo(row.order);
  MenuItemInfo* item = new MenuItemInfo(row.text, row.verb, row.order, kMenuDynamicId, row.state, row.flags, row.key);
  item->SetHintTextID(row.hint);
  return item;
}

MenuItemInfo* ViewSwitchPopup(MenuItemInfoBuf* views) {
  MenuItemInfo* popup = new MenuItemInfo(10537, 260, 1);
  popup->SetHintTextID(10538);
  popup->SetPopupMenu(views);
  return popup;
}
