#pragma once
// The PLS run server object: the run entries over one kept run.
#include "platform/com/unknown.h"

namespace pls {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPlsRunServer();

}  // namespace pls
