#pragma once
// Windows on a headless display: classes, a tree of windows each painting into a pixel buffer
// of its own, messages sent straight to the window procedure, invalidation and paint, focus,
// capture, enabling, placement and the screen size. Tests drive it with SendMessage and injected
// input and read the pixels back through the window's DC.
#include "platform/gdi/gdi.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/message.h"
#include "platform/user/scroll_bar.h"

#pragma GCC visibility push(default)

constexpr UINT WM_CREATE = 0x0001, WM_DESTROY = 0x0002, WM_MOVE = 0x0003, WM_SIZE = 0x0005,
               WM_ACTIVATE = 0x0006, WM_SETFOCUS = 0x0007, WM_KILLFOCUS = 0x0008, WM_ENABLE = 0x000A,
               WM_SETTEXT = 0x000C, WM_GETTEXT = 0x000D, WM_PAINT = 0x000F, WM_CLOSE = 0x0010,
               WM_ERASEBKGND = 0x0014, WM_ICONERASEBKGND = 0x0027, WM_SETFONT = 0x0030, WM_GETFONT = 0x0031,
               WM_QUERYDRAGICON = 0x0037, WM_SETICON = 0x0080, WM_NCDESTROY = 0x0082, WM_HSCROLL = 0x0114,
               WM_VSCROLL = 0x0115, WM_MDIACTIVATE = 0x0222, WM_SYSCOMMAND = 0x0112, WM_NCACTIVATE = 0x0086;

constexpr DWORD WS_OVERLAPPED = 0x00000000, WS_HSCROLL = 0x00100000, WS_VSCROLL = 0x00200000,
                WS_OVERLAPPEDWINDOW = 0x00CF0000, WS_CLIPCHILDREN = 0x02000000,
                WS_CLIPSIBLINGS = 0x04000000, WS_MAXIMIZE = 0x01000000, WS_VISIBLE = 0x10000000, WS_MINIMIZE = 0x20000000,
                WS_DISABLED = 0x08000000, WS_CHILD = 0x40000000, WS_POPUP = 0x80000000, WS_GROUP = 0x00020000,
                WS_TABSTOP = 0x00010000, WS_BORDER = 0x00800000, WS_DLGFRAME = 0x00400000,
                WS_CAPTION = 0x00C00000, WS_SYSMENU = 0x00080000, WS_THICKFRAME = 0x00040000,
                WS_MINIMIZEBOX = 0x00020000, WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_ACCEPTFILES = 0x00000010, WS_EX_MDICHILD = 0x00000040, WS_EX_CLIENTEDGE = 0x00000200;
constexpr UINT CS_DBLCLKS = 0x0008;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;

constexpr int CW_USEDEFAULT = static_cast<int>(0x80000000u);
constexpr int GWL_EXSTYLE = -20, GWL_STYLE = -16, GCL_STYLE = -26;
constexpr int SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXVSCROLL = 2, SM_CYHSCROLL = 3, SM_CYVTHUMB = 9,
              SM_CXHTHUMB = 10, SM_CYVSCROLL = 20, SM_CXHSCROLL = 21,
              SM_CYMENU = 15, SM_CYCAPTION = 4, SM_CXBORDER = 5, SM_CYBORDER = 6, SM_CXSIZE = 30, SM_CYSIZE = 31,
              SM_CXFRAME = 32, SM_CYFRAME = 33;
constexpr int SB_HORZ = 0, SB_VERT = 1;
constexpr int SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3, SW_MAXIMIZE = 3,
              SW_SHOW = 5, SW_SHOWMINNOACTIVE = 7, SW_RESTORE = 9;
constexpr UINT WPF_SETMINPOSITION = 0x0001, WPF_RESTORETOMAXIMIZED = 0x0002;
constexpr UINT SWP_NOSIZE = 0x0001, SWP_NOMOVE = 0x0002, SWP_NOZORDER = 0x0004,
               SWP_NOREDRAW = 0x0008, SWP_NOACTIVATE = 0x0010, SWP_FRAMECHANGED = 0x0020,
               SWP_NOOWNERZORDER = 0x0200;
constexpr HWND HWND_TOP = 0, HWND_BOTTOM = 1;
constexpr UINT GW_HWNDNEXT = 2, GW_HWNDPREV = 3, GW_OWNER = 4, GW_CHILD = 5;
constexpr UINT SIZE_RESTORED = 0, SIZE_MINIMIZED = 1, SIZE_MAXIMIZED = 2;

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  HINSTANCE hInstance;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // 0: the background is left as it is
  const char* lpszClassName;
};

struct CREATESTRUCT {
  void* lpCreateParams;
  HWND hwndParent;
  int cy, cx, y, x;
  DWORD style;
  const char* lpszName;
  DWORD dwExStyle;
};

// A window's shown state and its normal, minimised and maximised places (44 bytes).
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "WINDOWPLACEMENT keeps its 44 bytes");

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;
  RECT rcPaint;
};

inline WORD LOWORD(uintptr_t v) { return static_cast<WORD>(v & 0xFFFF); }
inline WORD HIWORD(uintptr_t v) { return static_cast<WORD>((v >> 16) & 0xFFFF); }
inline LPARAM MAKELPARAM(int lo, int hi) {
  return static_cast<LPARAM>((static_cast<uint32_t>(hi & 0xFFFF) << 16) | static_cast<uint32_t>(lo & 0xFFFF));
}
inline WPARAM MAKEWPARAM(int lo, int hi) { return static_cast<WPARAM>(MAKELPARAM(lo, hi)); }

