/*
 * Shows a message with advice below it and lets the user choose between two buttons. The
 * constructor keeps the message, and SetupWindow puts it in the window, replaces the template's
 * button texts with program strings and restores a stored placement. The dialog finds its layout
 * by the name under which the last function registers it.
 */
#include "solvarine/dialogs/convert_slv_file_dlg.h"

#include "platform/user/button.h"
#include "platform/user/dialog_template.h"
#include "platform/user/static_control.h"
#include "qem/prefs/pref_functions.h"
#include "solvarine/frame/app_functions.h"
#include "velmar/data/mv_name.h"

namespace {
constexpr const char* kTemplate = "CVT_SLV_FILE_DLG";
constexpr int kAdvice = 201, kMessage = 202;
}  // namespace

// A null message or null text becomes an empty string. The text is copied, so the caller's object
// need not outlive the constructor.
ConvertSlvFileDlg::ConvertSlvFileDlg(MvName* message, TWindow* parent, TModule* module)
    : TDialog(parent, kTemplate, module), message_(message && message->Text() ? message->Text() : "") {}

void ConvertSlvFileDlg::SetupWindow() {
  SetDlgItemText(GetHandle(), kMessage, message_.c_str());
  SetDlgItemText(GetHandle(), kAdvice, SlvGetStr(10038));
  // Read only: the placement it was made with is the one it keeps.
  WINDOWPLACEMENT place{};
  // Windows expects the length to be set before the structure is passed in.
  place.length = sizeof place;
  // A key not yet stored takes the placement passed in as its default.
  GetWindowPlacement(GetHandle(), &place);
  if (qemUserPrefWindPlaceGet("Solvarine", "Convert Slv File Dialog", &place)) SetWindowPlacement(GetHandle(), &place);
  SetCaption(SlvGetStr(15415));
  SetDlgItemText(GetHandle(), IDOK, SlvGetStr(15417));
  SetDlgItemText(GetHandle(), IDCANCEL, SlvGetStr(15416));
}

bool RegisterConvertSlvFileDlgTemplate(HINSTANCE module) {
  constexpr DWORD v = WS_VISIBLE, caption = 0x00C00000, sysMenu = 0x00080000;
  DialogTemplate t{WS_POPUP | caption | sysMenu | DS_MODALFRAME, 0, 40, 40, 220, 92, "<see LS>",
                   "SLV ConvertSlvFile Dlg", "", 8, {}};
  // IDOK is 1 and IDCANCEL is 2, the two closing values callers test, so the buttons must keep
  // these ids.
  t.items = {
      {kMessage, "STATIC", v | SS_CENTER, 0, 7, 7, 206, 24, ""},
      {kAdvice, "STATIC", v | SS_LEFT, 0, 7, 35, 206, 30, ""},
      {IDOK, "BUTTON", v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 50, 71, 55, 14, "Convert"},
      {IDCANCEL, "BUTTON", v | BS_PUSHBUTTON | WS_TABSTOP, 0, 115, 71, 55, 14, "Read Only"},
  };
  return RegisterDialogTemplate(module, kTemplate, t);
}
