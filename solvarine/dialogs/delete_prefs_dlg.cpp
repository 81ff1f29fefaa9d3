/*
 * Lets the user choose a preference set to delete. Listed keeps the active set out of the list,
 * and CmOk repeats that caseless comparison on the edit's text, which may name a set the list
 * leaves out.
 */
#include "solvarine/dialogs/delete_prefs_dlg.h"

#include <strings.h>

#include "solvarine/dialogs/pref_set_refusal.h"
#include "solvarine/frame/app_functions.h"

DeletePrefsDlg::DeletePrefsDlg(MvName* name, MvNames* sets, TWindow* parent, TModule* module)
    : PrefSetPickDlg(name, sets, parent, kDeletePrefsTemplate, module) {}

void DeletePrefsDlg::SetupWindow() {
  PrefSetPickDlg::SetupWindow();
  SetCaption(SlvGetStr(15135));
  SetDlgItemText(GetHandle(), 103, SlvGetStr(15136));
}

void DeletePrefsDlg::CmOk() {
  std::string text = EditText();
  if (text.empty()) return RefusePrefSetName(GetHandle(), 10045);
  // The file system may fold case; the active set must survive whichever way it is spelt.
  if (strcasecmp(text.c_str(), Active().c_str()) == 0) return RefusePrefSetName(GetHandle(), 10046);
  // Both refusals return first, so an empty text or the active set's name never gets here.
  Accept(text);
}

bool DeletePrefsDlg::Listed(const char* set) const { return strcasecmp(set, Active().c_str()) != 0; }

DialogTemplate DeletePrefsTemplate() { return PrefSetPickTemplate("SLV Delete Preferences Dlg"); }
