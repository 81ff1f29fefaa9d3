#pragma once
// The PLS prediction server object: a stored model loaded (and adjusted), new data predicted.
#include "platform/com/unknown.h"

namespace pls {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPlsPredictServer();

}  // namespace pls
