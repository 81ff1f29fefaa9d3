#pragma once
// The CLS server objects: the run server with its reload, and the prediction server.
#include "platform/com/unknown.h"

namespace cls {

// New server objects holding one reference; null when memory is short.
IUnknown* NewClsRunServer();
IUnknown* NewClsPredictServer();

}  // namespace cls
