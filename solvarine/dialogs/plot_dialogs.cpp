/*
 * Registers the templates of three plot dialogs; each call stands before "&& ok", so a failure
 * does not skip the later ones.
 */
#include "solvarine/dialogs/plot_dialogs.h"

#include "solvarine/dialogs/plot_limits_dlg.h"
#include "solvarine/dialogs/select3_dlg.h"
#include "solvarine/dialogs/select_multi_dlg.h"

bool RegisterPlotDialogTemplates(HINSTANCE module) {
  bool ok = RegisterPlotLimitsDlgTemplate(module);
  ok = RegisterSelect3DlgTemplate(module) && ok;
  return RegisterSelectMultiDlgTemplate(module) && ok;
}
