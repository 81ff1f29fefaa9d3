#pragma once
// Reading and writing archive blocks through a proxy, and the refusal of a block that lies.
#include "shared/stream_proxy.h"

inline bool ReadItems(StreamProxy* p, void* to, ULONG itemSize, ULONG count) {
  return count == 0 || p->pread(to, itemSize, count) == count;
}
inline bool WriteItems(StreamProxy* p, const void* from, ULONG itemSize, ULONG count) {
  return count == 0 || p->pwrite(from, itemSize, count) == count;
}
inline bool ReadWord(StreamProxy* p, ULONG& w) { return ReadItems(p, &w, 4, 1); }
inline bool WriteWord(StreamProxy* p, ULONG w) { return WriteItems(p, &w, 4, 1); }

// Declares the refusal of an archive block and answers false.
VELMAR_API bool RefuseBlock(const char* source);
// a * b within 32 bits.
inline bool MulFits(ULONG a, ULONG b, ULONG& product) {
  unsigned long long p = static_cast<unsigned long long>(a) * b;
  if (p > 0xFFFFFFFFull) return false;
  product = static_cast<ULONG>(p);
  return true;
}
