#pragma once
// Menus as values: menu bars and popups made, filled and emptied by position, attached to
// windows and read back. Positions shift on insert and delete as Win32's do, because callers
// keep item positions and rely on that. The window layer draws a window's bar (menu_bar.h) and
// runs the menu loop over it; DrawMenuBar redraws the bar and counts, so tests can see that a
// bar was refreshed.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

typedef uintptr_t UINT_PTR;

constexpr UINT MF_STRING = 0x0000, MF_BYCOMMAND = 0x0000, MF_GRAYED = 0x0001, MF_DISABLED = 0x0002,
               MF_POPUP = 0x0010, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800, MF_ENABLED = 0x0000,
               MF_MENUBARBREAK = 0x0020, MF_MENUBREAK = 0x0040, MF_SYSMENU = 0x2000;
// The menu loop's messages to the menu's owner. WM_MENUSELECT: LOWORD(wParam) the item's id (its
// position for a popup), HIWORD(wParam) its flags (0xFFFF and a null menu when the menu closes),
// lParam the menu. WM_INITMENUPOPUP: wParam the popup, LOWORD(lParam) its position, HIWORD(lParam)
// TRUE for the system menu. WM_ENTERIDLE: wParam MSGF_MENU, lParam the menu's window.
constexpr UINT WM_INITMENUPOPUP = 0x0117, WM_MENUSELECT = 0x011F, WM_ENTERIDLE = 0x0121;
constexpr UINT MSGF_MENU = 2;

HMENU CreateMenu();
HMENU CreatePopupMenu();
// Destroys the menu and every submenu it holds.
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);

// By position only: an item is inserted before the position, or appended when the position is
// the count or past it (0xFFFFFFFF appends). For MF_POPUP the id is the submenu's handle, which
// the menu then owns. MF_BYCOMMAND insertion is not offered and fails.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text);
// Removes an item; a popup item takes its submenu with it. MF_BYCOMMAND searches submenus too.
BOOL DeleteMenu(HMENU menu, UINT item, UINT flags);
// Removes an item but leaves its submenu alive for the caller.
BOOL RemoveMenu(HMENU menu, UINT item, UINT flags);

int GetMenuItemCount(HMENU menu);  // -1 for a menu that is not there
HMENU GetSubMenu(HMENU menu, int position);  // 0 unless the item there is a popup
// The item's id; 0xFFFFFFFF for a popup or a position outside the menu, 0 for a separator.
UINT GetMenuItemID(HMENU menu, int position);
// Copies at most max - 1 characters and a terminating zero; the count copied. A null text
// answers the label's length.
int GetMenuString(HMENU menu, UINT item, char* text, int max, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);  // the item's flags; 0xFFFFFFFF when none
// Sets the item's MF_GRAYED and MF_DISABLED bits from enable; the previous two bits, 0xFFFFFFFF
// when there is no such item.
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable);

HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);  // the window's menu bar; 0 removes it
BOOL DrawMenuBar(HWND hwnd);

namespace platform {
// How often DrawMenuBar was called for the window.
int MenuBarDrawCount(HWND hwnd);
}  // namespace platform

#pragma GCC visibility pop
