#pragma once
// The colour assignments as they cross the interface: element 0 holds n, elements 1 to n the
// colour index of curves 1 to n; archived as n + 1 little-endian words.
#include "platform/mfc/arrays.h"

namespace lendrow {

class MvUIntArray : public CUIntArray {
 public:
  MvUIntArray() {}
  MvUIntArray(const MvUIntArray& other);
  MvUIntArray& operator=(const MvUIntArray&) = delete;

  ULONG GetArchiveSize() const;
  // From the private heap, freed with FreeArchive.
  unsigned char* Archive(ULONG& size) const;
  unsigned char* Archive() const;
  static void FreeArchive(unsigned char* block);
  // Appends the count word and that many words; answers the position after them.
  const unsigned char* Restore(const unsigned char* position);
};

}  // namespace lendrow
