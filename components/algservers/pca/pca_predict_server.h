#pragma once
// The PCA prediction server object: a stored model loaded (and adjusted), new data projected.
#include "platform/com/unknown.h"

namespace pca {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPcaPredictServer();

}  // namespace pca
