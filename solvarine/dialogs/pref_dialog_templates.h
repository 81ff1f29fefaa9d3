#pragma once
// The templates of the preference-set, plot attribute and prediction dialogs, on the program's
// module.
#include "platform/kernel/types.h"

bool RegisterPrefDialogTemplates(HINSTANCE module);
