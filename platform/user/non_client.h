#pragma once
// The caption bar and the frame of a child window, drawn by the window layer into the window's
// own surface round its client area: the sizing frame of WS_THICKFRAME, or the one-pixel border
// of a caption without one, and the caption of WS_CAPTION with its text and its minimise,
// maximise (restore while maximised) and close buttons. A top level's caption and frame are the
// window manager's. A click on a caption button sends WM_SYSCOMMAND as the button is let go; a
// double click on the caption maximises or restores.
#include "platform/gdi/gdi.h"
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr int HTSYSMENU = 3, HTMINBUTTON = 8, HTMAXBUTTON = 9, HTBORDER = 18, HTCLOSE = 20;

namespace platform {
// Draws the frame and the caption, in the caption's active state, and puts them on the display.
// Nothing for a window that has neither.
void PaintChildFrame(HWND hwnd);
// WM_NCACTIVATE's default: the caption takes the active or the inactive colours.
void SetCaptionActive(HWND hwnd, bool active);
bool CaptionIsActive(HWND hwnd);
// The caption band and its buttons (HTMINBUTTON, HTMAXBUTTON, HTCLOSE) in window coordinates;
// false when the window has no caption or not that button.
bool CaptionPartRect(HWND hwnd, int part, RECT* rect);
// What lies under a screen point of the window: HTCAPTION, a button, HTBORDER over the frame, or
// HTCLIENT over the client area and the window scroll bars.
int NonClientHitTest(HWND hwnd, POINT screen);
// Default processing of WM_NCLBUTTONDOWN and WM_NCLBUTTONUP with their hit-test code.
void CaptionMouse(HWND hwnd, UINT message, int hit);
void CaptionGone(HWND hwnd);
}  // namespace platform

#pragma GCC visibility pop
