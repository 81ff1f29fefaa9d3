#pragma once
// The options of a hierarchical cluster analysis: the column preprocessing, the distance metric,
// the linkage method, and whether the samples (non-zero) or the variables (0) are clustered.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "shared/alg_enums.h"
#include "velmar/data/options.h"

class QEM_API HCAOptions : public Options {
 public:
  HCAOptions();
  ~HCAOptions() override;
  HCAOptions(const HCAOptions&) = delete;
  HCAOptions& operator=(const HCAOptions&) = delete;

  // Scaling 2 (mean-centre), Euclidean, complete linkage, the samples.
  void Init();
  // The four fields of other.
  void Copy(const HCAOptions* other);
  // "Clustering:%i, Scaling:%i, LinkSamps:%i", from i_malloc (free it with i_free).
  char* GetLogText() override;

  // Each stores its value unchanged.
  void SetScaling(SCALING s) { scaling_ = s; }
  void SetDistance(DISTANCE d) { distance_ = d; }
  void SetClusterMethod(CLUSTERING m) { linkage_ = m; }
  void SetSmpVectors(int on) { samples_ = on; }

  SCALING GetScaling() const { return scaling_; }
  DISTANCE GetDistance() const { return distance_; }
  CLUSTERING GetClusterMethod() const { return linkage_; }
  int GetSmpVectors() const { return samples_; }

 private:
  SCALING scaling_;
  DISTANCE distance_;
  CLUSTERING linkage_;
  int samples_;
};
