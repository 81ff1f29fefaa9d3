#pragma once
// The PLS-DA prediction server object: a stored PLS-DA model loaded, new data predicted with
// the target's class column, and the class tables of the prediction.
#include "platform/com/unknown.h"

namespace plsda {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPlsDaPredictServer();

}  // namespace plsda
