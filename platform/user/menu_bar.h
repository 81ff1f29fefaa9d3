#pragma once
// The menu bar across the top of a window that has one and the rows of an open popup: where
// each item lies and how it is drawn. The bar is drawn into the window's own surface above the
// client area; a popup is a window of its own that the menu loop opens.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr UINT MF_CHECKED = 0x0008, MF_UNCHECKED = 0x0000, MF_HILITE = 0x0080;

// The item's rectangle on the screen: an item of hwnd's menu bar, or a row of the popup while it
// is open (hwnd may then be 0). FALSE when the menu is neither.
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT position, RECT* rect);
// Sets or clears MF_CHECKED; the previous check state, 0xFFFFFFFF when there is no such item.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);

namespace platform {
// The look of menus, for the layer and for tests that compute where things are.
constexpr int kMenuBarItemPadding = 6;   // each side of a bar item's text
constexpr int kMenuPopupBorder = 3;      // round a popup's rows
constexpr int kMenuRowHeight = 18;       // a text row of a popup
constexpr int kMenuSeparatorHeight = 8;
constexpr int kMenuCheckColumn = 18;     // before a row's text
constexpr int kMenuArrowColumn = 18;     // after it, where a submenu's arrow goes
constexpr int kMenuAcceleratorGap = 16;  // between a row's label and its accelerator text

// A bar item's rectangle in window coordinates (the bar starts at the window's top left).
bool MenuBarItemRect(HWND hwnd, int position, RECT* rect);
// Draws the bar with its highlighted item (-1: none) and puts it on the display.
void PaintMenuBar(HWND hwnd, int highlighted = -1);
void MenuBarGone(HWND hwnd);

// A popup's size and its rows' rectangles, in popup coordinates.
SIZE MenuPopupSize(HMENU menu);
bool MenuPopupRowRect(HMENU menu, int position, RECT* rect);
void PaintMenuPopup(HDC hdc, HMENU menu, int selected);
// The letter an item's & marks, in lower case (0: none).
char MenuMnemonic(HMENU menu, int position);
}  // namespace platform

#pragma GCC visibility pop
