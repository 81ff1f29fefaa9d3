#pragma once
// The PLS-DA run server object: the run entries with the class tables, and the reload entries,
// after which the reloaded run answers until the next run.
#include "platform/com/unknown.h"

namespace plsda {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPlsDaRunServer();

}  // namespace plsda
