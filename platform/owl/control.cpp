/*
 * Gives control objects their windows, either by attaching to an item the dialog already has or by
 * creating one. Under a dialog, the constructor registers the control and the window arrives later
 * through Bind; under another parent, the caller uses Create. The bound flag decides who owns the
 * window at destruction.
 */
#include "platform/owl/control.h"

#include "platform/owl/t_dialog.h"

namespace {

// Null for a null parent as well as for one that is not a dialog.
TDialog* dialogOf(TWindow* parent) { return dynamic_cast<TDialog*>(parent); }

}  // namespace

TControl::TControl(TWindow* parent, int resourceId) : TWindow(parent, nullptr), id_(resourceId), bound_(true) {
  if ((parentDialog_ = dialogOf(parent))) parentDialog_->AddControl(this);
}

TControl::TControl(TWindow* parent, int id, const char* text, int x, int y, int w, int h, DWORD style)
    : TWindow(parent, text), id_(id), bound_(false) {
  // The whole record is replaced, so the Id set by the base constructor is carried over.
  Attr = TWindowAttr{WS_CHILD | WS_VISIBLE | style, 0, x, y, w, h, Attr.Id};
  if ((parentDialog_ = dialogOf(parent))) parentDialog_->AddControl(this);
}

TControl::~TControl() {
  if (parentDialog_) parentDialog_->RemoveControl(this);
  // A bound control's window is the dialog's; only a made one goes with the object.
  if (bound_) DetachHandle();
}

bool TControl::Create() {
  if (GetHandle()) return true;
  if (bound_) return false;
  HWND parent = Parent ? Parent->GetHandle() : 0;
  if (!MakeWindow(parent)) return false;
  // A new window starts with the system font, so it takes the parent's; an answer of 0 means the
  // parent has none set.
  if (HFONT font = parent ? static_cast<HFONT>(::SendMessage(parent, WM_GETFONT, 0, 0)) : 0)
    SendMessage(WM_SETFONT, font, FALSE);
  return true;
}

void TControl::Bind(HWND dialog, HFONT font) {
  if (bound_) {
    AttachHandle(GetDlgItem(dialog, id_));
  } else if (MakeWindow(dialog) && font) {
    SendMessage(WM_SETFONT, font, FALSE);
  }
  // Bound is skipped when the template has no such item or creation failed.
  if (GetHandle()) Bound();
}

// The dialog's windows go with it, the made ones too.
void TControl::Unbind() { DetachHandle(); }

bool TControl::MakeWindow(HWND parent) {
  // WS_CHILD is added again because derived constructors may replace the style; for a child window
  // the menu argument carries its id.
  HWND hwnd = CreateWindowEx(Attr.ExStyle, GetControlClass(), GetCaption(), Attr.Style | WS_CHILD, Attr.X, Attr.Y,
                             Attr.W, Attr.H, parent, static_cast<HMENU>(id_), 0, nullptr);
  if (!hwnd) return false;
  AttachHandle(hwnd);
  return true;
}

void TStatic::SetText(const char* text) {
  if (GetHandle()) SetWindowText(GetHandle(), text);
}

int TStatic::GetText(char* text, int size) { return GetHandle() ? GetWindowText(GetHandle(), text, size) : 0; }

int TStatic::GetTextLen() {
  char buffer[4096];
  return GetText(buffer, sizeof buffer);
}
