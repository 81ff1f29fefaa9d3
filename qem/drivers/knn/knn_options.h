#pragma once
// The options of a KNN run (the column preprocessing, the largest number of neighbours, whether
// calibration-transfer samples are kept) and of a KNN prediction (the probability limit and the
// model adjustment: its type, the mask variable's name, the piecewise window, and whether class
// means stand for the transfer rows).
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class MvName;

class QEM_API KNNOptions : public Options {
 public:
  KNNOptions();
  ~KNNOptions() override;
  KNNOptions(const KNNOptions&) = delete;
  KNNOptions& operator=(const KNNOptions&) = delete;

  // Mean-centring, 1 neighbour, no transfer samples; probability 0.95, no adjustment, "Mask",
  // window 0, rows not class means.
  void Init();
  // Every field of other; the mask name is shared.
  void Copy(const KNNOptions* other);
  // "%i neighbors, Scaling:%i, TOC:%i", from i_malloc (free it with i_free).
  char* GetLogText() override;

  void SetScaling(SCALING s) { scaling_ = s; }
  void SetComponents(ULONG n) { neighbors_ = n; }
  void SetStoreAdjustInfo(int on) { storeAdjust_ = on; }
  void SetPdtProbLimit(float p) { probLimit_ = p; }
  void SetAdjustType(ULONG t) { adjustType_ = t; }
  // The name gets a reference; the old one is released. Null clears it.
  void SetAdjustMaskName(MvName* name);
  void SetAdjustWindow(ULONG w) { window_ = w; }
  void SetUseClassMean(int on) { classMean_ = on; }

  SCALING GetScaling() const { return scaling_; }
  ULONG GetComponents() const { return neighbors_; }
  int GetStoreAdjustInfo() const { return storeAdjust_; }
  float GetPdtProbLimit() const { return probLimit_; }
  ULONG GetAdjustType() const { return adjustType_; }
  // A new "Mask" name is made first when there is none; null only when memory is short.
  MvName* GetAdjustMaskName();
  ULONG GetAdjustWindow() const { return window_; }
  int GetUseClassMean() const { return classMean_; }

 private:
  SCALING scaling_;
  ULONG neighbors_;
  int storeAdjust_;
  float probLimit_;
  ULONG adjustType_;
  MvName* maskName_;
  ULONG window_;
  int classMean_;
};
