/*
 * Declares the packed mark array and the templates through which callers read, write and test a
 * mark by its indices. The access templates gather their arguments with MakeIndices, check their
 * number, let the NDimension base place the index, and then work on that place through GetInternal
 * or SetInternal. Get and Set may enlarge the array on the way, while IsMarked does not.
 */
#pragma once
// An n-dimensional array of small marks (class and selection marks, inclusion masks), packed
// 1, 2, 4 or 8 bits each: the mark at linear index k sits in byte k / (8 / width) at bit
// width * (k % (8 / width)) from the least significant bit.
#include "shared/n_dimension.h"
#include "shared/type_id_registry.h"

class VELMAR_API NMark : public NDimension {
 public:
  BYTE* m_pMarks;
  ULONG m_uMarkCount;  // highest mark + 1
  BYTE m_bWidth;       // bits per mark
  // Already cut to the mark width; NMarkResize writes it into each new cell before moving the old
  // marks in.
  BYTE m_bFill;

  explicit NMark(BYTE n);
  template <class... S>
  NMark(ULONG highMark, BYTE n, S... sizes) : NMark(n) {
    // The width must be settled before Resize allocates. When the number of sizes does not match,
    // the array stays unsized.
    Init(highMark);
    auto s = MakeIndices(sizes...);
    if (s.count == StoredWords()) Resize(s.v);
  }
  explicit NMark(NMark* other);

  void Init(ULONG highMark);
  void SetType() { m_uType = kTypeNMark; }
  ULONG HighMark() const { return m_uMarkCount - 1; }
  bool Copy(const NMark& other);
  void Fill(BYTE mark);
  void SetFillDefault(BYTE mark) { m_bFill = mark & Mask(); }
  ULONG ByteSize() const;

  template <class... I>
  BYTE Get(I... indices) {
    auto idx = MakeIndices(indices...);
    // A result of 0 can be a stored 0 or a failed lookup.
    return IndexCountFits(idx.count) && GrowToInclude(idx.v) ? GetInternal() : 0;
  }
  template <class... I>
  bool Set(BYTE mark, I... indices) {
    auto idx = MakeIndices(indices...);
    if (!IndexCountFits(idx.count) || !GrowToInclude(idx.v)) return false;
    SetInternal(mark);
    return true;
  }
  BYTE GetInternal() const;
  void SetInternal(BYTE mark);
  template <class... I>
  bool IsMarked(BYTE mark, I... indices) {
    auto idx = MakeIndices(indices...);
    return IndexCountFits(idx.count) && StoreIndex(idx.v) && GetInternal() == (mark & Mask());
  }
  bool CountMatchingMarks(BYTE mark, ULONG& count);
  void Log1D(const char* text);

  bool NMarkDestructor();
  // The packed marks form one extra block after those of the base.
  ULONG NMarkNumberOfBlocks() const { return NDimensionNumberOfBlocks() + 1; }
  ULONG NMarkSizeOfBlock(ULONG block) const;
  bool NMarkReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool NMarkWriteBlock(ULONG block, StreamProxy* proxy);
  bool NMarkResize();

 private:
  BYTE Mask() const { return static_cast<BYTE>((1u << m_bWidth) - 1); }
  ULONG PerByte() const { return 8u / m_bWidth; }
  // Rounds up without forming a sum that could overflow: 9 marks at 4 per byte give 3 bytes.
  static ULONG BytesFor(ULONG marks, ULONG perByte) { return marks / perByte + (marks % perByte ? 1 : 0); }
  static BYTE MarkIn(const BYTE* bytes, ULONG k, ULONG width);
  static void PutMark(BYTE* bytes, ULONG k, ULONG width, BYTE mark);
};

VELMAR_API bool NMDestructor(TagRef* record);
VELMAR_API ULONG NMNumberOfBlocks(TagRef* record);
VELMAR_API ULONG NMSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool NMReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool NMWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API bool NMResize(NDimension* record);
