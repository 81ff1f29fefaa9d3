#pragma once
// The process's command line as one text in the Windows form: the program's path with '\' for
// '/', then each argument after one blank; a part holding a blank is quoted. So a search of the
// line for the first '/' never stops in the program part.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

const char* GetCommandLine();

namespace platform {
// Makes GetCommandLine answer this text (null: the process's own line again), for tests.
void SetCommandLine(const char* line);
}  // namespace platform

#pragma GCC visibility pop
