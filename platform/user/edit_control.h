#pragma once
// The standard edit control: a window class holding text and a selection, typing, arrows, Home,
// End and Delete (Shift extends), Cut/Copy/Paste through the clipboard (Ctrl+X/C/V), caret and
// drag selection by mouse, a text limit (the excess refused with a beep and EN_MAXTEXT), ES_NUMBER
// (other characters beep and are dropped), and EN_UPDATE then EN_CHANGE to the parent on every
// change. It paints its text in its font with the selection in the highlight colours, on the face
// colour when read-only, inside WS_EX_CLIENTEDGE or the layer's WS_BORDER. Framework windows that subclass it
// pass their default processing to EditControlProc.
#include "platform/user/window.h"

#pragma GCC visibility push(default)

constexpr UINT WM_NCPAINT = 0x0085, WM_COMMAND = 0x0111, WM_CUT = 0x0300,
               WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_GETLINECOUNT = 0x00BA,
               EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4,
               EM_LINESCROLL = 0x00B6, EM_LIMITTEXT = 0x00C5, EM_SETLIMITTEXT = 0x00C5,
               EM_SETTABSTOPS = 0x00CB, EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF,
               EM_GETLIMITTEXT = 0x00D5;
constexpr WORD EN_SETFOCUS = 0x0100, EN_KILLFOCUS = 0x0200, EN_CHANGE = 0x0300, EN_UPDATE = 0x0400,
               EN_MAXTEXT = 0x0501;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr DWORD ES_LEFT = 0x0000, ES_CENTER = 0x0001, ES_RIGHT = 0x0002, ES_MULTILINE = 0x0004,
                ES_AUTOHSCROLL = 0x0080, ES_READONLY = 0x0800, ES_NUMBER = 0x2000;
constexpr const char* kEditClassName = "EDIT";


// Registers the EDIT class (once) so CreateWindowEx can make plain edit controls.
void RegisterEditControlClass();
LRESULT EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#pragma GCC visibility pop
