#pragma once
// The SIMCA run server object, made by the component's class factory.
#include "platform/com/unknown.h"

namespace simca {

// A new run server holding one reference; null when memory is short.
IUnknown* NewSimcaRunServer();

}  // namespace simca
