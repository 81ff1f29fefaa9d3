/*
 * Runs a dialog from a template, modal through Execute or modeless through Create, and ties its
 * window to a TDialog. The object's address travels as the creation parameter and arrives with
 * WM_INITDIALOG, where Initialise attaches the handle, binds the controls and calls SetupWindow.
 * Other messages reach DialogMessage, which tries the response table, then EvCommand, then
 * painting. Release undoes the ties when the window goes.
 */
#include "platform/owl/t_dialog.h"

#include <algorithm>

#include "platform/owl/control.h"
#include "platform/user/cursor.h"
#include "platform/user/sys_color.h"

namespace {

// The dialog being made: its messages before WM_INITDIALOG (owner drawing measured as the
// controls are made) reach it too.
thread_local TDialog* making = nullptr;

}  // namespace

TDialog::TDialog(TWindow* parent, const char* templateName, TModule* module)
    : TWindow(parent, nullptr), template_(templateName ? templateName : ""), module_(module) {}

TDialog::~TDialog() {
  HWND hwnd = GetHandle();
  if (hwnd) {
    // Unbound before the window is destroyed, because the derived part of this object is already
    // gone and must not receive the messages that DestroyWindow sends.
    Release();
    ::DestroyWindow(hwnd);
  }
  // A control that outlives the dialog must not keep a pointer to it.
  for (TControl* c : controls_) c->parentDialog_ = nullptr;
}

int TDialog::Execute() {
  modal_ = true;
  HWND owner = Parent ? Parent->GetHandle() : 0;
  making = this;
  intptr_t result = platform::DialogBoxOfClass(instance(), template_.c_str(), owner, StandardDialogProc,
                                               reinterpret_cast<LPARAM>(this), GetClassName());
  modal_ = false;
  // Cleared here as well, since WM_INITDIALOG does not arrive when the creation fails.
  making = nullptr;
  return static_cast<int>(result);
}

bool TDialog::Create() {
  if (GetHandle()) return true;
  modal_ = false;
  HWND owner = Parent ? Parent->GetHandle() : 0;
  making = this;
  HWND made = platform::CreateDialogOfClass(instance(), template_.c_str(), owner, StandardDialogProc,
                                            reinterpret_cast<LPARAM>(this), GetClassName());
  making = nullptr;
  return made != 0;
}

void TDialog::Destroy(int retVal) {
  HWND hwnd = GetHandle();
  if (!hwnd) return;
  // EndDialog makes the call inside Execute return with retVal; a modeless dialog has no such
  // call, so retVal goes unused.
  if (modal_) ::EndDialog(hwnd, retVal);
  else ::DestroyWindow(hwnd);
}

bool TDialog::CloseWindow(int retVal) {
  if (!CanClose()) return false;
  Destroy(retVal);
  return true;
}

void TDialog::AddControl(TControl* control) {
  // A control listed twice would be bound twice.
  if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) controls_.push_back(control);
}

void TDialog::RemoveControl(TControl* control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

bool TDialog::EvCommand(int id, int code) {
  if (code != BN_CLICKED) return false;
  if (id == IDOK) CmOk();
  else if (id == IDCANCEL) CmCancel();
  else return false;
  return true;
}

LRESULT TDialog::DialogMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  LRESULT result = 0;
  *handled = Responses.Dispatch(message, wParam, lParam, &result);
  if (*handled) return result;
  if (message == WM_COMMAND) {
    *handled = EvCommand(LOWORD(wParam), HIWORD(wParam));
    return *handled;
  }
  if (message == WM_PAINT) {
    EvPaint();
    *handled = true;
  }
  return 0;
}

// The controls bound or made, then the derived dialog's setup.
void TDialog::Initialise(HWND hwnd) {
  AttachHandle(hwnd);
  HFONT font = static_cast<HFONT>(::SendMessage(hwnd, WM_GETFONT, 0, 0));
  for (TControl* c : controls_) c->Bind(hwnd, font);
  SetupWindow();
}

void TDialog::Release() {
  for (TControl* c : controls_) c->Unbind();
  DetachHandle();
}

intptr_t TDialog::StandardDialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    // From here on the handle alone leads to the dialog.
    making = nullptr;
    reinterpret_cast<TDialog*>(lParam)->Initialise(hwnd);
    return TRUE;
  }
  auto* dialog = dynamic_cast<TDialog*>(FromHandle(hwnd));
  // An early message finds no object by handle, so the dialog being made takes the handle now and
  // later messages find it directly.
  if (!dialog && making) {
    dialog = making;
    dialog->AttachHandle(hwnd);
  }
  if (!dialog) return FALSE;
  if (message == WM_NCDESTROY) {
    dialog->Release();
    return FALSE;
  }
  bool handled = false;
  LRESULT result = dialog->DialogMessage(message, wParam, lParam, &handled);
  // FALSE would tell the system to do its default processing, so a handled message whose result is
  // 0 answers TRUE.
  return handled ? (result ? result : TRUE) : FALSE;
}
