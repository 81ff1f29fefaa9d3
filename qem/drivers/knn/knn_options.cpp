/*
 * Holds the settings of a KNN run and prediction as plain values plus one reference-counted mask
 * name. Construction clears the fields and then applies the defaults through the setters, and each
 * change of the name goes through one setter that keeps its references balanced.
 */
#include "qem/drivers/knn/knn_options.h"

#include <cstdio>

#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kLogTextBytes = 80;

}  // namespace

KNNOptions::KNNOptions()
    : Options(DT_AlgOpts),
      scaling_(static_cast<SCALING>(0)),
      neighbors_(0),
      storeAdjust_(0),
      probLimit_(0),
      adjustType_(0),
      maskName_(nullptr),
      window_(0),
      classMean_(0) {
  // The mask name must already be null here, because its setter releases whatever the field holds.
  Init();
}

KNNOptions::~KNNOptions() { SetAdjustMaskName(nullptr); }

void KNNOptions::Init() {
  SetScaling(static_cast<SCALING>(2));
  SetComponents(1);
  SetStoreAdjustInfo(0);
  SetPdtProbLimit(0.95f);
  SetAdjustType(0);
  MvName* mask = new MvName("Mask", 0);
  SetAdjustMaskName(mask);
  SetAdjustWindow(0);
  SetUseClassMean(0);
}

void KNNOptions::Copy(const KNNOptions* other) {
  if (!other || other == this) return;
  scaling_ = other->scaling_;
  neighbors_ = other->neighbors_;
  storeAdjust_ = other->storeAdjust_;
  probLimit_ = other->probLimit_;
  adjustType_ = other->adjustType_;
  SetAdjustMaskName(other->maskName_);
  window_ = other->window_;
  classMean_ = other->classMean_;
}

void KNNOptions::SetAdjustMaskName(MvName* name) {
  // The new reference comes before the release, so setting the name already held cannot destroy
  // it.
  if (name) name->AddRef();
  if (maskName_) maskName_->Release();
  maskName_ = name;
}

MvName* KNNOptions::GetAdjustMaskName() {
  if (!maskName_) SetAdjustMaskName(new MvName("Mask", 0));
  return maskName_;
}

char* KNNOptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  // Three ints of at most 11 characters and 26 of fixed text need 60 bytes with the terminator.
  std::snprintf(text, kLogTextBytes, "%i neighbors, Scaling:%i, TOC:%i", int(neighbors_), int(scaling_),
                int(storeAdjust_));
  return text;
}
