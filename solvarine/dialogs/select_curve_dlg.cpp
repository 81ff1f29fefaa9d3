#include "solvarine/dialogs/select_curve_dlg.h"

#include "solvarine/dialogs/least_form.h"

int SelectCurveDlg::Execute() { return NotBuiltYet("SelectCurveDlg"); }
