#pragma once
// The ALS server objects: the run entries with the reload over one kept run, and the prediction
// entries over one kept model.
#include "platform/com/unknown.h"

namespace als {

// New server objects holding one reference each; null when memory is short.
IUnknown* NewAlsRunServer();
IUnknown* NewAlsPredictServer();

}  // namespace als
