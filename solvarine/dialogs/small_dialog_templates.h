#pragma once
// The templates of the best-selection, active-class, merge-drop, old-file and help setup dialogs.
#include "platform/kernel/types.h"

bool RegisterSmallDialogTemplates(HINSTANCE module);
