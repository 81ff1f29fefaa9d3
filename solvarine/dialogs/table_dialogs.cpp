/*
 * Registers the four table dialog templates; each call stands before && so a failure does not stop
 * the later ones.
 */
#include "solvarine/dialogs/table_dialogs.h"

#include "solvarine/dialogs/fill_with_val_dlg.h"
#include "solvarine/dialogs/find_miss_vals_dlg.h"
#include "solvarine/dialogs/goto_dlg.h"
#include "solvarine/dialogs/sort_dlg.h"

bool RegisterTableDialogTemplates(HINSTANCE module) {
  bool ok = RegisterGotoDlgTemplate(module);
  ok = RegisterSortDlgTemplate(module) && ok;
  ok = RegisterFillValueDlgTemplate(module) && ok;
  return RegisterFindMissValsDlgTemplate(module) && ok;
}
