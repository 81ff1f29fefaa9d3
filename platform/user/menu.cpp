/*
 * Stores menus as heap records behind kernel handles and keeps two maps by window: its bar menu
 * and its redraw count. Calls that accept either a position or an id go through locate, which
 * yields the owning menu and an index; they then read or change that item in place. Submenus are
 * held as handles and looked up again at each step down. Drawing is left to the menu bar code,
 * reached through PaintMenuBar and MenuBarChanged.
 */
#include "platform/user/menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"
#include "platform/user/menu_bar.h"
#include "platform/user/window.h"

namespace {

struct Item {
  UINT flags;
  UINT id;
  std::string text;
  HMENU sub;
};

struct Menu {
  bool popup;
  std::vector<Item> items;
};

struct Bars {
  std::map<HWND, HMENU> menus;
  std::map<HWND, int> draws;
};

Bars& bars() {
  // Allocated on first use and not freed, so the maps stay usable while static objects are
  // destroyed at exit.
  static auto* b = new Bars;
  return *b;
}

Menu* find(HMENU menu) { return static_cast<Menu*>(platform::HandleLookup(menu, platform::HandleKind::Menu)); }

Menu* findOrFail(HMENU menu) {
  Menu* m = find(menu);
  if (!m) SetLastError(ERROR_INVALID_HANDLE);
  return m;
}

HMENU make(bool popup) {
  auto* m = new Menu{popup, {}};
  HMENU h = platform::HandleRegister(platform::HandleKind::Menu, m);
  // Without a handle nothing could reach the record again, so it is freed and the caller gets 0.
  if (!h) delete m;
  return h;
}

// The menu and index of an item, by position in menu or by id anywhere below it.
bool locate(HMENU menu, UINT item, UINT flags, Menu*& owner, size_t& index) {
  Menu* m = find(menu);
  if (!m) return false;
  // A position counts in this menu alone; submenus are searched by id only.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    owner = m;
    index = item;
    return true;
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const Item& it = m->items[i];
    // Separators are stored with id 0, so without this test a search for id 0 could stop at one.
    if (!(it.flags & MF_POPUP) && !(it.flags & MF_SEPARATOR) && it.id == item) {
      owner = m;
      index = i;
      return true;
    }
    // Depth first in item order: a match inside the popup at index 1 wins over one at index 2. A
    // submenu handle that no longer resolves yields false and the search goes on.
    if ((it.flags & MF_POPUP) && locate(it.sub, item, flags, owner, index)) return true;
  }
  return false;
}

