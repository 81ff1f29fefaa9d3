#pragma once
// The SIMCA prediction server object, made by the component's class factory.
#include "platform/com/unknown.h"

namespace simca {

// A new prediction server holding one reference; null when memory is short.
IUnknown* NewSimcaPredictServer();

}  // namespace simca
