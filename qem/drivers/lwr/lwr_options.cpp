/*
 * Holds the settings of an LWR run and its predictions as plain values. The constructor zeroes the
 * fields and then calls Init for the working defaults; Copy carries over all five, and a null
 * source or the object itself changes nothing.
 */
#include "qem/drivers/lwr/lwr_options.h"

#include <cstdio>

#include "shared/model_base.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kLogTextBytes = 80;

}  // namespace

LWROptions::LWROptions()
    : Options(DT_AlgOpts),
      scaling_(static_cast<SCALING>(0)),
      components_(0),
      neighbors_(0),
      algoID_(0),
      predProbLimit_(0) {
  Init();
}

LWROptions::~LWROptions() {}

void LWROptions::Init() {
  SetScaling(SCALING_MEAN_CENTER);
  SetComponents(5);
  SetNeighbors(15);
  SetAlgoID(kAlgoPLS);
  SetPredProbLimit(0.95f);
}

void LWROptions::Copy(const LWROptions* other) {
  if (!other || other == this) return;
  scaling_ = other->scaling_;
  components_ = other->components_;
  neighbors_ = other->neighbors_;
  algoID_ = other->algoID_;
  predProbLimit_ = other->predProbLimit_;
}

char* LWROptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  // The limit given to snprintf is the size allocated, so longer text would be cut short.
  std::snprintf(text, kLogTextBytes, "%i factors, Scaling:%i, Neighbors:%i, AlgoID:%i", int(components_),
                int(scaling_), int(neighbors_), int(algoID_));
  return text;
}
