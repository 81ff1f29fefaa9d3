#pragma once
// The options of a SIMCA run and of its predictions: the preprocessing, scope (0 local, 1 global),
// validation and leave-out, the maximum factors, the probability threshold, whether adjustment
// information is stored (calibration transfer), and the prediction's probability limit,
// residual augmentation and model-adjustment settings.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class MvName;

class QEM_API SIMCAOptions : public Options {
 public:
  SIMCAOptions();
  ~SIMCAOptions() override;
  SIMCAOptions(const SIMCAOptions&) = delete;
  SIMCAOptions& operator=(const SIMCAOptions&) = delete;

  // Mean-centring, local scope, no validation, leave-out 1, 1 factor, 0.95, no calibration
  // transfer, limit 0.95, no augmentation, adjust type 0, mask "Mask", window 0, no category mean.
  void Init();
  // Every field of other; the adjust mask name is shared, not duplicated.
  void Copy(const SIMCAOptions* other);
  // "%i factors, Scaling:%i, Scope:%i, TOC:%i, ModPro:%f", from i_malloc (free it with i_free).
  char* GetLogText() override;

  // Each stores its value unchanged.
  void SetScaling(SCALING s) { scaling_ = s; }
  void SetScope(SCOPE s) { scope_ = s; }
  void SetValidation(VALIDATING v) { validation_ = v; }
  void SetLeaveOut(ULONG n) { leaveOut_ = n; }
  void SetComponents(ULONG n) { components_ = n; }
  void SetModPro(float p) { modPro_ = p; }
  void SetCalibTransfer(ULONG on) { calibTransfer_ = on; }
  void SetPredProbLimit(float p) { predProbLimit_ = p; }
  void SetAugmentResiduals(ULONG on) { augment_ = on; }
  void SetAdjustType(ULONG t) { adjustType_ = t; }
  void SetAdjustWindow(ULONG w) { adjustWindow_ = w; }
  void SetUseClassMean(ULONG on) { useClassMean_ = on; }
  // Takes a reference on name (none clears it) and drops the one on the old name.
  void SetAdjustMaskName(MvName* name);

  SCALING GetScaling() const { return scaling_; }
  SCOPE GetScope() const { return scope_; }
  VALIDATING GetValidation() const { return validation_; }
  ULONG GetLeaveOut() const { return leaveOut_; }
  ULONG GetComponents() const { return components_; }
  float GetModPro() const { return modPro_; }
  ULONG GetCalibTransfer() const { return calibTransfer_; }
  float GetPredProbLimit() const { return predProbLimit_; }
  ULONG GetAugmentResiduals() const { return augment_; }
  ULONG GetAdjustType() const { return adjustType_; }
  ULONG GetAdjustWindow() const { return adjustWindow_; }
  ULONG GetUseClassMean() const { return useClassMean_; }
  // The name held, or a new "Mask" held from then on when none is; null only when memory is short.
  MvName* GetAdjustMaskName();

 private:
  SCALING scaling_;
  SCOPE scope_;
  VALIDATING validation_;
  ULONG leaveOut_;
  ULONG components_;
  float modPro_;
  ULONG calibTransfer_;
  float predProbLimit_;
  ULONG augment_;
  ULONG adjustType_;
  MvName* adjustMask_;
  ULONG adjustWindow_;
  ULONG useClassMean_;
};
