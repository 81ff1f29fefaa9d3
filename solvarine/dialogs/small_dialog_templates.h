#pragma once
// The templates of the best-selection, active-class, merge-drop and old-file dialogs.
#include "platform/kernel/types.h"

bool RegisterSmallDialogTemplates(HINSTANCE module);
