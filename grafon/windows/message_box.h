#pragma once
// The task-modal message boxes the whole system uses.
#include "grafon/grafon_api.h"
#include "platform/user/message_box.h"

// The id of the button pressed.
GRAFON_API int MvhlMessageBox(const char* caption, const char* text, unsigned style);
// True only when the answer is Yes.
GRAFON_API bool MvhlYesNoBox(const char* caption, const char* text);
