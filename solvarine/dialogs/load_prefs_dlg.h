#pragma once
// Picks a preference set to make active; the active one may be picked again to reload it.
#include "solvarine/dialogs/pref_set_pick_dlg.h"

constexpr char kLoadPrefsTemplate[] = "LOADPREFS_DLG";

class LoadPrefsDlg : public PrefSetPickDlg {
 public:
  LoadPrefsDlg(MvName* name, MvNames* sets, TWindow* parent, TModule* module = nullptr);
  const char* GetClassName() override { return "SLV Load Preferences Dlg"; }
  void SetupWindow() override;
  void CmOk() override;

 protected:
  bool Listed(const char*) const override { return true; }
};

DialogTemplate LoadPrefsTemplate();
