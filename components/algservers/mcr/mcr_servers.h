#pragma once
// The MCR server objects: the run server with its reload.
#include "platform/com/unknown.h"

namespace mcr {

// A new server object holding one reference; null when memory is short.
IUnknown* NewMcrRunServer();

}  // namespace mcr
