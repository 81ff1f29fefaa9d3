#pragma once
// The system beep. There is no sound on a headless display: each beep is counted, and a test can
// make beeps fail.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr UINT MB_SIMPLEBEEP = 0xFFFFFFFFu;

BOOL MessageBeep(UINT type);

namespace platform {
// Calls of MessageBeep since the process started, failed ones included.
ULONG MessageBeepCalls();
// Beeps after the next `succeed` ones fail; a negative count never fails again.
void FailMessageBeepsAfter(int succeed);
}  // namespace platform

#pragma GCC visibility pop
