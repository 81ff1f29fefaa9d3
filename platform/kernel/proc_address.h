#pragma once
// The address of a name a loaded module exports.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

typedef void (*FARPROC)();

constexpr DWORD ERROR_PROC_NOT_FOUND = 127;

// Null with ERROR_INVALID_HANDLE for a handle that is no module, ERROR_PROC_NOT_FOUND for a
// name it does not export. The name is looked up exactly as given.
FARPROC GetProcAddress(HMODULE module, const char* name);

#pragma GCC visibility pop
