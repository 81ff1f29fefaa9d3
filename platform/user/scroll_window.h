#pragma once
// Scrolling the pixels of a window or a DC: the pixels of the scroll rectangle that stay inside
// the clip rectangle move, and the strip they leave uncovered is returned (and, for a window,
// invalidated on request).
#include "platform/user/window.h"

#pragma GCC visibility push(default)

constexpr UINT SW_SCROLLCHILDREN = 0x0001, SW_INVALIDATE = 0x0002, SW_ERASE = 0x0004;

// scroll and clip are in the DC's coordinates; null stands for the whole surface. The strip goes
// to update (its box) and updateRegion when given.
BOOL ScrollDC(HDC hdc, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion, RECT* update);
// Within the client area; SW_SCROLLCHILDREN moves the children the scroll rectangle holds (all
// of them when it is null). The region type of the strip, ERROR for a window that is not there.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip, HRGN updateRegion,
                   RECT* update, UINT flags);
// ScrollWindowEx invalidating and erasing the strip; a null scroll rectangle moves the children.
BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scroll, const RECT* clip);

#pragma GCC visibility pop
