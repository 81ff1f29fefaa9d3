#pragma once
// Shell links as desktop entries of type Link.
#include "ondrel/ondrel_api.h"

namespace ondrel {

// Writes the link file as a desktop entry that points at the target and carries the
// description; true when it was saved whole. A failed save leaves any earlier file as it was.
ONDREL_API bool SysCreateShortcut(const char* target, const char* linkFile, const char* description);

}  // namespace ondrel
