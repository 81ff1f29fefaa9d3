/*
 * Edits a single number through the caller's NumPrefStruct, which the dialog points to and never
 * copies. SetupWindow writes its label, value and range into the controls, as integers or decimals
 * after the isInteger flag. CmOk reads the text back into the struct, then tests for a fraction
 * and for the range, and closes only when both tests pass. With a null struct the controls stay
 * unfilled and OK simply closes.
 */
#include "solvarine/dialogs/num_pref_dlg.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "platform/kernel/decimal_text.h"
#include "platform/user/message_box.h"
#include "solvarine/dialogs/pref_set_refusal.h"
#include "solvarine/frame/app_functions.h"

namespace {

constexpr int kTextLength = 127;

}  // namespace

int NumPrefAsInt(float value) {
  // NaN compares false with both bounds, so it has to be caught before the cast.
  if (std::isnan(value)) return 0;
  // INT_MAX as a float rounds up to 2147483648, so >= catches each float too large for int; the
  // next float below, 2147483520, still converts.
  if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
  if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
  return static_cast<int>(value);
}

NumPrefDlg::NumPrefDlg(NumPrefStruct* number, const char* caption, TWindow* parent, TModule* module)
    : TDialog(parent, kNumPrefsTemplate, module),
      number_(number),
      caption_(caption ? caption : ""),
      edit_(std::make_unique<TEdit>(this, 101)) {}

NumPrefDlg::~NumPrefDlg() = default;

void NumPrefDlg::SetupWindow() {
  TDialog::SetupWindow();
  SetCaption(caption_.c_str());
  SetDlgItemText(GetHandle(), IDOK, SlvGetStr(14101));
  if (!number_) return;
  SetDlgItemText(GetHandle(), 102, number_->label.Text() ? number_->label.Text() : "");
  char text[128];
  if (number_->isInteger)
    std::snprintf(text, sizeof text, "%d", NumPrefAsInt(number_->value));
  else
    std::snprintf(text, sizeof text, "%f", static_cast<double>(number_->value));
  edit_->SetText(text);
  if (number_->isInteger)
    std::snprintf(text, sizeof text, "( %d - %d )", NumPrefAsInt(number_->minimum), NumPrefAsInt(number_->maximum));
  else
    std::snprintf(text, sizeof text, "( %2.2f - %2.2f )", static_cast<double>(number_->minimum),
                  static_cast<double>(number_->maximum));
  SetDlgItemText(GetHandle(), 103, text);
}

void NumPrefDlg::CmOk() {
  if (!number_) return TDialog::CmOk();
  char text[kTextLength + 1] = {};
  edit_->GetText(text, sizeof text);
  float typed = 0;
  if (ReadDecimalText(text, &typed)) number_->value = typed;
  float v = number_->value;
  // floor leaves whole numbers alone: 2.5 becomes 2 and is refused, while -3 stays -3 and passes.
  if (number_->isInteger && v != std::floor(v)) return refuse(10030);
  if (v < number_->minimum || v > number_->maximum) return refuse(10031);
  TDialog::CmOk();
}

void NumPrefDlg::refuse(unsigned text) {
  MessageBox(GetHandle(), SlvGetStr(text), SlvGetStr(10009), MB_OK | MB_ICONHAND);
}

DialogTemplate NumPrefsTemplate() {
  constexpr DWORD v = WS_VISIBLE | WS_CHILD;
  DialogTemplate t{WS_POPUP | kPrefSetCaption | DS_MODALFRAME, 0, 30, 30, 160, 64, "", "", "", 8, {}};
  t.items = {
      {102, "STATIC", v | SS_RIGHT, 0, 7, 9, 50, 10, ""},
      {101, "EDIT", v | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 62, 7, 90, 12, ""},
      {103, "STATIC", v | SS_CENTER, 0, 7, 25, 146, 10, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 57, 43, 45, 14, "OK"},
  };
  return t;
}