BOOL takeOut(HMENU menu, UINT item, UINT flags, bool destroySubmenu) {
  Menu* owner = nullptr;
  size_t index = 0;
  if (!locate(menu, item, flags, owner, index)) {
    // Looking the menu up again tells a bad handle from a missing item.
    SetLastError(find(menu) ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Read before the erase, which destroys the item holding it.
  HMENU sub = owner->items[index].sub;
  owner->items.erase(owner->items.begin() + static_cast<std::ptrdiff_t>(index));
  if (destroySubmenu && sub) DestroyMenu(sub);
  return TRUE;
}

}  // namespace

HMENU CreateMenu() { return make(false); }
HMENU CreatePopupMenu() { return make(true); }

BOOL DestroyMenu(HMENU menu) {
  Menu* m = findOrFail(menu);
  if (!m) return FALSE;
  // The handle goes first, but the record must last until its items have been walked for submenus.
  platform::HandleRelease(menu, platform::HandleKind::Menu);
  for (const Item& it : m->items)
    if (it.sub) DestroyMenu(it.sub);
  delete m;
  return TRUE;
}

BOOL IsMenu(HMENU menu) { return find(menu) ? TRUE : FALSE; }

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text) {
  Menu* m = findOrFail(menu);
  if (!m) return FALSE;
  if (!(flags & MF_BYPOSITION)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // MF_BYPOSITION describes the call, not the item, so it is dropped and GetMenuState does not
  // report it.
  Item item{flags & ~MF_BYPOSITION, 0, "", 0};
  if (flags & MF_POPUP) {
    HMENU sub = static_cast<HMENU>(id);
    // The submenu handle arrives in the id argument and must fit 32 bits. A menu may not be put
    // into itself, or locate could descend into it without end.
    if (id > 0xFFFFFFFFu || !find(sub) || sub == menu) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    item.sub = sub;
  } else if (!(flags & MF_SEPARATOR)) {
    item.id = static_cast<UINT>(id & 0xFFFFFFFFu);
  }
  if (!(flags & MF_SEPARATOR) && text) item.text = text;
  // Clamping makes large positions append: with 3 items, 0xFFFFFFFF becomes 3, the end.
  size_t at = std::min<size_t>(position, m->items.size());
  m->items.insert(m->items.begin() + static_cast<std::ptrdiff_t>(at), item);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text) {
  return InsertMenu(menu, 0xFFFFFFFFu, flags | MF_BYPOSITION, id, text);
}

BOOL DeleteMenu(HMENU menu, UINT item, UINT flags) { return takeOut(menu, item, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags) { return takeOut(menu, item, flags, false); }

int GetMenuItemCount(HMENU menu) {
  Menu* m = findOrFail(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
  return m->items[static_cast<size_t>(position)].sub;
}

UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = find(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFFFFFFu;
  const Item& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? 0xFFFFFFFFu : it.id;
}

int GetMenuString(HMENU menu, UINT item, char* text, int max, UINT flags) {
  Menu* owner = nullptr;
  size_t index = 0;
  if (!locate(menu, item, flags, owner, index)) return 0;
  const std::string& label = owner->items[index].text;
  // Answered before max is looked at, so a caller can ask for the length with max 0.
  if (!text) return static_cast<int>(label.size());
  if (max <= 0) return 0;
  // One place is kept for the zero: max 5 on "Options" copies "Opti" and returns 4.
  size_t n = std::min(label.size(), static_cast<size_t>(max - 1));
  std::memcpy(text, label.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  Menu* owner = nullptr;
  size_t index = 0;
  if (!locate(menu, item, flags, owner, index)) return 0xFFFFFFFFu;
  return owner->items[index].flags;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  Menu* owner = nullptr;
  size_t index = 0;
  if (!locate(menu, item, enable & MF_BYPOSITION, owner, index)) return 0xFFFFFFFFu;
  UINT& flags = owner->items[index].flags;
  UINT previous = flags & (MF_GRAYED | MF_DISABLED);
  // Other bits survive: flags 0x9 (checked, grayed) with enable 0x2 become 0xA, and 0x1 is
  // returned.
  flags = (flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return previous;
}

HMENU GetMenu(HWND hwnd) {
  if (!IsWindow(hwnd)) return 0;
  auto it = bars().menus.find(hwnd);
  return it == bars().menus.end() ? 0 : it->second;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  if (!IsWindow(hwnd) || (menu && !find(menu))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Taken before the map changes, so setting the same menu again sends no change notice. The
  // earlier menu is not destroyed.
  HMENU before = GetMenu(hwnd);
  if (menu)
    bars().menus[hwnd] = menu;
  else
    bars().menus.erase(hwnd);
  if (before != menu) platform::MenuBarChanged(hwnd);
  return TRUE;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  Menu* owner = nullptr;
  size_t index = 0;
  if (!locate(menu, item, check & MF_BYPOSITION, owner, index)) return 0xFFFFFFFFu;
  UINT& flags = owner->items[index].flags;
  DWORD previous = flags & MF_CHECKED;
  flags = (flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return previous;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // A first call creates the entry at 0 and makes it 1. Calls count even when the window has no
  // bar to paint.
  ++bars().draws[hwnd];
  platform::PaintMenuBar(hwnd);
  return TRUE;
}

namespace platform {
void MenuBarGone(HWND hwnd) {
  // Both entries go, so a later window with the same handle value starts without a bar and with
  // count 0. The menu itself is left alone.
  bars().menus.erase(hwnd);
  bars().draws.erase(hwnd);
}

int MenuBarDrawCount(HWND hwnd) {
  auto it = bars().draws.find(hwnd);
  return it == bars().draws.end() ? 0 : it->second;
}
}  // namespace platform
