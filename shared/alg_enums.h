#pragma once
// The option vocabularies that the run-option records, the algorithm servers and the drivers
// share. Each is a 32-bit field of a record the servers read in memory, so the values are fixed.
// SCALING (the column preprocessing kind) lives beside the scaling numerics.
#include <cstdint>

#include "velmar/numerics/model_statistics.h"

// Validation of a factor count.
enum VALIDATING : uint32_t {
  VALIDATING_NONE = 0,
  VALIDATING_CROSS = 1,
  VALIDATING_STEP = 2,
  VALIDATING_CLASS = 3,  // the active class variable
};

// Rotation of the loadings.
enum ROTATING : uint32_t {
  ROTATING_NONE = 0,
  ROTATING_RAW = 1,
  ROTATING_NORMAL = 2,
  ROTATING_WEIGHTED = 3,
  ROTATING_WEIGHTED_NORMAL = 4,
};

// Whether each SIMCA class model stands alone or shares the global scaling.
enum SCOPE : uint32_t {
  SCOPE_LOCAL = 0,
  SCOPE_GLOBAL = 1,
};

// Distance metric of the clustering.
enum DISTANCE : uint32_t {
  DISTANCE_EUCLIDEAN = 0,
  DISTANCE_EUCLIDEAN_NO_INIT = 1,
};

// Linkage of the clustering.
enum CLUSTERING : uint32_t {
  CLUSTERING_SINGLE = 0,
  CLUSTERING_CENTROID = 1,
  CLUSTERING_COMPLETE = 2,
  CLUSTERING_INCREMENTAL = 3,
  CLUSTERING_MEDIAN = 4,
  CLUSTERING_GROUP_AVERAGE = 5,
  CLUSTERING_FLEXIBLE = 6,
};

// Closure constraint of the curve resolution.
enum CLOSURE_CHOICE : uint32_t {
  CLOSURE_NONE = 0,
  CLOSURE_AMOUNTS = 1,
  CLOSURE_PROFILES = 2,
};

// Where the curve resolution takes its first estimates from.
enum INIT_ESTIMATES_SRC : uint32_t {
  INIT_ESTIMATES_FROM_ROWS = 0,
  INIT_ESTIMATES_FROM_COLUMNS = 1,
};

// How a stored model is adjusted with transfer samples before it predicts.
enum MvADJUST : uint32_t {
  MvADJUST_NONE = 0,
  MvADJUST_ADDITIVE = 1,
  MvADJUST_MULTIPLICATIVE = 2,
  MvADJUST_DIRECT = 3,
  MvADJUST_PIECEWISE = 4,
};
