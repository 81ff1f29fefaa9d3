#pragma once
// The LWR server object: the prediction server.
#include "platform/com/unknown.h"

namespace lwr {

// A new server object holding one reference; null when memory is short.
IUnknown* NewLwrPredictServer();

}  // namespace lwr
