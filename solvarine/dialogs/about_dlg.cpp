// The about command. Until the about box is built it shows nothing.
#include "solvarine/frame/locale_frame.h"

void TLocaleFrame::About() {}
