#pragma once
// The templates of the data table's dialogs: go to, sort, fill with value, find missing values.
#include "platform/kernel/types.h"

bool RegisterTableDialogTemplates(HINSTANCE module);
