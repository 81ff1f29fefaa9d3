#include "solvarine/dialogs/plot_limits_dlg.h"

#include "solvarine/dialogs/least_form.h"

int PlotLimitsDlg::Execute() { return NotBuiltYet("PlotLimitsDlg"); }
