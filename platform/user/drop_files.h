#pragma once
// Files dropped on a window: the drop is a handle holding the names and the point, posted with
// WM_DROPFILES to the nearest window under the point that accepts files; DragFinish frees it.
#include <string>
#include <vector>

#include "platform/user/message.h"

#pragma GCC visibility push(default)

typedef HANDLE HDROP;

constexpr UINT WM_DROPFILES = 0x0233;

// index 0xFFFFFFFF: the number of names. A null buffer: the length of the name. Otherwise copies
// the name, cut to fit size with its zero byte, and answers the characters copied; 0 for a bad
// drop or index.
UINT DragQueryFile(HDROP drop, UINT index, char* buffer, UINT size);
// The point in the client coordinates of the window it was posted to; TRUE inside its client area.
BOOL DragQueryPoint(HDROP drop, POINT* point);
void DragFinish(HDROP drop);
// Sets or clears WS_EX_ACCEPTFILES.
void DragAcceptFiles(HWND hwnd, BOOL accept);

namespace platform {
// Drops the names at a screen point: FALSE, with nothing made, when no name is given or no window
// there or above it accepts files.
BOOL DropFiles(const std::vector<std::string>& names, POINT screen);
}  // namespace platform

#pragma GCC visibility pop
