#pragma once
// The process's current folder, in the system's own form ('/').
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

// The length written (without terminator); when the buffer is too small, the size it needs
// (terminator counted) and nothing written; 0 on failure.
DWORD GetCurrentDirectory(DWORD size, char* buffer);
// Backslashes are allowed.
BOOL SetCurrentDirectory(const char* path);

#pragma GCC visibility pop
