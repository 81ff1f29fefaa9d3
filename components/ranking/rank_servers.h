#pragma once
// The makers of the two servers: a new object with one reference, or null.
#include "platform/com/unknown.h"

namespace ranking {

IUnknown* NewRankSamples();
IUnknown* NewRankVariables();

}  // namespace ranking
