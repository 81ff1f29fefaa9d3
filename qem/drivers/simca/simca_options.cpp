/*
 * Holds the settings of a run as plain values beside one reference-counted name, the adjust mask.
 * Each change to the mask goes through SetAdjustMaskName, which keeps the count balanced;
 * construction, reset, copying and destruction all use it.
 */
#include "qem/drivers/simca/simca_options.h"

#include <cstdio>

#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kLogTextBytes = 96;

}  // namespace

// adjustMask_ must be null before Init runs, because Init calls SetAdjustMaskName, which releases
// whatever the field held.
SIMCAOptions::SIMCAOptions() : Options(DT_AlgOpts), adjustMask_(nullptr) { Init(); }

SIMCAOptions::~SIMCAOptions() { SetAdjustMaskName(nullptr); }

void SIMCAOptions::Init() {
  scaling_ = SCALING_MEAN_CENTER;
  scope_ = SCOPE_LOCAL;
  validation_ = VALIDATING_NONE;
  leaveOut_ = 1;
  components_ = 1;
  modPro_ = 0.95f;
  calibTransfer_ = 0;
  predProbLimit_ = 0.95f;
  augment_ = 0;
  adjustType_ = 0;
  adjustWindow_ = 0;
  useClassMean_ = 0;
  SetAdjustMaskName(nullptr);
}

void SIMCAOptions::SetAdjustMaskName(MvName* name) {
  if (name == adjustMask_) return;
  // The new reference is taken before the old one is dropped, so a name kept alive only through
  // the old one survives the exchange.
  if (name) name->AddRef();
  MvName* old = adjustMask_;
  adjustMask_ = name;
  if (old) old->Release();
}

MvName* SIMCAOptions::GetAdjustMaskName() {
  if (!adjustMask_) {
    MvName* mask = new MvName("Mask", 0);
    if (mask) SetAdjustMaskName(mask);
  }
  return adjustMask_;
}

void SIMCAOptions::Copy(const SIMCAOptions* other) {
  if (!other || other == this) return;
  scaling_ = other->scaling_;
  scope_ = other->scope_;
  validation_ = other->validation_;
  leaveOut_ = other->leaveOut_;
  components_ = other->components_;
  modPro_ = other->modPro_;
  calibTransfer_ = other->calibTransfer_;
  predProbLimit_ = other->predProbLimit_;
  augment_ = other->augment_;
  adjustType_ = other->adjustType_;
  adjustWindow_ = other->adjustWindow_;
  useClassMean_ = other->useClassMean_;
  // A null mask is copied as null; each object then makes its own "Mask" when asked.
  SetAdjustMaskName(other->adjustMask_);
}

char* SIMCAOptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  // Text too long for the buffer is cut to fit and still ends in a terminator.
  std::snprintf(text, kLogTextBytes, "%i factors, Scaling:%i, Scope:%i, TOC:%i, ModPro:%f", int(components_),
                int(scaling_), int(scope_), int(calibTransfer_), double(modPro_));
  return text;
}
