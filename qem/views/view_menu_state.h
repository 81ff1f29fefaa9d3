#pragma once
// The enable state a view gives its menu items: the view's own rule for an item's verb where it
// has one, else a popup is on while any item under it is, else the host's state of the item's id.
#include <functional>

#include "platform/kernel/types.h"

class MenuItemInfo;

// Answers the verb's state and sets known, or leaves known false for verbs the view has no rule for.
using ViewVerbRule = std::function<bool(const char* verb, bool& known)>;

bool ViewMenuItemEnabled(MenuItemInfo* item, const ViewVerbRule& rule);
// 0 for ids no item can have; an id the host has no item for takes the host's state.
ULONG ViewMenuIdEnabled(ULONG menuId, const ViewVerbRule& rule);
