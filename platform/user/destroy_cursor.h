#pragma once
// Giving a cursor back. Every cursor here is loaded, and so shared by all its users (the system
// cursors and a module's cursor resources): none is ever freed.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)
// TRUE for a cursor, which stays usable; FALSE for anything else.
BOOL DestroyCursor(HCURSOR cursor);
#pragma GCC visibility pop
