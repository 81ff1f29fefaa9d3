#include "solvarine/dialogs/select3_dlg.h"

#include "solvarine/dialogs/least_form.h"

int Select3Dlg::Execute() { return NotBuiltYet("Select3Dlg"); }
