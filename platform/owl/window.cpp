/*
 * Binds window handles to C++ objects through one map, and routes system messages to the object's
 * virtual WindowProc. Create makes the window, StandardProc binds it on its first message, and
 * WM_NCDESTROY unbinds it. The message in progress is kept in current_, which DefaultProcessing
 * passes on to the system.
 */
#include "platform/owl/window.h"

#include "platform/user/cursor.h"

namespace {

// Allocated once and not freed, so windows destroyed during static destruction can still use the
// map.
std::map<HWND, TWindow*>& windows() {
  static auto* m = new std::map<HWND, TWindow*>;
  return *m;
}

TWindow* creating = nullptr;  // the object whose window is being made, until WM_CREATE finds it

}  // namespace

TWindow::TWindow(TWindow* parent, const char* title)
    : Attr{WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, 0, 0}, Parent(parent), title_(title ? title : "") {}

TWindow::~TWindow() {
  if (handle_) TWindow::Destroy(0);
}

void TWindow::SetCaption(const char* title) {
  title_ = title ? title : "";
  if (handle_) SetWindowText(handle_, title_.c_str());
}

bool TWindow::EnableWindow(bool enable) { return handle_ && ::EnableWindow(handle_, enable ? TRUE : FALSE); }

bool TWindow::ShowWindow(int show) { return handle_ && ::ShowWindow(handle_, show); }

HWND TWindow::SetFocus() { return handle_ ? ::SetFocus(handle_) : 0; }

LRESULT TWindow::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return handle_ ? ::SendMessage(handle_, message, wParam, lParam) : 0;
}

void TWindow::AttachHandle(HWND hwnd) {
  DetachHandle();
  handle_ = hwnd;
  if (hwnd) windows()[hwnd] = this;
}

// Another object may have been attached to the same handle since, so the map entry goes only if it
// still points here.
void TWindow::DetachHandle() {
  if (handle_ && FromHandle(handle_) == this) windows().erase(handle_);
  handle_ = 0;
}

void TWindow::GetWindowClass(WNDCLASS& wc) {
  wc = WNDCLASS{0, StandardProc, 0, LoadCursor(0, IDC_ARROW), 0, GetClassName()};
}

bool TWindow::Create() {
  if (handle_) return true;
  WNDCLASS wc;
  if (!GetClassInfo(0, GetClassName(), &wc)) {
    GetWindowClass(wc);
    // Set again because an overriding GetWindowClass may have put in another procedure, and
    // messages reach the object only through StandardProc.
    wc.lpfnWndProc = StandardProc;
    RegisterClass(&wc);
  }
  creating = this;
  HWND hwnd = CreateWindowEx(Attr.ExStyle, GetClassName(), title_.c_str(), Attr.Style, Attr.X, Attr.Y, Attr.W,
                             Attr.H, Parent ? Parent->GetHandle() : 0,
                             static_cast<HMENU>(Attr.Id), 0, this);
  creating = nullptr;
  if (!hwnd) return false;
  SetupWindow();
  return true;
}

void TWindow::Invalidate(bool erase) {
  if (handle_) InvalidateRect(handle_, nullptr, erase ? TRUE : FALSE);
}

void TWindow::Destroy(int) {
  if (handle_) DestroyWindow(handle_);
}

// The object must come from new, and callers must not touch it after true. Destroy runs before
// delete so the derived class still answers the closing messages.
bool TWindow::CloseWindow(int retVal) {
  if (!CanClose()) return false;
  Destroy(retVal);
  delete this;
  return true;
}

LRESULT TWindow::WindowProc(UINT message, WPARAM, LPARAM) {
  if (message == WM_PAINT) {
    EvPaint();
    return 0;
  }
  if (message == WM_CLOSE) {
    CloseWindow(0);
    return 0;
  }
  return DefaultProcessing();
}

void TWindow::EvPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(handle_, &ps);
  Paint(dc, ps.fErase != FALSE, ps.rcPaint);
  EndPaint(handle_, &ps);
}

LRESULT TWindow::DefaultProcessing() {
  return DefWindowProc(current_.hwnd, current_.message, current_.wParam, current_.lParam);
}

TWindow* TWindow::FromHandle(HWND hwnd) {
  auto it = windows().find(hwnd);
  return it == windows().end() ? nullptr : it->second;
}

LRESULT TWindow::StandardProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindow* w = FromHandle(hwnd);
  if (!w && creating) {
    w = creating;
    w->handle_ = hwnd;
    windows()[hwnd] = w;
  }
  if (!w) return DefWindowProc(hwnd, message, wParam, lParam);
  // Handlers can cause nested messages to the same window; restoring the outer one afterwards
  // keeps its later DefaultProcessing call on the right message.
  MSG saved = w->current_;
  w->current_ = MSG{hwnd, message, wParam, lParam, 0, POINT{0, 0}};
  LRESULT result = w->WindowProc(message, wParam, lParam);
  // A window that closed while handling the message may have deleted itself: once its handle
  // is unmapped the object is not touched again.
  if (FromHandle(hwnd) != w) return result;
  if (message == WM_NCDESTROY) {
    windows().erase(hwnd);
    w->handle_ = 0;
  } else {
    w->current_ = saved;
  }
  return result;
}
