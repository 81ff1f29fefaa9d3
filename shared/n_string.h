#pragma once
// The n-dimensional array of strings: a slot table in storage order, each slot empty (null) or
// owning one terminated string in the TagRef heap. NStringChar holds 8-bit strings (type 12),
// NStringWChar 16-bit ones (type 13). A subrange has no table: its slots are its parent's.
#include "shared/n_dimension.h"
#include "shared/type_id_registry.h"

class VELMAR_API NString : public NDimension {
 public:
  void** m_pSlots;

  explicit NString(BYTE n);

  bool Duplicate(NString* other);
  ULONG MaxStrLen();
  bool OverlayGaps(NString* other, const ULONG* offsets);
  template <class I0, class... I, class = IfIndex<I0>>
  bool OverlayGaps(NString* other, I0 offset0, I... rest) {
    auto idx = MakeIndices(offset0, rest...);
    return IndexCountFits(idx.count) && OverlayGaps(other, idx.v);
  }
  void Populate(const void* text);
  ULONG MemLength(const void* text) const;
  bool Find(const void* text);
  void** Locate();
  void** LocateIdx(const ULONG* indices);  // never grows; null outside the extent
  void** LocateAt(const ULONG* storageIndex);
  void* Generate(const ULONG* indices);  // a copy from the default heap (i_free it)
  void** Reference(const ULONG* indices);
  void** NStringReference(const ULONG* indices) { return Reference(indices); }
  void* ReferenceTraversal();
  bool Swap(const ULONG* indexA, const ULONG* indexB);
  template <class I0, class... I, class = IfIndex<I0>>
  bool Swap(I0 index0, I... rest) {
    auto idx = MakeIndices(index0, rest...);
    return idx.count == 2 * m_uNumDims && Swap(idx.v, idx.v + m_uNumDims);
  }
  bool Overwrite(const void* text, const ULONG* indices);
  bool NStringOverwrite(const void* text, const ULONG* indices) { return Overwrite(text, indices); }

  ULONG CharWidth() const { return m_uType == kTypeNStringWChar ? 2 : 1; }
  // Characters before the terminator.
  ULONG TextLength(const void* text) const;
  bool TextEqual(const void* a, const void* b) const;
  void* CopyText(const void* text) const;  // into the TagRef heap; null for null

  bool NStringDestructor();
  ULONG NStringNumberOfBlocks() const { return NDimensionNumberOfBlocks() + 1; }
  ULONG NStringSizeOfBlock(ULONG block) const;
  bool NStringReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool NStringWriteBlock(ULONG block, StreamProxy* proxy);
  bool NStringResize();

 protected:
  template <class... S>
  void SizeAtBirth(S... sizes) {
    auto s = MakeIndices(sizes...);
    if (s.count == StoredWords()) Resize(s.v);
  }
  bool CopyOrView(NString* other, ULONG mode, const ULONG* pairs, ULONG pairWords, const char* modeSource);

 private:
  void FreeTable();
  bool ReadStrings(ULONG storedSize, StreamProxy* proxy);
};

class VELMAR_API NStringChar : public NString {
 public:
  template <class N, class... S, class = IfIndex<N>>
  explicit NStringChar(N n, S... sizes) : NString(static_cast<BYTE>(n)) {
    SetType();
    SizeAtBirth(sizes...);
  }
  // other must be type 12 (else the type word stays 0); mode 1 copies, mode 2 views it
  // through the (start, stop) pairs that follow.
  template <class... P>
  NStringChar(NStringChar* other, ULONG mode, P... pairs) : NString(other ? other->m_uNumDims : 0) {
    auto range = MakeIndices(pairs...);
    CopyOrViewChecked(other, mode, range.v, range.count);
  }
  void SetType() { m_uType = kTypeNStringChar; }
  bool Copy(NString* other) { return Duplicate(other); }

  // These also serve numeric records handed over in place of a string array.
  template <class... I>
  char* Gen(I... indices) {
    auto idx = MakeIndices(indices...);
    return GenIdx(idx.v, idx.count);
  }
  template <class... I>
  char* Ref(I... indices) {
    auto idx = MakeIndices(indices...);
    return RefIdx(idx.v, idx.count);
  }
  template <class... I>
  char* Rep(char* buffer, ULONG bufferLength, I... indices) {
    auto idx = MakeIndices(indices...);
    return RepIdx(buffer, bufferLength, idx.v, idx.count);
  }
  template <class... I>
  bool Set(const char* text, I... indices) {
    auto idx = MakeIndices(indices...);
    return SetIdx(text, idx.v, idx.count);
  }
  char* GenIdx(const ULONG* indices, ULONG count);
  char* RefIdx(const ULONG* indices, ULONG count);
  char* RepIdx(char* buffer, ULONG bufferLength, const ULONG* indices, ULONG count);
  bool SetIdx(const char* text, const ULONG* indices, ULONG count);
  void Report1D(const char* text, ULONG max);

 private:
  void CopyOrViewChecked(NStringChar* other, ULONG mode, const ULONG* pairs, ULONG pairWords);
  // Text of a numeric element in the given buffer; false for a type without a text form.
  bool NumberText(const ULONG* indices, ULONG count, char* text, ULONG size, bool& found);
};

class VELMAR_API NStringWChar : public NString {
 public:
  template <class N, class... S, class = IfIndex<N>>
  explicit NStringWChar(N n, S... sizes) : NString(static_cast<BYTE>(n)) {
    SetType();
    SizeAtBirth(sizes...);
  }
  explicit NStringWChar(NStringWChar* other);
  void SetType() { m_uType = kTypeNStringWChar; }
  bool Copy(NString* other) { return Duplicate(other); }

  template <class... I>
  char16_t* Gen(I... indices) {
    auto idx = MakeIndices(indices...);
    return m_uNumDims && IndexCountFits(idx.count) ? static_cast<char16_t*>(Generate(idx.v)) : nullptr;
  }
  template <class... I>
  char16_t* Ref(I... indices) {
    auto idx = MakeIndices(indices...);
    void** slot = IndexCountFits(idx.count) ? Reference(idx.v) : nullptr;
    return slot ? static_cast<char16_t*>(*slot) : nullptr;
  }
  template <class... I>
  bool Set(const char16_t* text, I... indices) {
    auto idx = MakeIndices(indices...);
    return IndexCountFits(idx.count) && Overwrite(text, idx.v);
  }
};

VELMAR_API bool NSDestructor(TagRef* record);
VELMAR_API ULONG NSNumberOfBlocks(TagRef* record);
VELMAR_API ULONG NSSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool NSReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool NSWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API bool NSResize(NDimension* record);
