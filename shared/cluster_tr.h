#pragma once
// The merge history of a hierarchical cluster analysis: per merge, the two cluster indices joined
// (higher and lower), the number of samples in the new cluster and the distance of the merge, as
// four one-dimensional member vectors, with the largest distance of the tree.
// Block 0 (24 bytes, a file format): version u32, largest distance f32, then one presence word per
// member (0 absent). Members: 0 high, 1 low, 2 samples joined (NVectorInt), 3 distances
// (NVectorFloat).
#include "shared/held_record.h"
#include "shared/tag_ref.h"
#include "shared/type_id_registry.h"

class VELMAR_API ClusterTR : public TagRef {
 public:
  static constexpr ULONG kVersion = 8;
  static constexpr ULONG kBlockBytes = 24;
  static constexpr ULONG kMembers = 4;
  enum Member : ULONG { kHigh = 0, kLow = 1, kJoined = 2, kDistance = 3 };

  float m_fDistMax;
  HeldRecord m_Members[kMembers];

  // No merges and no members.
  ClusterTR();
  // Gives the record a new vector of n entries for each member; false (members as they were)
  // when they cannot all be had.
  bool InitForMerges(ULONG n);

  // The size of the high-indices vector; 0 without it.
  ULONG NumMerges() const;
  float GetDistMax() const { return m_fDistMax; }
  void SetDistMax(float d) { m_fDistMax = d; }
  // Entry i of an index vector, -1 when the vector is absent or holds no entry i.
  LONG GetIndex(Member which, ULONG i) const;
  // Nothing happens when the vector is absent or holds no entry i.
  void SetIndex(Member which, ULONG i, LONG value);
  // -1.0 when the distances are absent or hold no entry i.
  float GetDistance(ULONG i) const;
  void SetDistance(ULONG i, float value);
  TagRef* MemberRef(ULONG index) const { return index < kMembers ? m_Members[index].m_pRecord : nullptr; }

  bool ClusterTRDestructor();
  ULONG ClusterTRSizeOfBlock(ULONG block) const;
  bool ClusterTRReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool ClusterTRWriteBlock(ULONG block, StreamProxy* proxy);
  bool ClusterTRSetSubTagRef(ULONG index, TagRef* child);
};
