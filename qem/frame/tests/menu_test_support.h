/*
 * Lets a test write a whole menu tree as one nested expression, with popupItem wrapping its
 * children in a list from menuList.
 */
#pragma once
// Small builders of menu descriptions for the frame tests.
#include <initializer_list>

#include "qem/frame/menu_item_info.h"

inline MenuItemInfoBuf* menuList(std::initializer_list<MenuItemInfo*> items) {
  auto* list = new MenuItemInfoBuf(0, 0, 1);
  for (MenuItemInfo* item : items) AppendMenuItem(list, item);
  return list;
}

inline MenuItemInfo* popupItem(const char* text, unsigned order, std::initializer_list<MenuItemInfo*> children,
                               int state = 1) {
  auto* popup = new MenuItemInfo(text, order, state);
  popup->SetPopupMenu(menuList(children));
  return popup;
}

// Without an id the entry is dynamic and gets its number when it is placed; without a verb its
// text serves as the verb, so searches by verb find it by its label.
inline MenuItemInfo* entryItem(const char* text, unsigned order, unsigned id = kMenuDynamicId, int state = 1,
                               const char* verb = nullptr, BYTE accelFlags = 0, WORD accelKey = 0) {
  return new MenuItemInfo(text, verb ? verb : text, order, id, state, accelFlags, accelKey);
}
