#pragma once
// Client coordinates of a window to screen coordinates: the client area is the whole window, so
// the offset is the window's place on the screen.
#include "platform/gdi/gdi.h"

BOOL ClientToScreen(HWND hwnd, POINT* point);
