/*
 * Gives the regression options their defaults, copies them and writes five of them into a log
 * line. The constructor puts plain starting values in the fields and then lets Init assign the
 * defaults through the setters. The mask name is the one counted member; its references stay
 * balanced because later changes to it go through SetAdjustMaskName.
 */
#include "qem/algorithms/cal_opts.h"

#include <cstdio>

#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr float kDefaultProbability = 0.95f;     // bits 0x3F733333
constexpr float kDefaultOSCTolerance = 0.001f;  // bits 0x3A83126F
constexpr ULONG kLogTextBytes = 128;

}  // namespace

CALOptions::CALOptions()
    : Options(DT_AlgOpts),
      classVarIndexForYs_(0),
      scaling_(static_cast<SCALING>(0)),
      validation_(VALIDATING_NONE),
      components_(0),
      leaveOut_(0),
      probThreshold_(0),
      calibTransfer_(0),
      predProbLimit_(0),
      adjustType_(0),
      adjustMaskName_(nullptr),
      adjustWindow_(0),
      oscComponents_(0),
      oscTolerance_(0) {
  // Init gives up whatever name is held, so adjustMaskName_ has to be null before this call.
  Init();
}

CALOptions::~CALOptions() { SetAdjustMaskName(nullptr); }

void CALOptions::Init() {
  SetScaling(static_cast<SCALING>(2));
  SetValidation(VALIDATING_NONE);
  SetLeaveOut(1);
  SetComponents(1);
  SetProbThreshold(kDefaultProbability);
  SetCalibTransfer(0);
  SetOSCComponents(0);
  SetOSCTolerance(kDefaultOSCTolerance);
  SetPredProbLimit(kDefaultProbability);
  SetAdjustType(0);
  SetAdjustWindow(0);
  SetAdjustMaskName(new MvName(kDefaultMaskName, 0));
  SetClassVarIndexForYs(0);
}

void CALOptions::Copy(CALOptions* other) {
  if (!other || other == this) return;
  classVarIndexForYs_ = other->classVarIndexForYs_;
  scaling_ = other->scaling_;
  validation_ = other->validation_;
  components_ = other->components_;
  leaveOut_ = other->leaveOut_;
  probThreshold_ = other->probThreshold_;
  calibTransfer_ = other->calibTransfer_;
  predProbLimit_ = other->predProbLimit_;
  adjustType_ = other->adjustType_;
  adjustWindow_ = other->adjustWindow_;
  oscComponents_ = other->oscComponents_;
  oscTolerance_ = other->oscTolerance_;
  SetAdjustMaskName(other->GetAdjustMaskName());
}

char* CALOptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  // The fixed text takes 41 characters and five 32-bit integers at most 11 each, so 96 characters
  // and the terminating zero fit in 128 bytes.
  std::snprintf(text, kLogTextBytes, "%i factors, Scaling:%i, Val:%i, LeaveOut:%i, TOC:%i", int(components_),
                int(scaling_), int(validation_), int(leaveOut_), int(calibTransfer_));
  return text;
}

MvName* CALOptions::GetAdjustMaskName() {
  if (!adjustMaskName_) SetAdjustMaskName(new MvName(kDefaultMaskName, 0));
  return adjustMaskName_;
}

void CALOptions::SetAdjustMaskName(MvName* name) {
  // With the new reference taken first, setting the name already held cannot bring its count to
  // zero in between. A null name only gives up the old one.
  if (name) name->AddRef();
  if (adjustMaskName_) adjustMaskName_->Release();
  adjustMaskName_ = name;
}
