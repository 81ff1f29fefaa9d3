// The model and chart-object file commands. Until they are built each does nothing.
#include "solvarine/frame/locale_frame.h"

void TLocaleFrame::ObjectSave() {}
void TLocaleFrame::FileOpenModels() {}
void TLocaleFrame::FileSaveModels() {}
