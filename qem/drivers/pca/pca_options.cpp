/*
 * Holds the settings of a PCA run and of its predictions as plain values plus one
 * reference-counted mask name. Construction ends in Init, which sets the defaults, and Copy
 * transfers all the settings between objects. The two count setters refuse values that do not fit
 * one byte, while every change of the mask name goes through SetAdjustMaskName, which keeps the
 * reference counts balanced.
 */
#include "qem/drivers/pca/pca_options.h"

#include <cstdio>

#include "velmar/data/mv_name.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr ULONG kLogTextBytes = 128;
constexpr float kDefaultProbability = 0.95f;

}  // namespace

PCAOptions::PCAOptions()
    : Options(DT_AlgOpts),
      scaling_(static_cast<SCALING>(0)),
      components_(0),
      rotation_(ROTATING_NONE),
      rotateNum_(0),
      probThreshold_(0),
      validation_(VALIDATING_NONE),
      leaveOut_(0),
      storeAdjustInfo_(0),
      qThresh_(0),
      predProbLimit_(0),
      augment_(0),
      adjustType_(0),
      maskName_(nullptr),
      adjustWindow_(0) {
  // The mask pointer must already be null here, because Init's setter releases whatever name it
  // finds.
  Init();
}

PCAOptions::~PCAOptions() { SetAdjustMaskName(nullptr); }

void PCAOptions::Init() {
  scaling_ = static_cast<SCALING>(2);
  components_ = 10;
  rotation_ = ROTATING_NONE;
  rotateNum_ = 2;
  probThreshold_ = kDefaultProbability;
  validation_ = VALIDATING_NONE;
  leaveOut_ = 1;
  storeAdjustInfo_ = 0;
  qThresh_ = 0;
  predProbLimit_ = kDefaultProbability;
  augment_ = 0;
  adjustType_ = 0;
  adjustWindow_ = 0;
  MvName* mask = new MvName("Mask", 0);
  SetAdjustMaskName(mask);
}

// Null and self are ignored. Values are taken without the setters' range checks, and the mask name
// is shared by reference, not duplicated.
void PCAOptions::Copy(const PCAOptions* other) {
  if (!other || other == this) return;
  scaling_ = other->scaling_;
  components_ = other->components_;
  rotation_ = other->rotation_;
  rotateNum_ = other->rotateNum_;
  probThreshold_ = other->probThreshold_;
  validation_ = other->validation_;
  leaveOut_ = other->leaveOut_;
  storeAdjustInfo_ = other->storeAdjustInfo_;
  qThresh_ = other->qThresh_;
  predProbLimit_ = other->predProbLimit_;
  augment_ = other->augment_;
  adjustType_ = other->adjustType_;
  adjustWindow_ = other->adjustWindow_;
  SetAdjustMaskName(other->maskName_);
}

// Declares the error and returns false, so a setter can refuse and return in one statement with
// its old value intact.
bool PCAOptions::RefuseCount(const char* source, const char* what, ULONG n) {
  char text[96];
  std::snprintf(text, sizeof text, "The %s (%u) is above 255.", what, unsigned(n));
  err_Declare(source, ERR_ERROR, 20000, 1, ERR_PARAM_STRING, text);
  return false;
}

bool PCAOptions::SetRotateNum(ULONG n) {
  if (n > kMaxByteCount) return RefuseCount("PCAOptions::SetRotateNum", "number of rotated factors", n);
  rotateNum_ = n;
  return true;
}

bool PCAOptions::SetLeaveOut(ULONG n) {
  if (n > kMaxByteCount) return RefuseCount("PCAOptions::SetLeaveOut", "leave-out number", n);
  leaveOut_ = n;
  return true;
}

void PCAOptions::SetAdjustMaskName(MvName* name) {
  // The new reference is taken before the old one is dropped, so setting the same name again
  // cannot destroy it.
  if (name) name->AddRef();
  MvName* old = maskName_;
  maskName_ = name;
  if (old) old->Release();
}

MvName* PCAOptions::GetAdjustMaskName() {
  // After the name was set to null, the default is created again on demand. The caller gets no
  // reference of its own.
  if (!maskName_) SetAdjustMaskName(new MvName("Mask", 0));
  return maskName_;
}

char* PCAOptions::GetLogText() {
  // The object keeps no pointer to this buffer, so it passes to the caller. Longer text is cut to
  // 127 characters.
  auto* text = static_cast<char*>(i_malloc(kLogTextBytes, 0));
  if (!text) return nullptr;
  std::snprintf(text, kLogTextBytes, "%i factors, Scaling:%i, Val:%i, LeaveOut:%i, TOC:%i, Rot:%i NumRot:%i Qthresh:%i",
                int(components_), int(scaling_), int(validation_), int(leaveOut_), storeAdjustInfo_, int(rotation_),
                int(rotateNum_), qThresh_);
  return text;
}
