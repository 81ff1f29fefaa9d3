#pragma once
// The task-modal message boxes the whole system uses.
#include "platform/user/message_box.h"

// The id of the button pressed.
int MvhlMessageBox(const char* caption, const char* text, unsigned style);
// True only when the answer is Yes.
bool MvhlYesNoBox(const char* caption, const char* text);
