#pragma once
// NVectorInt: counts and signed index values; converts from and to float and text records.
#include <cstdint>

#include "shared/n_vector_integer.h"

class VELMAR_API NVectorInt : public NVectorOf<int32_t, kTypeNVectorInt, NVectorInt> {
 public:
  static constexpr const char* kName = "NVectorInt";

  template <class N, class... S, class = IfIndex<N>>
  explicit NVectorInt(N n, S... sizes) : NVectorOf(static_cast<BYTE>(n)) {
    SizeAtBirth(sizes...);
  }
  // Another type id is refused and leaves the type word 0.
  explicit NVectorInt(NVectorInt* other);

  int32_t GetIdx(const ULONG* indices, ULONG count);
  bool SetIdx(int32_t value, const ULONG* indices, ULONG count);

  template <class... I>
  bool FlipSign(I... indices) {
    auto idx = MakeIndices(indices...);
    return FlipSignIdx(idx.v, idx.count);
  }
  bool FlipSignIdx(const ULONG* indices, ULONG count);
  // Elements above 0; -1 unless the record has one dimension.
  LONG PositiveValueCount1D() const;
  void Report1D(const char* path, ULONG max) const;
};
