/*
 * Puts four dialog templates on the given module; the calls are joined by &&, so the first failure
 * makes the answer false and the templates after it are not tried.
 */
#include "solvarine/dialogs/view_pref_dialog_templates.h"

#include "solvarine/dialogs/bool_pref_dlg.h"
#include "solvarine/dialogs/color_seq_dlg.h"
#include "solvarine/dialogs/num_pref_dlg.h"
#include "solvarine/dialogs/preference_dlg.h"

bool RegisterViewPrefDialogTemplates(HINSTANCE module) {
  return RegisterDialogTemplate(module, kPreferTemplate, PreferTemplate()) &&
         RegisterDialogTemplate(module, kBoolPrefsTemplate, BoolPrefsTemplate()) &&
         RegisterDialogTemplate(module, kNumPrefsTemplate, NumPrefsTemplate()) &&
         RegisterDialogTemplate(module, kColorSequenceTemplate, ColorSequenceTemplate());
}
