#pragma once
// NVectorDouble: converts from and to int, float and text records.
#include "shared/n_vector_integer.h"

class VELMAR_API NVectorDouble : public NVectorOf<double, kTypeNVectorDouble, NVectorDouble> {
 public:
  static constexpr const char* kName = "NVectorDouble";
  NVECTOR_MEMBER_CONSTRUCTORS(NVectorDouble)

  double GetIdx(const ULONG* indices, ULONG count);
  bool SetIdx(double value, const ULONG* indices, ULONG count);
};
