// Renaming the current node through its dialog and qem.
#include "platform/user/window.h"
#include "qem/workspace/dt_object.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/dialogs/rename_dlg.h"
#include "solvarine/objman/tree_panel.h"
#include "velmar/data/mv_name.h"

bool TreePanel::isRenameOk() const {
  return current_ && current_->GetSrcObject() && current_->GetSrcObject()->CanRename();
}

// Nothing to rename and a cancelled dialog both count as success: only a refusal is reported.
bool TreePanel::EditObjectName(TModule* module) {
  if (!isRenameOk()) return true;
  RenameDlg dialog(this, module);
  MvName* name = new MvName(current_->GetDisplayName(), 0);
  dialog.SetName(name);
  if (dialog.Execute() != IDOK) return true;
  const char* text = dialog.GetName() && dialog.GetName()->Text() ? dialog.GetName()->Text() : "";
  if (!qemChangeObjectName(current_->GetSrcObject(), text)) return false;
  repaintNode(current_);
  return true;
}
