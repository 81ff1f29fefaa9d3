#pragma once
// Process and thread basics.
#include "platform/kernel/types.h"

void Sleep(DWORD milliseconds);
DWORD GetCurrentProcessId();
DWORD GetCurrentThreadId();