BOOL RegisterClass(const WNDCLASS* wc);
BOOL UnregisterClass(const char* name, HINSTANCE module);
BOOL GetClassInfo(HINSTANCE module, const char* name, WNDCLASS* wc);

// Sends WM_CREATE with the CREATESTRUCT; a window whose WM_CREATE answers -1 is not made.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* title, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE module, void* param);
// Children go first; each window gets WM_DESTROY and then WM_NCDESTROY.
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);
// A popup's owner, else the parent.
HWND GetParent(HWND hwnd);
// Siblings in Z order (GW_HWNDNEXT is the one below), the topmost child, a popup's owner.
HWND GetWindow(HWND hwnd, UINT relation);
// A child's id is the menu argument it was made with.
int GetDlgCtrlID(HWND hwnd);
int GetClassName(HWND hwnd, char* name, int size);  // the length copied
HWND GetDlgItem(HWND parent, int id);
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

BOOL SetWindowText(HWND hwnd, const char* text);
int GetWindowText(HWND hwnd, char* text, int size);
LONG GetWindowLong(HWND hwnd, int index);
LONG SetWindowLong(HWND hwnd, int index, LONG value);  // the previous value
DWORD GetClassLong(HWND hwnd, int index);  // GCL_STYLE: the class style
// Gives the window another procedure (which passes on what it leaves to the one answered);
// nullptr for an unknown window or no procedure, and nothing changes.
WNDPROC SubclassWindowProc(HWND hwnd, WNDPROC proc);

// The client area is the window less the strips of a child's frame and caption, of the window
// scroll bars shown and of a top level's menu bar; client coordinates start at its top left.
BOOL GetClientRect(HWND hwnd, RECT* rect);
BOOL GetWindowRect(HWND hwnd, RECT* rect);  // in screen coordinates
BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint);
// Unless SWP_NOZORDER: HWND_TOP, HWND_BOTTOM or just below the sibling after. SWP_FRAMECHANGED
// sends WM_SIZE when the client area changed with the style.
BOOL SetWindowPos(HWND hwnd, HWND after, int x, int y, int width, int height, UINT flags);
BOOL ShowWindow(HWND hwnd, int show);
BOOL IsIconic(HWND hwnd);
BOOL IsZoomed(HWND hwnd);  // maximised
// The shown state and the normal place (parent client coordinates; the screen for a top level).
// The record's length must be 44; the show states taken are 0, 1, 2, 3 and 7.
BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement);
BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement);
BOOL ClientToScreen(HWND hwnd, POINT* point);
BOOL ScreenToClient(HWND hwnd, POINT* point);
// A disabled window gets no input; answers whether it was disabled before.
BOOL EnableWindow(HWND hwnd, BOOL enable);
BOOL IsWindowEnabled(HWND hwnd);
// The window and all its parents shown.
BOOL IsWindowVisible(HWND hwnd);
UINT GetDoubleClickTime();  // milliseconds

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);  // null: the whole client area
BOOL ValidateRect(HWND hwnd, const RECT* rect);
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
BOOL UpdateWindow(HWND hwnd);  // sends WM_PAINT when something is invalid
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A DC over the window's whole pixel buffer, the menu bar's, caption's and frame's strips
// included (GetDC and BeginPaint draw in the client's coordinates).
HDC GetWindowDC(HWND hwnd);

HWND SetFocus(HWND hwnd);  // the previous focus
HWND GetFocus();
// The deepest visible window whose rectangle holds the screen point, 0 over none. Among
// siblings the topmost in Z order wins; a new window is made on top.
HWND WindowFromPoint(POINT point);
// Whether the point lies in the rectangle: right and bottom edges are outside.
BOOL PtInRect(const RECT* rect, POINT point);

HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

int GetSystemMetrics(int index);

HICON LoadIcon(HINSTANCE module, const char* name);  // 0 for a null name
BOOL DestroyIcon(HICON icon);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);

namespace platform {
// The height of the window's menu bar strip: SM_CYMENU for a top level with a menu, else 0.
int MenuBarHeight(HWND hwnd);
// A child's frame (sizing frame, or the border of a caption without one) and caption heights;
// 0 for a top level, whose caption and frame are the window manager's.
int FrameWidth(HWND hwnd);
int CaptionHeight(HWND hwnd);
// After SetMenu: the client area moves under the new bar (or up to the top without one).
void MenuBarChanged(HWND hwnd);
// Sends WM_SIZE when the client size differs from the one last sent (a bar shown or hidden).
void ClientAreaChanged(HWND hwnd);
// Frees the window's copy of the system menu as the window goes.
void DropSystemMenu(HWND hwnd);
// Test and batch input: the screen size.
void SetScreenSize(int width, int height);
// For input: the deepest window under the screen point reached through enabled windows only;
// 0 over none or over a disabled top level.
HWND InputWindowFromPoint(POINT point);
// For the message queue: a visible window of the calling thread (hwnd itself when not 0) whose
// update region is not empty, or 0; it looks only at the windows that have something to paint.
HWND WindowToPaint(HWND hwnd);
// Called with every message that reaches default processing, so tests can see what did.
using DefaultProcessingHook = void (*)(HWND hwnd, UINT message);
DefaultProcessingHook SetDefaultProcessingHook(DefaultProcessingHook hook);
// The number of windows alive, for tests that check nothing is left behind.
size_t WindowCount();
}  // namespace platform

#pragma GCC visibility pop
