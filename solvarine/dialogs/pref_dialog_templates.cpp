/*
 * Registers six preference dialog templates on one module, joined by && so that the first failure
 * ends the chain: later templates are then not registered, earlier ones are not withdrawn, and the
 * result is true only when all six succeeded.
 */
#include "solvarine/dialogs/pref_dialog_templates.h"

#include "solvarine/dialogs/create_pref_dlg.h"
#include "solvarine/dialogs/delete_prefs_dlg.h"
#include "solvarine/dialogs/dlg_chart_lbl_attrib.h"
#include "solvarine/dialogs/dlg_chart_win_attrib.h"
#include "solvarine/dialogs/load_prefs_dlg.h"
#include "solvarine/dialogs/pred_prefs_dlg.h"

bool RegisterPrefDialogTemplates(HINSTANCE module) {
  return RegisterDialogTemplate(module, kCreatePrefsTemplate, CreatePrefsTemplate()) &&
         RegisterDialogTemplate(module, kDeletePrefsTemplate, DeletePrefsTemplate()) &&
         RegisterDialogTemplate(module, kLoadPrefsTemplate, LoadPrefsTemplate()) &&
         RegisterDialogTemplate(module, kPredPrefsTemplate, PredPrefsTemplate()) &&
         RegisterDialogTemplate(module, kChartWinTemplate, ChartWinTemplate()) &&
         RegisterDialogTemplate(module, kChartLblTemplate, ChartLblTemplate());
}
