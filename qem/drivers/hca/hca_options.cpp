/*
 * Keeps the four settings of a cluster analysis, from the defaults through copying to a log line;
 * values are stored as given, with no range check.
 */
#include "qem/drivers/hca/hca_options.h"

#include <cstdio>

#include "velmar/memory/heap_manager.h"

namespace {

// The labels take 33 characters and three ints at most 11 each, so 67 bytes with the end zero fit.
constexpr ULONG kLogTextBytes = 80;

}  // namespace

HCAOptions::HCAOptions()
    : Options(DT_AlgOpts),
      scaling_(static_cast<SCALING>(0)),
      distance_(DISTANCE_EUCLIDEAN),
      linkage_(CLUSTERING_SINGLE),
      samples_(0) {
  Init();
}

HCAOptions::~HCAOptions() {}

void HCAOptions::Init() {
  SetScaling(static_cast<SCALING>(2));
  SetDistance(DISTANCE_EUCLIDEAN);
  SetClusterMethod(CLUSTERING_COMPLETE);
  SetSmpVectors(1);
}

void HCAOptions::Copy(const HCAOptions* other) {
  if (!other || other == this) return;
  scaling_ = other->scaling_;
  distance_ = other->distance_;
  linkage_ = other->linkage_;
  samples_ = other->samples_;
}

char* HCAOptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  std::snprintf(text, kLogTextBytes, "Clustering:%i, Scaling:%i, LinkSamps:%i", int(linkage_), int(scaling_),
                int(samples_));
  return text;
}
