#pragma once
// Picks a preference set to delete; the active set is neither listed nor accepted, in any case.
#include "solvarine/dialogs/pref_set_pick_dlg.h"

constexpr char kDeletePrefsTemplate[] = "DELETEPREFS_DLG";

class DeletePrefsDlg : public PrefSetPickDlg {
 public:
  DeletePrefsDlg(MvName* name, MvNames* sets, TWindow* parent, TModule* module = nullptr);
  const char* GetClassName() override { return "SLV Delete Preferences Dlg"; }
  void SetupWindow() override;
  void CmOk() override;

 protected:
  bool Listed(const char* set) const override;
};

DialogTemplate DeletePrefsTemplate();
