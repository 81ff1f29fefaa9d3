/*
 * Wraps a framework edit control so that its keys and left clicks also reach the owning MvWindow
 * as events, while that window decides when the field gets the focus. MvEdit places, creates and
 * destroys the control; MvBaseEdit catches its messages in WindowProc and turns them into event
 * records for the owner. Keys go to the control first and the owner second, clicks the other way
 * round. The flag focusRequest_ links TakeFocus to the WM_SETFOCUS it causes.
 */
#include "grafon/windows/mv_edit.h"

#include "grafon/windows/mv_window.h"

namespace {

// From the control's client coordinates to those of the window whose client area is `to`.
POINT ToWindow(HWND from, HWND to, LPARAM lParam) {
  RECT a{}, b{};
  GetWindowRect(from, &a);
  GetWindowRect(to, &b);
  // The int16_t casts keep the sign, since coordinates turn negative when a captured pointer
  // leaves the control to the left or above. With the control's left edge at 110, the owner's at
  // 100 and a client x of 5, the result is 15.
  return POINT{static_cast<int16_t>(LOWORD(static_cast<uintptr_t>(lParam))) + a.left - b.left,
               static_cast<int16_t>(HIWORD(static_cast<uintptr_t>(lParam))) + a.top - b.top};
}

}  // namespace

void MoveInside(TWindow& control, const RECT& rect) {
  // Only the left and top edges are inset: left 10 and right 110 give x 11 and width 99, so the
  // right edge stays at 110.
  if (control.GetHandle())
    ::MoveWindow(control.GetHandle(), rect.left + 1, rect.top + 1, rect.right - rect.left - 1,
                 rect.bottom - rect.top - 1, FALSE);
}

MvBaseEdit::MvBaseEdit(MvWindow* owner, TWindow* parent) : TEdit(parent, 0, "", 0, 0, 0, 0), owner_(owner) {}

void MvBaseEdit::SendText(ULONG kind, WPARAM wParam, LPARAM lParam) {
  MvTextEvent e;
  e.kind = kind;
  e.key = static_cast<ULONG>(wParam);
  e.repeatCount = LOWORD(static_cast<uintptr_t>(lParam));
  e.keyFlags = HIWORD(static_cast<uintptr_t>(lParam));
  e.dc.Create(Parent->GetHandle());
  e.window = Parent;
  owner_->TextEvt(e);
}

void MvBaseEdit::SendPointer(ULONG kind, WPARAM wParam, LPARAM lParam) {
  MvPointerEvent e;
  e.kind = kind;
  POINT at = ToWindow(GetHandle(), owner_->GetWindowHandle(), lParam);
  e.x = at.x;
  e.y = at.y;
  e.keyFlags = static_cast<ULONG>(wParam);
  e.dc.Create(Parent->GetHandle());
  e.window = Parent;
  owner_->PointerEvt(e);
}

void MvBaseEdit::FocusStep(WPARAM previous) {
  Control(WM_SETFOCUS, previous, 0);
  ::SetFocus(GetHandle());
  // Cleared only after ::SetFocus, which sends WM_SETFOCUS back into WindowProc before it returns;
  // with the flag already zero that message would be dropped.
  focusRequest_ = 0;
}

void MvBaseEdit::TakeFocus() {
  focusRequest_ = 1;
  FocusStep(0);
}

LRESULT MvBaseEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
      Control(message, wParam, lParam);
      SendText(message == WM_KEYDOWN ? kTextKeyDown : kTextKeyUp, wParam, lParam);
      return 0;
    case WM_CHAR:
      // Return and Escape belong to the owner: the field would beep or act on them.
      if (wParam != 13 && wParam != 27) Control(message, wParam, lParam);
      SendText(kTextChar, wParam, lParam);
      return 0;
    case WM_SETFOCUS:
      // Focus from a click or the keyboard is the owner's to grant, through SetFocus.
      if (focusRequest_) FocusStep(wParam);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
      SendPointer(message == WM_LBUTTONDOWN ? kPointerLeftDown : kPointerLeftUp, wParam, lParam);
      Control(message, wParam, lParam);
      return 0;
    default:
      return TEdit::WindowProc(message, wParam, lParam);
  }
}

MvEdit::MvEdit(MvWindow* owner, RECT rect) : control_(new MvBaseEdit(owner, owner->GetTWindow())) {
  // Assigned, not or-ed, so style bits left by the TEdit constructor are lost. The attributes must
  // be complete before Create uses them.
  control_->Attr.Style = WS_CHILD | WS_VISIBLE;
  control_->Attr.X = rect.left + 1;
  control_->Attr.Y = rect.top + 1;
  control_->Attr.W = rect.right - rect.left - 1;
  control_->Attr.H = rect.bottom - rect.top - 1;
  control_->Create();
}

MvEdit::~MvEdit() {
  control_->Destroy();
  delete control_;
}

void MvEdit::SetSize(RECT rect) { MoveInside(*control_, rect); }
void MvEdit::SetText(const char* text) { SetWindowText(GetWnd(), text); }
int MvEdit::GetText(char* buffer, int size) { return GetWindowText(GetWnd(), buffer, size); }
void MvEdit::Insert(const char* text) { SendMessage(GetWnd(), EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text)); }
void MvEdit::Show() { ShowWindow(GetWnd(), SW_SHOWNOACTIVATE); }
void MvEdit::Hide() { ShowWindow(GetWnd(), SW_HIDE); }
void MvEdit::SetReadOnly(int readOnly) { SendMessage(GetWnd(), EM_SETREADONLY, readOnly ? 1 : 0, 0); }
