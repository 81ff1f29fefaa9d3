#pragma once
// The options of an ALS curve resolution: the maximum number of sources, non-negativity and
// unimodality of amounts and of profiles, the closure, where the initial estimates come from,
// and the column preprocessing.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class QEM_API ALSOptions : public Options {
 public:
  ALSOptions();
  ~ALSOptions() override;
  ALSOptions(const ALSOptions&) = delete;
  ALSOptions& operator=(const ALSOptions&) = delete;

  // Two sources, no constraint, no closure, initial estimates from rows, no scaling.
  void Init();
  // The eight fields of other.
  void Copy(const ALSOptions* other);
  // "Scaling:%i %i sources, NNA:%i, NNP:%i, UMA:%i, UMP:%i, CC:%i IE:%i ", from i_malloc (free
  // it with i_free).
  char* GetLogText() override;

  // Each stores its value unchanged.
  void SetScaling(SCALING s) { scaling_ = s; }
  void SetComponents(ULONG n) { sources_ = n; }
  void SetNonNegativityOfAmounts(int on) { nonNegAmounts_ = on; }
  void SetNonNegativityOfProfiles(int on) { nonNegProfiles_ = on; }
  void SetUnimodalityOfAmounts(int on) { unimodAmounts_ = on; }
  void SetUnimodalityOfProfiles(int on) { unimodProfiles_ = on; }
  void SetClosureChoice(CLOSURE_CHOICE c) { closure_ = c; }
  void SetInitialEstimatesSource(INIT_ESTIMATES_SRC s) { initial_ = s; }

  SCALING GetScaling() const { return scaling_; }
  ULONG GetComponents() const { return sources_; }
  int GetNonNegativityOfAmounts() const { return nonNegAmounts_; }
  int GetNonNegativityOfProfiles() const { return nonNegProfiles_; }
  int GetUnimodalityOfAmounts() const { return unimodAmounts_; }
  int GetUnimodalityOfProfiles() const { return unimodProfiles_; }
  CLOSURE_CHOICE GetClosureChoice() const { return closure_; }
  INIT_ESTIMATES_SRC GetInitialEstimatesSource() const { return initial_; }

 private:
  ULONG sources_;
  int nonNegAmounts_, nonNegProfiles_, unimodAmounts_, unimodProfiles_;
  CLOSURE_CHOICE closure_;
  INIT_ESTIMATES_SRC initial_;
  SCALING scaling_;
};
