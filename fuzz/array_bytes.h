#pragma once
// The arrays the server-intake targets hand over, read from the fuzzer's bytes: per array its
// element type (0 single, 1 double, 2 integer), its dimension count, its element count (16 bits,
// at most the target's limit) and its values (zero where the input ends). The dimension count is
// taken as given, so a server meets arrays of any shape.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/com/safearray.h"

namespace fuzz {

inline SAFEARRAY* ArrayFromBytes(const uint8_t*& data, size_t& size, ULONG maxElements) {
  if (size < 4) {
    size = 0;
    return nullptr;
  }
  const VARTYPE types[] = {VT_R4, VT_R8, VT_I4};
  const VARTYPE vt = types[data[0] % 3];
  const USHORT dims = data[1];
  const ULONG count = std::min<ULONG>(ULONG(data[2]) | ULONG(data[3]) << 8, maxElements);
  data += 4;
  size -= 4;
  SAFEARRAY* a = SafeArrayCreateVector(vt, 0, count);
  if (!a) return nullptr;
  const size_t bytes = std::min<size_t>(size, size_t(count) * a->cbElements);
  if (bytes) std::memcpy(a->pvData, data, bytes);
  data += bytes;
  size -= bytes;
  a->cDims = dims;
  return a;
}

// Destroys an array made above whatever dimension count it was given.
inline void DestroyArray(SAFEARRAY* a) {
  if (!a) return;
  a->cDims = 1;
  SafeArrayDestroy(a);
}

}  // namespace fuzz
