#pragma once
// The system menu of a window: a copy per window that the caller may edit, made on first ask
// and given back to the standard one with revert.
#include "platform/user/menu.h"

#pragma GCC visibility push(default)

constexpr UINT SC_SIZE = 0xF000, SC_MOVE = 0xF010, SC_MINIMIZE = 0xF020, SC_MAXIMIZE = 0xF030,
               SC_NEXTWINDOW = 0xF040, SC_CLOSE = 0xF060, SC_RESTORE = 0xF120;

// Restore, Move, Size, Minimize, Maximize, a separator and Close, with Next after them for an MDI
// child (WS_EX_MDICHILD). With revert the copy goes and the answer is 0.
HMENU GetSystemMenu(HWND hwnd, BOOL revert);

#pragma GCC visibility pop
