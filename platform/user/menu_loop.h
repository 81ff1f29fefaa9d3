#pragma once
// The menu loop: a window's menu bar opened by the pointer or the keyboard, its popups shown as
// windows of the layer, and the command chosen sent to the window as WM_COMMAND. The loop takes
// the thread's input while it runs; on a display that waits for no user it ends, choosing
// nothing, once the input queued for it runs out.
#include "platform/gdi/gdi.h"
#include "platform/user/message.h"

#pragma GCC visibility push(default)

constexpr UINT WM_NCMOUSEMOVE = 0x00A0, WM_NCLBUTTONDOWN = 0x00A1, WM_NCLBUTTONUP = 0x00A2,
               WM_NCLBUTTONDBLCLK = 0x00A3, WM_NCRBUTTONDOWN = 0x00A4, WM_NCRBUTTONUP = 0x00A5;
constexpr int HTMENU = 5;
constexpr UINT TPM_LEFTALIGN = 0x0000, TPM_TOPALIGN = 0x0000, TPM_LEFTBUTTON = 0x0000, TPM_RIGHTBUTTON = 0x0002,
               TPM_RETURNCMD = 0x0100;

// A context popup at the screen point (its top left), run by the menu loop for hwnd, which gets
// WM_INITMENUPOPUP, WM_MENUSELECT and WM_ENTERIDLE as for its bar. With TPM_RETURNCMD it answers
// the command chosen (0: none) and sends none; else WM_COMMAND is posted and it answers TRUE.
// FALSE for a bad menu or window, or while another menu loop runs.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND hwnd, const RECT* rect);

namespace platform {
// Default processing: a press on the menu bar (screen point) opens the loop there; Alt or F10
// alone, and Alt with an item's mnemonic, open it from the keyboard. True when a loop ran.
bool MenuBarMouse(HWND hwnd, UINT message, POINT screen);
bool MenuBarKey(HWND hwnd, UINT message, WPARAM wParam);
// The window showing the popup while the loop has it open, else 0.
HWND OpenMenuPopupWindow(HMENU menu);
}  // namespace platform

#pragma GCC visibility pop
