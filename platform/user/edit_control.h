#pragma once
// The standard edit control: a window class holding text and a selection, typing, Cut/Copy/Paste
// through the clipboard and EN_CHANGE to the parent. Framework windows that subclass it pass
// their default processing to EditControlProc.
#include "platform/user/window.h"

constexpr UINT WM_NCPAINT = 0x0085, WM_COMMAND = 0x0111, WM_CUT = 0x0300,
               WM_COPY = 0x0301, WM_PASTE = 0x0302, WM_CLEAR = 0x0303;
constexpr UINT EM_GETSEL = 0x00B0, EM_SETSEL = 0x00B1, EM_GETRECT = 0x00B2, EM_GETLINECOUNT = 0x00BA,
               EM_LINEINDEX = 0x00BB, EM_LINELENGTH = 0x00C1, EM_REPLACESEL = 0x00C2, EM_GETLINE = 0x00C4,
               EM_SETTABSTOPS = 0x00CB, EM_GETFIRSTVISIBLELINE = 0x00CE, EM_SETREADONLY = 0x00CF;
constexpr WORD EN_CHANGE = 0x0300;
constexpr int SW_SHOWNOACTIVATE = 4;
constexpr DWORD ES_MULTILINE = 0x0004, ES_READONLY = 0x0800;
constexpr const char* kEditClassName = "EDIT";


// Registers the EDIT class (once) so CreateWindowEx can make plain edit controls.
void RegisterEditControlClass();
LRESULT EditControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
