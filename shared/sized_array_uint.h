#pragma once
// A counted array of 32-bit entries (an axis's index map): word 0 holds the count, words
// 1..count the entries, in the TagRef heap; no words at all for an empty array. Entries are
// numbered from 1 so that word k is entry k.
#include "shared/tag_ref.h"

class VELMAR_API SizedArray : public TagRef {
 public:
  ULONG* m_pWords;

  SizedArray();

  ULONG Count() const { return m_pWords ? m_pWords[0] : 0; }
  ULONG ByteSize() const { return 4 * Count() + 4; }
  // Keeps the entries common to the old and new counts; new entries are 0.
  bool Resize(ULONG count);
  // Entries 1, 2, ..., count.
  bool ResizeInitIdx(ULONG count);
  // words: a count followed by that many entries; null empties the array.
  bool Copy(const ULONG* words);
  bool Set(ULONG count, const ULONG* values);
  // Word k (word 0 is the count), null beyond the count.
  ULONG* Ref(ULONG k);
  // Word k; -1 beyond the count, 0 without words.
  LONG Get(ULONG k) const;
  // k = 0 resizes to value entries; otherwise grows to k entries when needed and stores value.
  bool SetAt(ULONG k, ULONG value);

  bool SizedArrayDestructor();

 private:
  // count + 1 zeroed words with word 0 set, or null (declared) when they cannot be had.
  static ULONG* NewWords(ULONG count);
  void Adopt(ULONG* words);
};

class VELMAR_API SizedArrayUInt : public SizedArray {
 public:
  explicit SizedArrayUInt(ULONG count = 0);
};

VELMAR_API bool SADestructor(TagRef* record);
