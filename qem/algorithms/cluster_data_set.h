#pragma once
// The merge history of a hierarchical cluster analysis as a data object of the workspace, over
// one cluster record. Its archive (16 n + 16 bytes, no size, marker or version of its own):
//   0 largest distance f32, 4 number of merges n, 8 0, 12 0.0f, then per merge i at 16 + 16 i
//   the high index, the low index, the samples joined and the distance (f32).
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/data_type.h"

class ClusterTR;

constexpr ULONG kClusterArchiveHeadBytes = 16;
constexpr ULONG kClusterArchiveMergeBytes = 16;

class QEM_API ClusterDataSet : public DataType {
 public:
  // No record.
  ClusterDataSet();
  // A new record for n merges.
  explicit ClusterDataSet(ULONG n);
  // Wraps the record and tags it.
  explicit ClusterDataSet(ClusterTR* record);
  ~ClusterDataSet() override;
  ClusterDataSet(const ClusterDataSet&) = delete;
  ClusterDataSet& operator=(const ClusterDataSet&) = delete;

  // Gives back the record; the set then has none.
  bool Init();
  ClusterTR* ClusterTRRef() const { return record_; }
  ULONG ClusterCount() const;
  float DistMax() const;
  void DistMax_Set(float d);
  // One entry of merge i; 0 (0.0) without a record, -1 (-1.0) when the record lacks the vector.
  LONG IdxHigh(ULONG i) const;
  void IdxHigh_Set(ULONG i, LONG value);
  LONG IdxLo(ULONG i) const;
  void IdxLo_Set(ULONG i, LONG value);
  LONG NumSamps(ULONG i) const;
  void NumSamps_Set(ULONG i, LONG value);
  float MrDist(ULONG i) const;
  void MrDist_Set(ULONG i, float value);

  // Null, with size 0, for a set without merges.
  unsigned char* Archive(ULONG& size) override;
  unsigned char* Archive() override;
  ULONG GetArchiveSize() override { return 0; }
  // Refuses, with a declared error and the set as it was, a block that does not hold its merges.
  bool Restore(BoundedReader& in) override;
  using DataType::Restore;
  void FreeArchive(unsigned char* block) override;
  bool Validate() override { return true; }
  bool Invalidate() override { return true; }
  bool isValid() const override { return true; }

 private:
  void hold(ClusterTR* record);
  ClusterTR* record_;
  ULONG tag_;
};
