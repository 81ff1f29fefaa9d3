#pragma once
// The library's own counts, one copy per loaded library. They are kept but read by no export:
// the library offers no unload query, so the component runtime never asks.
#include "platform/kernel/types.h"

namespace tolvex {

// Access objects handed out by the class factories; a deleted one is not taken off.
extern LONG objectCount;
// Moved by LockServer.
extern LONG lockCount;

}  // namespace tolvex
