/*
 * Defines the library's two counters, which the class factory moves from zero.
 */
#include "tolvex/server_counts.h"

namespace tolvex {

LONG objectCount = 0;
LONG lockCount = 0;

}  // namespace tolvex
