// The batch script named at the start. Until the runner is built nothing runs.
#include "solvarine/frame/locale_frame.h"

void TLocaleFrame::RunScript() {}
