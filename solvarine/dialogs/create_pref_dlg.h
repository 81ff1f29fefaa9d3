#pragma once
// Asks for the name under which the current preferences are saved as a new set. The caller's
// name holds the active set on entry and the entered name after OK.
#include <memory>
#include <string>

#include "platform/owl/edit.h"
#include "platform/owl/t_dialog.h"
#include "platform/user/dialog_template.h"

class MvName;

constexpr char kCreatePrefsTemplate[] = "CREATEPREFS_DLG";
constexpr int kCreatePrefsNameLength = 511;

class CreatePrefDlg : public TDialog {
 public:
  CreatePrefDlg(MvName* name, TWindow* parent, TModule* module = nullptr);
  ~CreatePrefDlg() override;
  const char* GetClassName() override { return "SLV Create Preferences Dlg"; }
  void SetupWindow() override;
  void CmOk() override;

 private:
  MvName* name_;
  std::string active_;
  std::unique_ptr<TEdit> edit_;
};

DialogTemplate CreatePrefsTemplate();
