#pragma once
// A readable report of a data-model tree, written through the append trace.
#include "ondrel/ondrel_api.h"

class DataType;

namespace ondrel {

// The sizes the tree would pack to, then one line per node in depth-first order with its name,
// type, entry and archive sizes, numbers and the start of its archive. Nothing is written while
// no append trace file is set.
ONDREL_API void Report(DataType& root, const char* title);

}  // namespace ondrel
