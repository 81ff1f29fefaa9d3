#pragma once
// Where a dialog was last closed with OK, kept under its key in section "Solvarine". Opening
// restores a stored placement and stores nothing, so a cancelled dialog leaves the set as it was.
#include "platform/user/window.h"

void RestoreDialogPlacement(HWND dialog, const char* key);
void StoreDialogPlacement(HWND dialog, const char* key);
