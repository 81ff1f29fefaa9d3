#pragma once
// One column of a matrix store: its first cell and the distance between its rows (1 unless the
// store's dimension order is transposed).
#include <cstddef>

#include "platform/kernel/types.h"

struct MatrixColumn {
  float* p;
  ULONG stride;

  float& operator[](ULONG r0) const { return p[static_cast<size_t>(r0) * stride]; }
  MatrixColumn From(ULONG r0) const { return {p ? &(*this)[r0] : p, stride}; }
};
