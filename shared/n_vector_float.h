#pragma once
// NVectorFloat: the value store of the numerics. Get outside the stored range answers the
// missing value 1e38 and never grows the store.
#include "shared/n_vector_integer.h"

constexpr float kMissingFloat = 1e38f;

class VELMAR_API NVectorFloat : public NVectorOf<float, kTypeNVectorFloat, NVectorFloat> {
 public:
  static constexpr const char* kName = "NVectorFloat";

  template <class N, class... S, class = IfIndex<N>>
  explicit NVectorFloat(N n, S... sizes) : NVectorOf(static_cast<BYTE>(n)) {
    SizeAtBirth(sizes...);
  }
  // mode 1 copies other; mode 2 views it through the (start, stop) pairs that follow.
  template <class... P>
  NVectorFloat(NVectorFloat* other, ULONG mode, P... pairs) : NVectorOf(other ? other->m_uNumDims : 0) {
    auto range = MakeIndices(pairs...);
    CopyOrView(other, mode, range.v, range.count);
  }

  float GetIdx(const ULONG* indices, ULONG count);
  bool SetIdx(float value, const ULONG* indices, ULONG count);

  bool ReplaceNANs(float value);
  // fixed: one index per dimension, kNoFixedIndex for a free one.
  template <class... F>
  bool SubsetContains(float value, float tolerance, F... fixed) {
    auto f = MakeIndices(fixed...);
    return IndexCountFits(f.count) && SubsetContainsIdx(value, tolerance, f.v);
  }
  bool SubsetContainsIdx(float value, float tolerance, const ULONG* fixed);
  float* RefMatchInTraversal(float value, float tolerance);

 private:
  void CopyOrView(NVectorFloat* other, ULONG mode, const ULONG* pairs, ULONG pairWords);
};

// The text form of a float element: "%e" beyond +-999999, else "%f".
VELMAR_API void FloatText(float value, char* text, ULONG size);
// The text form of a double element: "%.14e" beyond +-999999, else "%f".
VELMAR_API void DoubleText(double value, char* text, ULONG size);
