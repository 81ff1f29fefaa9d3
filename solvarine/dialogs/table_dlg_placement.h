#pragma once
// The stored screen place of a data-table dialog, a preference entry of section "Solvarine".
#include "platform/user/window.h"

// Puts the dialog where the entry says; a missing entry is made from where it stands now.
void RestoreDialogPlacement(HWND dialog, const char* key);
void StoreDialogPlacement(HWND dialog, const char* key);
