// The run and predict commands with their batch loops. Until they are built each does nothing.
#include "solvarine/frame/locale_frame.h"

void TLocaleFrame::OpsRun() {}
void TLocaleFrame::OpsPredict() {}
