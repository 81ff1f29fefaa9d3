#pragma once
// The MCR server objects: the run server with its reload, and the prediction server.
#include "platform/com/unknown.h"

namespace mcr {

// New server objects holding one reference; null when memory is short.
IUnknown* NewMcrRunServer();
IUnknown* NewMcrPredictServer();

}  // namespace mcr
