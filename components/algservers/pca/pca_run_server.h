#pragma once
// The PCA run server object: the run entries and both reloads over one kept model.
#include "platform/com/unknown.h"

namespace pca {

// A new server object holding one reference; null when memory is short.
IUnknown* NewPcaRunServer();

}  // namespace pca
