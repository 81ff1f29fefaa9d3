#pragma once
// The templates of the view preferences dialog, its two one-value editors and the colour
// sequence dialog, on the program's module.
#include "platform/kernel/types.h"

bool RegisterViewPrefDialogTemplates(HINSTANCE module);
