#pragma once
// The window a DC draws into (one from GetDC, GetWindowDC or BeginPaint), or 0 for a memory DC.
#include "platform/gdi/gdi.h"

#pragma GCC visibility push(default)

HWND WindowFromDC(HDC hdc);

#pragma GCC visibility pop
