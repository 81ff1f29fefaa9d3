#pragma once
// The modal open and save dialog behind GetOpenFileName and GetSaveFileName, for the file
// dialog's own use.
#include "platform/user/file_dialog.h"

#pragma GCC visibility push(default)

namespace platform {

// Runs the dialog on the request; TRUE with the answer written into it. A failure other than
// the user's cancel leaves its code in *error.
BOOL RunFileDialogBox(OPENFILENAME* ofn, bool save, DWORD* error);

}  // namespace platform

#pragma GCC visibility pop
