#pragma once
// The options of a principal component analysis: the run's preprocessing, factor count,
// validation, rotation and thresholds, and the prediction options a PCA model is applied with.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class MvName;

class QEM_API PCAOptions : public Options {
 public:
  // Leave-out numbers and rotated-factor counts travel as one byte to the server and in files.
  static constexpr ULONG kMaxByteCount = 255;

  PCAOptions();
  ~PCAOptions() override;
  PCAOptions(const PCAOptions&) = delete;
  PCAOptions& operator=(const PCAOptions&) = delete;

  // Mean-centring, 10 factors, no rotation (2 rotated), probability 0.95, no validation, leave-out
  // 1, no calibration transfer, no Q threshold; prediction limit 0.95, mask name "Mask".
  void Init();
  // Every field of other; the mask name is shared.
  void Copy(const PCAOptions* other);
  // The run fields as a log line, from i_malloc (free it with i_free).
  char* GetLogText() override;

  void SetScaling(SCALING s) { scaling_ = s; }
  void SetComponents(ULONG n) { components_ = n; }
  void SetRotationType(ROTATING r) { rotation_ = r; }
  // Counts above 255 are refused (declared, false) and leave the option as it was.
  bool SetRotateNum(ULONG n);
  bool SetLeaveOut(ULONG n);
  void SetProbThreshold(float p) { probThreshold_ = p; }
  void SetValidation(VALIDATING v) { validation_ = v; }
  void SetStoreAdjustInfo(int on) { storeAdjustInfo_ = on; }
  void SetQthreshFlag(int on) { qThresh_ = on; }
  void SetPredProbLimit(float p) { predProbLimit_ = p; }
  void SetAugmentSampleResiduals(int on) { augment_ = on; }
  void SetAdjustType(ULONG t) { adjustType_ = t; }
  void SetAdjustWindow(ULONG n) { adjustWindow_ = n; }
  // Takes a reference on the name (none clears it) and lets the old one go.
  void SetAdjustMaskName(MvName* name);

  SCALING GetScaling() const { return scaling_; }
  ULONG GetComponents() const { return components_; }
  ROTATING GetRotationType() const { return rotation_; }
  ULONG GetRotateNum() const { return rotateNum_; }
  float GetProbThreshold() const { return probThreshold_; }
  VALIDATING GetValidation() const { return validation_; }
  ULONG GetLeaveOut() const { return leaveOut_; }
  int GetStoreAdjustInfo() const { return storeAdjustInfo_; }
  int GetQthreshFlag() const { return qThresh_; }
  float GetPredProbLimit() const { return predProbLimit_; }
  int GetAugmentSampleResiduals() const { return augment_; }
  ULONG GetAdjustType() const { return adjustType_; }
  ULONG GetAdjustWindow() const { return adjustWindow_; }
  // The mask name (the options'), a new "Mask" made first when there is none; null when memory
  // is short.
  MvName* GetAdjustMaskName();

  // Declares that a one-byte count was refused; false.
  static bool RefuseCount(const char* source, const char* what, ULONG n);

 private:
  SCALING scaling_;
  ULONG components_;
  ROTATING rotation_;
  ULONG rotateNum_;
  float probThreshold_;
  VALIDATING validation_;
  ULONG leaveOut_;
  int storeAdjustInfo_;
  int qThresh_;
  float predProbLimit_;
  int augment_;
  ULONG adjustType_;
  MvName* maskName_;
  ULONG adjustWindow_;
};
