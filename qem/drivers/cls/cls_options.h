#pragma once
// The options of a CLS run (the validation method and its leave-out number, the probability
// threshold, whether adjustment samples are kept) and of a CLS prediction (the probability limit
// and the model adjustment: its type, the mask variable's name and the piecewise window).
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class MvName;

class QEM_API CLSOptions : public Options {
 public:
  CLSOptions();
  ~CLSOptions() override;
  CLSOptions(const CLSOptions&) = delete;
  CLSOptions& operator=(const CLSOptions&) = delete;

  // No validation, leave-out 1, probability 0.95, no adjustment samples; prediction limit 0.95,
  // no adjustment, "Mask", window 0.
  void Init();
  // Every field of other; the mask name is shared.
  void Copy(const CLSOptions* other);
  // "Mod prob:%f, Val:%i, LeaveOut:%i, TOC:%i", from i_malloc (free it with i_free).
  char* GetLogText() override;

  void SetValidation(VALIDATING v) { validation_ = v; }
  void SetLeaveOut(ULONG n) { leaveOut_ = n; }
  void SetModPro(float p) { modPro_ = p; }
  void SetCalibTransfer(int on) { calibTransfer_ = on; }
  void SetPredProbLimit(float p) { predProbLimit_ = p; }
  void SetAdjustType(int t) { adjustType_ = t; }
  // The name gets a reference; the old one is released. Null clears it.
  void SetAdjustMaskName(MvName* name);
  void SetAdjustWindow(int w) { window_ = w; }

  VALIDATING GetValidation() const { return validation_; }
  ULONG GetLeaveOut() const { return leaveOut_; }
  float GetModPro() const { return modPro_; }
  int GetCalibTransfer() const { return calibTransfer_; }
  float GetPredProbLimit() const { return predProbLimit_; }
  int GetAdjustType() const { return adjustType_; }
  // A new "Mask" name is made first when there is none; null only when memory is short.
  MvName* GetAdjustMaskName();
  int GetAdjustWindow() const { return window_; }

 private:
  VALIDATING validation_;
  ULONG leaveOut_;
  float modPro_;
  int calibTransfer_;
  float predProbLimit_;
  int adjustType_;
  MvName* maskName_;
  int window_;
};
