#pragma once
// An object's archive as bytes and back, and the fields read out of it, for the tests that
// check an archive field by field and its round trip. Header-only over velmar.
#include <cstring>
#include <vector>

#include "velmar/data/data_type.h"

namespace testkit {

typedef std::vector<unsigned char> Bytes;

// The value of type T at the byte offset, as the archive lays it down.
template <class T>
T At(const Bytes& b, size_t at) {
  T v;
  std::memcpy(&v, &b[at], sizeof v);
  return v;
}
inline ULONG WordAt(const Bytes& b, size_t at) { return At<ULONG>(b, at); }
inline float FloatAt(const Bytes& b, size_t at) { return At<float>(b, at); }

// The archive the object writes; none, when given, says it wrote no block at all.
inline Bytes ArchiveOf(DataType& d, bool* none = nullptr) {
  ULONG size = 77;
  unsigned char* block = d.Archive(size);
  if (none) *none = block == nullptr && size == 0;
  Bytes out;
  if (block) out.assign(block, block + size);
  d.FreeArchive(block);
  return out;
}

// The bytes the object took in restoring itself from the block, or -1 when it refused it.
inline long RestoredTo(DataType& d, Bytes bytes) {
  unsigned char* end = d.Restore(bytes.data(), static_cast<ULONG>(bytes.size()));
  return end ? static_cast<long>(end - bytes.data()) : -1;
}

}  // namespace testkit
