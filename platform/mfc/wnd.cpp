/*
 * Links windows to their CWnd objects and turns window messages into virtual calls. CreateEx notes
 * the object being made, and StandardProc binds it to the handle on the first message and enters
 * it in the permanent map. Later messages find the object through that map and go to WindowProc,
 * with the message kept so that Default can pass it on. WM_NCDESTROY ends the link. Handles
 * outside the map are wrapped in temporaries that do not own their window.
 */
#include "platform/mfc/wnd.h"

#include <map>

#include "platform/mfc/dc.h"
#include "platform/mfc/temp_of.h"

namespace {

constexpr const char* kFrameworkClass = "FrameworkWnd";

std::map<HWND, CWnd*>& permanent() {
  // On the heap and never deleted, so objects destroyed during program exit can still look
  // themselves up.
  static auto* m = new std::map<HWND, CWnd*>;
  return *m;
}

thread_local CWnd* creating = nullptr;  // the object whose window is being made, until its first message

}  // namespace

CWnd::~CWnd() {
  // Only the object in the permanent map takes its window down with it; a temporary or an attached
  // object is not found there and leaves the window alone.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) CWnd::DestroyWindow();
}

BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menu, LPVOID param) {
  if (m_hWnd) return FALSE;
  // The fields run height before width and y before x, the reverse of the parameters.
  CREATESTRUCT cs{param, parent, height, width, y, x, style, windowName, exStyle};
  // The hook gets the structure by reference, and its changes are used below. The class name and
  // menu are not taken from it.
  if (!PreCreateWindow(cs)) return FALSE;
  WNDCLASS wc;
  if (!className) className = kFrameworkClass;
  // Compares pointers, which match when a null name was just replaced by the constant. The class
  // is registered on first use only.
  if (className == kFrameworkClass && !GetClassInfo(0, className, &wc)) {
    WNDCLASS fresh{0, StandardProc, 0, 0, 0, kFrameworkClass};
    RegisterClass(&fresh);
  }
  // Kept because this call may run while another object still waits for its first message.
  CWnd* outer = creating;
  creating = this;
  HWND made = CreateWindowEx(cs.dwExStyle, className, cs.lpszName, cs.style, cs.x, cs.y, cs.cx, cs.cy,
                             cs.hwndParent, menu, 0, cs.lpCreateParams);
  // Also drops this object if no message reached StandardProc, so that a later window cannot be
  // bound to it by mistake.
  creating = outer;
  // With a foreign procedure m_hWnd stays 0, so the new window is destroyed and the call fails
  // instead of leaving a window without an object.
  if (made && m_hWnd != made) ::DestroyWindow(made);  // a class whose procedure is not ours
  return made && m_hWnd == made;
}

BOOL CWnd::DestroyWindow() { return m_hWnd ? ::DestroyWindow(m_hWnd) : FALSE; }

// Does not enter the permanent map, so messages are not routed here and the destructor does not
// destroy the window.
BOOL CWnd::Attach(HWND hwnd) {
  if (!hwnd || m_hWnd) return FALSE;
  m_hWnd = hwnd;
  return TRUE;
}

HWND CWnd::Detach() {
  HWND h = m_hWnd;
  m_hWnd = 0;
  return h;
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  auto it = permanent().find(hwnd);
  return it == permanent().end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd) {
  if (CWnd* w = FromHandlePermanent(hwnd)) return w;
  // The check keeps a null or dead handle from getting a temporary.
  return IsWindow(hwnd) ? mfc::TempOf<CWnd, mfc::TempKind::Wnd>(hwnd) : nullptr;
}

CWnd* CWnd::WindowFromPoint(POINT screenPoint) { return FromHandle(::WindowFromPoint(screenPoint)); }

void CWnd::ClientToScreen(POINT* point) const { ::ClientToScreen(m_hWnd, point); }

// Treats the rectangle as two points, left with top and right with bottom, and converts each in
// place.
void CWnd::ClientToScreen(RECT* rect) const {
  if (!rect) return;
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}

void CWnd::GetClientRect(RECT* rect) const {
  // A failed call gives an empty rectangle, so the caller never reads leftover values.
  if (rect && !::GetClientRect(m_hWnd, rect)) *rect = RECT{0, 0, 0, 0};
}

void CWnd::InvalidateRect(const RECT* rect, BOOL erase) { ::InvalidateRect(m_hWnd, rect, erase); }
void CWnd::UpdateWindow() { ::UpdateWindow(m_hWnd); }

CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }

int CWnd::ReleaseDC(CDC* dc) {
  if (!dc) return 0;
  HDC h = dc->m_hDC;
  return h ? ::ReleaseDC(m_hWnd, h) : 0;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_SIZE:
      // The new size is packed in lParam, width in the low word and height in the high one: 50 by
      // 40 arrives as 0x00280032.
      OnSize(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)), HIWORD(static_cast<uintptr_t>(lParam)));
      return 0;
    case WM_PAINT:
      OnPaint();
      return 0;
    default:
      return Default();
  }
}

// Passes on the message as it arrived, from current_, so values a handler changed in its own
// arguments have no effect here.
LRESULT CWnd::Default() { return DefWindowProc(current_.hwnd, current_.message, current_.wParam, current_.lParam); }

void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnPaint() { Default(); }

LRESULT CWnd::StandardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* w = FromHandlePermanent(hwnd);
  if (!w && creating) {
    w = creating;
    // Cleared before the message is handled, so that a window made by a handler is not bound to
    // this object.
    creating = nullptr;
    w->m_hWnd = hwnd;
    permanent()[hwnd] = w;
  }
  if (!w) return DefWindowProc(hwnd, message, wParam, lParam);
  // A handler can cause another message to the same window; saving and restoring lets Default
  // still see the outer message afterwards.
  MSG saved = w->current_;
  w->current_ = MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
  LRESULT result = w->WindowProc(message, wParam, lParam);
  // The last message a window gets. The handle is cleared before PostNcDestroy, so an override may
  // delete the object without its destructor destroying the window again. For the same reason the
  // object is not touched afterwards, and current_ is not restored.
  if (message == WM_NCDESTROY) {
    permanent().erase(hwnd);
    w->m_hWnd = 0;
    w->PostNcDestroy();
    return result;
  }
  w->current_ = saved;
  return result;
}
