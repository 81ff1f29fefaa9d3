/*
 * Builds a ten-control dialog template covering the standard control classes, and selects the
 * fixed font that makes its pixel positions predictable. A test calls UseTestFace before it opens
 * a dialog, since the font decides how dialog units turn into pixels.
 */
#pragma once
// The template the dialog tests share, in the fixed test face 12 pixels high (base units 6, 12).
#include <cstring>

#include "platform/user/button.h"
#include "platform/user/combo_box.h"
#include "platform/user/dialog.h"
#include "platform/user/edit_control.h"
#include "platform/user/static_control.h"

namespace dialog_test {

constexpr DWORD kCaption = 0x00C00000, kSysMenu = 0x00080000;
constexpr const char* kName = "TestDlg";
constexpr const char* kOther = "OtherDlg";
constexpr int kBaseX = 6, kBaseY = 12;

// Sizes are in dialog units, x * 6 / 4 and y * 12 / 8 pixels: the edit at x 50 starts at pixel 75.
inline DialogTemplate Template() {
  constexpr DWORD v = WS_VISIBLE;
  DialogTemplate t{WS_POPUP | kCaption | kSysMenu | DS_MODALFRAME, 0, 10, 10, 150, 120, "Test Dialog", "", "", 8, {}};
  // WS_GROUP on 102 and again on 104 bounds the radio pair 102 and 103. Button 9 lacks WS_VISIBLE,
  // so it starts hidden.
  t.items = {
      {100, "STATIC", v | SS_LEFT, 0, 5, 5, 40, 10, "&Name:"},
      {101, "EDIT", v | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0, 50, 5, 81, 12, ""},
      {102, "BUTTON", v | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 0, 5, 25, 60, 10, "&Alpha"},
      {103, "BUTTON", v | BS_AUTORADIOBUTTON, 0, 5, 37, 60, 10, "&Beta"},
      {104, "BUTTON", v | BS_AUTOCHECKBOX | WS_GROUP | WS_TABSTOP, 0, 5, 50, 60, 10, "&Check"},
      {105, "LISTBOX", v | LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_GROUP, 0, 70, 25, 61, 41, ""},
      {106, "COMBOBOX", v | CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, 0, 70, 70, 61, 50, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 5, 95, 40, 14, "OK"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 50, 95, 40, 14, "Cancel"},
      {9, "BUTTON", BS_PUSHBUTTON | WS_TABSTOP, 0, 95, 95, 40, 14, "&Help"},
  };
  return t;
}

inline void UseTestFace() {
  LOGFONTA lf{};
  // A negative height asks for character height, not cell height.
  lf.lfHeight = -12;
  std::strncpy(lf.lfFaceName, kFixedTestFace, LF_FACESIZE - 1);
  platform::SetDialogTemplateFontOverride(&lf);
}

}  // namespace dialog_test
