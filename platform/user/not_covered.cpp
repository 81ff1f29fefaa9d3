/*
 * Prints one line naming the refused call, then sets the last error and answers FALSE.
 */
#include "platform/user/not_covered.h"

#include <cstdio>

#include "platform/kernel/last_error.h"

namespace platform {
BOOL NotCovered(const char* call, const char* what) {
  std::fprintf(stderr, "platform: %s: %s is not offered\n", call, what);
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
}  // namespace platform
