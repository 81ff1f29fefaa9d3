/*
 * Looks up caption and message by number for a box owned by the dialog.
 */
#include "solvarine/dialogs/pref_set_refusal.h"

#include "platform/user/message_box.h"
#include "solvarine/frame/app_functions.h"

void RefusePrefSetName(HWND dialog, unsigned text) {
  MessageBox(dialog, SlvGetStr(text), SlvGetStr(10009), MB_OK | MB_ICONHAND);
}
