#pragma once
// A call whose arguments ask for what the window layer does not offer fails with
// ERROR_INVALID_PARAMETER and says so in one line on stderr, so a missing piece is found at once.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

namespace platform {
// Sets the error and writes "platform: <call>: <what> is not offered"; answers FALSE.
BOOL NotCovered(const char* call, const char* what);
}  // namespace platform

#pragma GCC visibility pop
