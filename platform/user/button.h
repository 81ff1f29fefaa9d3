#pragma once
// The standard button: a window of class "BUTTON" that is a push button, a default push button,
// a check box (plain, automatic, three-state), a radio button (plain or automatic) or a group
// box. A press and a release inside it, or Space, clicks it: an automatic kind changes its own
// check (an automatic radio clears the other automatic radios of its WS_GROUP run) and the parent
// gets WM_COMMAND with BN_CLICKED. It paints in the system colours with the font of WM_SETFONT.
// Other kinds (owner-drawn, user buttons) are not offered: making one fails with
// ERROR_INVALID_PARAMETER.
#include "platform/user/window.h"

#pragma GCC visibility push(default)

constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
                BS_AUTORADIOBUTTON = 0x9, BS_TYPEMASK = 0xF;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
               BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5;
constexpr WPARAM BST_UNCHECKED = 0, BST_CHECKED = 1, BST_INDETERMINATE = 2, BST_PUSHED = 4, BST_FOCUS = 8;
constexpr WORD BN_CLICKED = 0;
constexpr const char* kButtonClassName = "BUTTON";

// Registers the BUTTON class (once).
void RegisterButtonControlClass();
LRESULT ButtonControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#pragma GCC visibility pop
