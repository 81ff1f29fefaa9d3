#pragma once
// The options of the factor regressions (PCR, PLS, PLS-DA): what the run dialog or a script sets,
// what the driver reads to build its run-option record and fill its result record, and, for
// predictions, whether and how a stored model is adjusted.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class MvName;

class QEM_API CALOptions : public Options {
 public:
  static constexpr const char* kDefaultMaskName = "Mask";

  CALOptions();
  ~CALOptions() override;
  CALOptions(const CALOptions&) = delete;
  CALOptions& operator=(const CALOptions&) = delete;

  void Init();
  // Every field of other; the mask name is shared with it (other gets "Mask" when it had none).
  void Copy(CALOptions* other);
  // "%i factors, Scaling:%i, Val:%i, LeaveOut:%i, TOC:%i", from i_malloc (free it with i_free).
  char* GetLogText() override;

  // Never null: a name "Mask" is made when there is none. The caller gets no reference.
  MvName* GetAdjustMaskName();
  // Takes a reference on the new name before the old one is released.
  void SetAdjustMaskName(MvName* name);

  void SetScaling(SCALING s) { scaling_ = s; }
  void SetValidation(VALIDATING v) { validation_ = v; }
  void SetComponents(ULONG n) { components_ = n; }
  void SetLeaveOut(ULONG n) { leaveOut_ = n; }
  void SetClassVarIndexForYs(ULONG n) { classVarIndexForYs_ = n; }
  void SetProbThreshold(float p) { probThreshold_ = p; }
  void SetCalibTransfer(ULONG on) { calibTransfer_ = on; }
  void SetOSCComponents(ULONG n) { oscComponents_ = n; }
  void SetOSCTolerance(float t) { oscTolerance_ = t; }
  void SetPredProbLimit(float p) { predProbLimit_ = p; }
  void SetAdjustType(ULONG t) { adjustType_ = t; }
  void SetAdjustWindow(ULONG w) { adjustWindow_ = w; }

  ULONG GetClassVarIndexForYs() const { return classVarIndexForYs_; }
  SCALING GetScaling() const { return scaling_; }
  VALIDATING GetValidation() const { return validation_; }
  ULONG GetComponents() const { return components_; }
  ULONG GetLeaveOut() const { return leaveOut_; }
  float GetProbThreshold() const { return probThreshold_; }
  ULONG GetCalibTransfer() const { return calibTransfer_; }
  ULONG GetOSCComponents() const { return oscComponents_; }
  float GetOSCTolerance() const { return oscTolerance_; }
  float GetPredProbLimit() const { return predProbLimit_; }
  ULONG GetAdjustType() const { return adjustType_; }
  ULONG GetAdjustWindow() const { return adjustWindow_; }

 private:
  ULONG classVarIndexForYs_;
  SCALING scaling_;
  VALIDATING validation_;
  ULONG components_;
  ULONG leaveOut_;
  float probThreshold_;
  ULONG calibTransfer_;
  float predProbLimit_;
  ULONG adjustType_;
  MvName* adjustMaskName_;
  ULONG adjustWindow_;
  ULONG oscComponents_;
  float oscTolerance_;
};
