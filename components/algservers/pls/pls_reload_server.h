#pragma once
// The PLS run server object as the class id serves it: the run entries, answered by the run
// server until a stored run is reloaded, and the reload entries, after which the reloaded run
// answers until the next run.
#include "platform/com/unknown.h"

namespace pls {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPlsRunReloadServer();

}  // namespace pls
