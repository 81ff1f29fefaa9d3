#pragma once
// The options of an LWR run (the column preprocessing, the largest number of factors of the
// local models, the training samples per local model and the local regression, PLS or PCR) and
// of its predictions (the probability limit).
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class QEM_API LWROptions : public Options {
 public:
  LWROptions();
  ~LWROptions() override;
  LWROptions(const LWROptions&) = delete;
  LWROptions& operator=(const LWROptions&) = delete;

  // Mean-centring, 5 factors, 15 neighbours, local PLS, probability limit 0.95.
  void Init();
  void Copy(const LWROptions* other);
  // "%i factors, Scaling:%i, Neighbors:%i, AlgoID:%i", from i_malloc (free it with i_free).
  char* GetLogText() override;

  void SetScaling(SCALING s) { scaling_ = s; }
  void SetComponents(ULONG n) { components_ = n; }
  void SetNeighbors(ULONG n) { neighbors_ = n; }
  void SetAlgoID(ULONG id) { algoID_ = id; }
  void SetPredProbLimit(float p) { predProbLimit_ = p; }

  SCALING GetScaling() const { return scaling_; }
  ULONG GetComponents() const { return components_; }
  ULONG GetNeighbors() const { return neighbors_; }
  ULONG GetAlgoID() const { return algoID_; }
  float GetPredProbLimit() const { return predProbLimit_; }

 private:
  SCALING scaling_;
  ULONG components_;
  ULONG neighbors_;
  ULONG algoID_;
  float predProbLimit_;
};
