#pragma once
// Reads of a float-array record as a matrix (dimension 0 the columns, 1 the rows, both 0-based)
// that answer 0 outside what the record holds: stored records may have any shape.
#include "shared/n_vector_float.h"

inline bool IsFloatMatrix(TagRef* r) {
  return r && r->GetType() == kTypeNVectorFloat && static_cast<NVectorFloat*>(r)->NumDimensions() == 2;
}
inline ULONG FloatCols(TagRef* r) { return IsFloatMatrix(r) ? static_cast<NVectorFloat*>(r)->DimensionSize(0) : 0; }
inline ULONG FloatRows(TagRef* r) { return IsFloatMatrix(r) ? static_cast<NVectorFloat*>(r)->DimensionSize(1) : 0; }
inline float FloatCell(TagRef* r, ULONG c, ULONG row) {
  if (c >= FloatCols(r) || row >= FloatRows(r)) return 0.0f;
  return static_cast<NVectorFloat*>(r)->Get(c, row);
}
