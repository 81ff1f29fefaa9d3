/*
 * Runs the registration functions of the dialogs, the frame and objman one after another on the
 * module's instance and folds their results into one bool. A failure does not stop the pass: the
 * rest still register, and the caller learns that something failed but not which part.
 */
#include "solvarine/resources/solvarine_resources.h"

#include "platform/owl/module.h"
#include "solvarine/dialogs/about_dlg.h"
#include "solvarine/dialogs/config_predict_dlg.h"
#include "solvarine/dialogs/config_run_templates.h"
#include "solvarine/dialogs/find_dlg.h"
#include "solvarine/dialogs/fsave_setup_dlg.h"
#include "solvarine/dialogs/plot_dialogs.h"
#include "solvarine/dialogs/pref_dialog_templates.h"
#include "solvarine/dialogs/rename_dlg.h"
#include "solvarine/dialogs/small_dialog_templates.h"
#include "solvarine/dialogs/table_dialogs.h"
#include "solvarine/dialogs/view_pref_dialog_templates.h"
#include "solvarine/frame/run_status.h"
#include "solvarine/objman/objman_resources.h"
#include "solvarine/resources/frame_resources.h"

// Each window and dialog that brings resources adds their registration here.
bool RegisterSolvarineResources(TModule* module) {
  if (!module) return false;
  bool ok = RegisterTableDialogTemplates(module->GetInstance());
  // The call stands left of && so that it runs even when ok is already false. With ok first, one
  // failure would skip the registrations after it.
  ok = RegisterSmallDialogTemplates(module->GetInstance()) && ok;
  ok = RegisterPrefDialogTemplates(module->GetInstance()) && ok;
  ok = RegisterViewPrefDialogTemplates(module->GetInstance()) && ok;
  ok = RegisterRenameDlgTemplate(module->GetInstance()) && ok;
  ok = RegisterFindDlgTemplate(module->GetInstance()) && ok;
  ok = RegisterConfigRunTemplates(module->GetInstance()) && ok;
  ok = RegisterConfigPredictDlgTemplate(module->GetInstance()) && ok;
  ok = RegisterFSaveSetupDlgTemplate(module->GetInstance()) && ok;
  ok = RegisterFrameResources(module->GetInstance()) && ok;
  ok = RegisterAboutDlgResources(module->GetInstance()) && ok;
  ok = RegisterPlotDialogTemplates(module->GetInstance()) && ok;
  ok = RegisterRunStatusDlgTemplate(module->GetInstance()) && ok;
  // The last result is joined the same way, so true means that no registration failed.
  return RegisterObjmanResources(module->GetInstance()) && ok;
}
