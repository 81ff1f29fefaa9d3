/*
 * Holds the settings of a CLS run and of a CLS prediction in plain fields, apart from the mask
 * name, a counted object that changes hands through one setter so its references stay balanced.
 * The constructor nulls that pointer before applying the defaults, because the setter releases
 * whatever it finds there. Copying and destruction use the same setter.
 */
#include "qem/drivers/cls/cls_options.h"

#include <cstdio>

#include "velmar/data/mv_name.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kLogTextBytes = 80;

}  // namespace

CLSOptions::CLSOptions()
    : Options(DT_AlgOpts),
      validation_(VALIDATING_NONE),
      leaveOut_(0),
      modPro_(0),
      calibTransfer_(0),
      predProbLimit_(0),
      adjustType_(0),
      maskName_(nullptr),
      window_(0) {
  Init();
}

CLSOptions::~CLSOptions() { SetAdjustMaskName(nullptr); }

void CLSOptions::Init() {
  SetValidation(VALIDATING_NONE);
  SetLeaveOut(1);
  SetModPro(0.95f);
  SetCalibTransfer(0);
  SetPredProbLimit(0.95f);
  SetAdjustType(0);
  SetAdjustMaskName(new MvName("Mask", 0));
  SetAdjustWindow(0);
}

void CLSOptions::Copy(const CLSOptions* other) {
  if (!other || other == this) return;
  validation_ = other->validation_;
  leaveOut_ = other->leaveOut_;
  modPro_ = other->modPro_;
  calibTransfer_ = other->calibTransfer_;
  predProbLimit_ = other->predProbLimit_;
  adjustType_ = other->adjustType_;
  SetAdjustMaskName(other->maskName_);
  window_ = other->window_;
}

// The new name is referenced before the old one is released, so passing in the name already held
// cannot drop its last reference.
void CLSOptions::SetAdjustMaskName(MvName* name) {
  if (name) name->AddRef();
  if (maskName_) maskName_->Release();
  maskName_ = name;
}

MvName* CLSOptions::GetAdjustMaskName() {
  if (!maskName_) SetAdjustMaskName(new MvName("Mask", 0));
  return maskName_;
}

char* CLSOptions::GetLogText() {
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  std::snprintf(text, kLogTextBytes, "Mod prob:%f, Val:%i, LeaveOut:%i, TOC:%i", static_cast<double>(modPro_),
                int(validation_), int(leaveOut_), calibTransfer_);
  return text;
}
