#pragma once
// The PCR prediction server object: a stored model loaded (and adjusted), new data predicted.
#include "platform/com/unknown.h"

namespace pcr {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPcrPredictServer();

}  // namespace pcr
