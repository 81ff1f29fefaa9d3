#pragma once
// The PCR run server object: the run entries and the reload over one kept run.
#include "platform/com/unknown.h"

namespace pcr {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPcrRunServer();

}  // namespace pcr
