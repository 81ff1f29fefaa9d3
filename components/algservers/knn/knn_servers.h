#pragma once
// The KNN server objects: the run server with its reload, and the prediction server.
#include "platform/com/unknown.h"

namespace knn {

// New server objects holding one reference; null when memory is short.
IUnknown* NewKnnRunServer();
IUnknown* NewKnnPredictServer();

}  // namespace knn
