#pragma once
// Scroll bars: the window bars of WS_VSCROLL and WS_HSCROLL, drawn by the window layer in a
// 16-pixel strip on the right and at the bottom of the client area, inside a child's frame, and the
// "SCROLLBAR" control (SBS_HORZ, SBS_VERT) that fills its own window. Range, page, position and
// track position are 32-bit; WM_VSCROLL and WM_HSCROLL carry the low 16 bits of a thumb position.
// A press on an arrow or the track sends one line or page request, and SB_ENDSCROLL on release;
// dragging the thumb sends SB_THUMBTRACK per move and SB_THUMBPOSITION on release.
#include "platform/gdi/gdi.h"
#include "platform/user/message.h"

#pragma GCC visibility push(default)

constexpr int SB_CTL = 2, SB_BOTH = 3;
constexpr WORD SB_LINEUP = 0, SB_LINELEFT = 0, SB_LINEDOWN = 1, SB_LINERIGHT = 1, SB_PAGEUP = 2,
               SB_PAGELEFT = 2, SB_PAGEDOWN = 3, SB_PAGERIGHT = 3, SB_THUMBPOSITION = 4, SB_THUMBTRACK = 5,
               SB_TOP = 6, SB_BOTTOM = 7, SB_ENDSCROLL = 8;
constexpr UINT SIF_RANGE = 0x1, SIF_PAGE = 0x2, SIF_POS = 0x4, SIF_DISABLENOSCROLL = 0x8, SIF_TRACKPOS = 0x10,
               SIF_ALL = 0x17;
constexpr UINT ESB_ENABLE_BOTH = 0, ESB_DISABLE_LTUP = 1, ESB_DISABLE_RTDN = 2, ESB_DISABLE_BOTH = 3;
constexpr DWORD SBS_HORZ = 0x0000, SBS_VERT = 0x0001;
constexpr const char* kScrollBarClassName = "SCROLLBAR";

struct SCROLLINFO {
  UINT cbSize;
  UINT fMask;
  int nMin;
  int nMax;
  UINT nPage;
  int nPos;
  int nTrackPos;
};

// bar: SB_HORZ or SB_VERT of a window, SB_CTL of a "SCROLLBAR" control. The position is kept
// within min .. max - page + 1. Redraw paints the bar at once.
int SetScrollInfo(HWND hwnd, int bar, const SCROLLINFO* info, BOOL redraw);  // the new position
BOOL GetScrollInfo(HWND hwnd, int bar, SCROLLINFO* info);
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw);
BOOL GetScrollRange(HWND hwnd, int bar, int* min, int* max);
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw);  // the previous position
int GetScrollPos(HWND hwnd, int bar);
// Showing or hiding a window bar resizes the client area and sends WM_SIZE.
BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show);
// A disabled arrow takes no clicks; the thumb moves only while both arrows are enabled.
BOOL EnableScrollBar(HWND hwnd, UINT which, UINT arrows);
// Registers the SCROLLBAR class (once).
void RegisterScrollBarControlClass();
LRESULT ScrollBarControlProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

namespace platform {
// Draws the window bars shown into the window's surface.
void DrawWindowScrollBars(HWND hwnd);
// Default processing of the left button over a window bar or while one tracks: true when taken.
bool WindowScrollBarMouse(HWND hwnd, UINT message, POINT client);
// The rectangles of a bar's parts in window coordinates (a child's frame and caption in), for aiming.
struct ScrollBarParts {
  RECT bar, lessArrow, moreArrow, thumb;
};
bool GetScrollBarParts(HWND hwnd, int bar, ScrollBarParts* parts);
void DropScrollBars(HWND hwnd);
}  // namespace platform

#pragma GCC visibility pop
