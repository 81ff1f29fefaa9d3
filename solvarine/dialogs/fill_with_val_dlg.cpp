/*
 * Asks for a number and writes it straight into the caller's float. SetupWindow shows the current
 * value as a whole number, and CmOk parses the edit and closes the dialog with IDOK. The float
 * changes in CmOk and nowhere else, so leaving by another way keeps it.
 */
#include "solvarine/dialogs/fill_with_val_dlg.h"

#include <cstdio>

#include "platform/kernel/decimal_text.h"
#include "platform/user/button.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/edit_control.h"
#include "platform/user/static_control.h"
#include "solvarine/frame/app_functions.h"

namespace {
constexpr int kValue = 201, kLabel = 202;
constexpr int kTextBytes = 64;
}  // namespace

// value must not be null, since SetupWindow reads through it, and it must outlive the dialog.
FillWithValDlg::FillWithValDlg(float* value, TWindow* parent, TModule* module)
    : TDialog(parent, kFillValueDlgTemplate, module), value_(value) {}

void FillWithValDlg::SetupWindow() {
  HWND hwnd = GetHandle();
  SetWindowText(hwnd, SlvGetStr(15158));
  SetDlgItemText(hwnd, kLabel, SlvGetStr(15159));
  SetDlgItemText(hwnd, IDOK, SlvGetStr(14101));
  SetDlgItemText(hwnd, IDCANCEL, SlvGetStr(14102));
  char text[kTextBytes];
  std::snprintf(text, sizeof text, "%d", static_cast<int>(*value_));
  SetDlgItemText(hwnd, kValue, text);
  // Selects the whole text, so the first key typed replaces it.
  SendDlgItemMessage(hwnd, kValue, EM_SETSEL, 0, -1);
}

void FillWithValDlg::CmOk() {
  char text[kTextBytes] = "";
  // At most 63 characters are read, leaving room for the terminator.
  GetDlgItemText(GetHandle(), kValue, text, sizeof text);
  if (*text) {
    float read = 0;
    *value_ = ReadDecimalText(text, &read) ? read : 0.0f;
  }
  CloseWindow(IDOK);
}

bool RegisterFillValueDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, tab = WS_TABSTOP;
  constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME | DS_SETFONT, 0, 20, 20, 150, 56, "",
                   "SLV Fill Value Dlg", "", 8, {}};
  // The texts are blank here and set by id in SetupWindow.
  t.items = {
      {kLabel, "STATIC", v | SS_LEFT, 0, 6, 8, 50, 9, ""},
      {kValue, "EDIT", v | tab | WS_BORDER | ES_AUTOHSCROLL | WS_GROUP, 0, 60, 6, 84, 12, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | tab | WS_GROUP, 0, 16, 34, 50, 14, ""},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | tab, 0, 84, 34, 50, 14, ""},
  };
  return RegisterDialogTemplate(module, kFillValueDlgTemplate, t) != FALSE;
}
