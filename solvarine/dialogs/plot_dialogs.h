#pragma once
// The templates of the plot dialogs: limits, axes, and the multi-plot and curve selections.
#include "platform/kernel/types.h"

bool RegisterPlotDialogTemplates(HINSTANCE module);
