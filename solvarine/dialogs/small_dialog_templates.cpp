/*
 * Registers five dialog templates in one call and reports success only if all five succeed.
 */
#include "solvarine/dialogs/small_dialog_templates.h"

#include "solvarine/dialogs/convert_slv_file_dlg.h"
#include "solvarine/dialogs/dlg_merge_drop.h"
#include "solvarine/dialogs/help_setup_dlg.h"
#include "solvarine/dialogs/sel_active_c_dlg.h"
#include "solvarine/dialogs/sel_best_dlg.h"

bool RegisterSmallDialogTemplates(HINSTANCE module) {
  bool ok = RegisterSelActiveCDlgTemplate(module);
  // The call stands before && so that it runs even after an earlier failure.
  ok = RegisterSelBestDlgTemplate(module) && ok;
  ok = RegisterHelpSetupDlgTemplate(module) && ok;
  ok = RegisterDlgMergeDropTemplate(module) && ok;
  return RegisterConvertSlvFileDlgTemplate(module) && ok;
}
