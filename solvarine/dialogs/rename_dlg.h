#pragma once
// The dialog that edits one object name: the old name shown read-only, the new one typed. A
// name with a colon is refused and the dialog stays open.
#include "platform/owl/t_dialog.h"

class MvName;
class TEdit;

constexpr char kRenameDlgTemplate[] = "RENAMEOBJ_DLG";
constexpr int kRenameNameMax = 127;

class RenameDlg : public TDialog {
 public:
  RenameDlg(TWindow* parent, TModule* module);
  ~RenameDlg() override;
  RenameDlg(const RenameDlg&) = delete;
  RenameDlg& operator=(const RenameDlg&) = delete;

  const char* GetClassName() override { return "SLV Object Rename Dlg"; }
  void SetupWindow() override;
  void CmOk() override;

  // Holds a reference to the new name and lets go of the old one.
  void SetName(MvName* name);
  MvName* GetName() const { return name_; }

 protected:
  bool EvCommand(int id, int code) override;

 private:
  MvName* name_ = nullptr;
  TEdit* oldName_;
  TEdit* newName_;
};

// Registers the dialog's template with the module.
bool RegisterRenameDlgTemplate(HINSTANCE module);
