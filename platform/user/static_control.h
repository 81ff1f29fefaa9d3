#pragma once
// The standard static control: a window of class "STATIC" that shows its text in the font given
// by WM_SETFONT, on the face colour as dialogs show it. The text types (SS_LEFT, SS_CENTER,
// SS_RIGHT) break the text into lines at blanks to fit the client width and a word longer than
// the width between characters; SS_LEFTNOWORDWRAP keeps each line whole. Without SS_NOPREFIX an
// '&' marks a mnemonic and is not shown ("&&" shows one); a disabled control's text is grey.
// SS_ETCHEDFRAME draws an etched frame round the control. Other types (icons, other frames,
// bitmaps) are not offered: creating one fails with ERROR_INVALID_PARAMETER.
#include "platform/user/window.h"

#pragma GCC visibility push(default)

constexpr DWORD SS_LEFT = 0x0000, SS_CENTER = 0x0001, SS_RIGHT = 0x0002, SS_LEFTNOWORDWRAP = 0x000C,
                SS_ETCHEDFRAME = 0x0012, SS_TYPEMASK = 0x001F, SS_NOPREFIX = 0x0080;
constexpr const char* kStaticClassName = "STATIC";

// Registers the STATIC class (once) so CreateWindowEx can make static controls.
void RegisterStaticControlClass();
// The height in pixels that the control's text takes in its font when laid out at width pixels,
// so a dialog can size the control to show all of it (0 for a window that is gone).
int StaticControlTextHeight(HWND control, int width);
LRESULT StaticControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

#pragma GCC visibility pop
