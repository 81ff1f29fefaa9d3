/*
 * Shows a bool as a pair of radio buttons and writes the choice back through the caller's pointer
 * on OK. The constructor copies the texts but keeps only the pointer to the value, which must
 * therefore stay valid until the dialog has closed.
 */
#include "solvarine/dialogs/bool_pref_dlg.h"

#include "solvarine/dialogs/pref_set_refusal.h"
#include "solvarine/frame/app_functions.h"

BoolPrefDlg::BoolPrefDlg(bool* value, const char* caption, const char* trueName, const char* falseName,
                         TWindow* parent, TModule* module)
    : TDialog(parent, kBoolPrefsTemplate, module),
      value_(value),
      caption_(caption ? caption : ""),
      trueName_(trueName ? trueName : ""),
      falseName_(falseName ? falseName : ""),
      true_(std::make_unique<TRadioButton>(this, 102)),
      false_(std::make_unique<TRadioButton>(this, 103)) {}

BoolPrefDlg::~BoolPrefDlg() = default;

void BoolPrefDlg::SetupWindow() {
  TDialog::SetupWindow();
  SetCaption(caption_.c_str());
  SetDlgItemText(GetHandle(), 102, trueName_.c_str());
  SetDlgItemText(GetHandle(), 103, falseName_.c_str());
  SetDlgItemText(GetHandle(), IDOK, SlvGetStr(14101));
  // A null value pointer shows as false. Exactly one button is checked from the start, so OK
  // always finds a choice.
  bool on = value_ && *value_;
  true_->SetCheck(on ? BST_CHECKED : BST_UNCHECKED);
  false_->SetCheck(on ? BST_UNCHECKED : BST_CHECKED);
}

void BoolPrefDlg::CmOk() {
  // Only the true button is read, as the two exclude each other.
  if (value_) *value_ = true_->GetCheck() == BST_CHECKED;
  TDialog::CmOk();
}

// WS_GROUP on 102 opens the radio group and on OK ends it, so 102 and 103 form one group in which
// checking one clears the other. The labels "true" and "false" are replaced in SetupWindow.
DialogTemplate BoolPrefsTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  DialogTemplate t{WS_POPUP | kPrefSetCaption | DS_MODALFRAME, 0, 30, 30, 120, 78, "", "", "", 8, {}};
  t.items = {
      {101, "BUTTON", v | BS_GROUPBOX, 0, 7, 4, 106, 46, ""},
      {102, "BUTTON", v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 16, 16, 90, 12, "true"},
      {103, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 16, 32, 90, 12, "false"},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 37, 57, 45, 14, "OK"},
  };
  return t;
}
