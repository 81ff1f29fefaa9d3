/*
 * Adds to PrefSetPickDlg the texts of the load dialog, an edit that starts with the active set,
 * and the refusal of an empty name. Any other text goes to the base class through Accept.
 */
#include "solvarine/dialogs/load_prefs_dlg.h"

#include "solvarine/dialogs/pref_set_refusal.h"
#include "solvarine/frame/app_functions.h"

LoadPrefsDlg::LoadPrefsDlg(MvName* name, MvNames* sets, TWindow* parent, TModule* module)
    : PrefSetPickDlg(name, sets, parent, kLoadPrefsTemplate, module) {}

void LoadPrefsDlg::SetupWindow() {
  PrefSetPickDlg::SetupWindow();
  SetCaption(SlvGetStr(15140));
  SetDlgItemText(GetHandle(), 103, SlvGetStr(15141));
  SetDlgItemText(GetHandle(), IDOK, SlvGetStr(14101));
  SetDlgItemText(GetHandle(), IDCANCEL, SlvGetStr(14102));
  Edit().SetText(Active().c_str());
}

void LoadPrefsDlg::CmOk() {
  std::string text = EditText();
  // Returns before Accept, so an empty name is never passed on.
  if (text.empty()) return RefusePrefSetName(GetHandle(), 10045);
  Accept(text);
}

DialogTemplate LoadPrefsTemplate() { return PrefSetPickTemplate("SLV Load Preferences Dlg"); }
