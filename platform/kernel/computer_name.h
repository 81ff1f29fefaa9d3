#pragma once
// The names of this machine and of the user running the process, as the system stamps data with.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

// Copies the name with its terminator into buffer; size is the buffer's length on entry and the
// name's length without the terminator on success. FALSE (size set to the length needed, with
// the terminator) when the buffer is too short or null.
BOOL GetComputerName(char* buffer, DWORD* size);
BOOL GetUserName(char* buffer, DWORD* size);

#pragma GCC visibility pop
