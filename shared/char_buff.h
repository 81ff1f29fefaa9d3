#pragma once
// A growable byte buffer of text that grows by the average append size times the number of
// appends (at most 256 of them), so many small appends cost few reallocations.
#include "shared/tag_ref.h"

// The most a restored buffer reserves beyond its text, in bytes.
constexpr ULONG kCharBuffMaxRestoredReserve = 1u << 20;

class VELMAR_API CharBuff : public TagRef {
 public:
  BYTE* m_pData;
  ULONG m_uCapacity;
  ULONG m_uLength;
  ULONG m_uAppendCount;  // non-empty appends

  CharBuff();
  void Init();
  bool Append(const char* bytes, ULONG count);
  // The byte at offset and how many follow it; null with left 0 at or past the length.
  const char* Ref(ULONG offset, ULONG& left) const;

  bool CharBuffDestructor();
  ULONG CharBuffNumberOfBlocks() const { return TagRefNumBlocks() + 1; }
  ULONG CharBuffSizeOfBlock(ULONG block) const;
  bool CharBuffReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool CharBuffWriteBlock(ULONG block, StreamProxy* proxy);
};

VELMAR_API bool CBDestructor(TagRef* record);
VELMAR_API ULONG CBNumberOfBlocks(TagRef* record);
VELMAR_API ULONG CBSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool CBReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool CBWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
