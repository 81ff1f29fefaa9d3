#pragma once
// Reading and writing archive blocks through a proxy, and the refusal of a block that lies.
#include <vector>

#include "shared/stream_proxy.h"

inline bool ReadItems(StreamProxy* p, void* to, ULONG itemSize, ULONG count) {
  return count == 0 || p->pread(to, itemSize, count) == count;
}
inline bool WriteItems(StreamProxy* p, const void* from, ULONG itemSize, ULONG count) {
  return count == 0 || p->pwrite(from, itemSize, count) == count;
}
inline bool ReadWord(StreamProxy* p, ULONG& w) { return ReadItems(p, &w, 4, 1); }
inline bool WriteWord(StreamProxy* p, ULONG w) { return WriteItems(p, &w, 4, 1); }

// Reads count bytes in chunks, so a count read from a file costs memory only as its bytes arrive.
VELMAR_API bool ReadBlockBytes(StreamProxy* p, ULONG count, std::vector<BYTE>& out);
// Declares the refusal of an archive block and answers false.
VELMAR_API bool RefuseBlock(const char* source);
// a * b within 32 bits.
inline bool MulFits(ULONG a, ULONG b, ULONG& product) {
  unsigned long long p = static_cast<unsigned long long>(a) * b;
  if (p > 0xFFFFFFFFull) return false;
  product = static_cast<ULONG>(p);
  return true;
}
