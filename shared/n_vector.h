#pragma once
// The n-dimensional value array: fixed-width elements in storage order, a fill value for new
// elements, growth when an element beyond the extent is written or referenced, and its archive.
// A subrange holds no data: its elements are its parent's.
#include "shared/n_dimension.h"

class VELMAR_API NVector : public NDimension {
 public:
  ULONG m_uElementWidth;
  BYTE m_Fill[8];
  BYTE* m_pData;

  explicit NVector(BYTE n);

  void* Locate();
  void* NVectorLocate() { return Locate(); }
  // Element at a storage-order index tuple, never growing; null outside the extent.
  void* LocateAt(const ULONG* storageIndex);
  // Element at caller-order indices, never growing; null outside the extent.
  void* LocateIdx(const ULONG* indices);
  void* Reference(const ULONG* indices);
  void* NVectorReference(const ULONG* indices) { return Reference(indices); }
  template <class I0, class... I, class = IfIndex<I0>>
  void* Reference(I0 index0, I... rest) {
    auto idx = MakeIndices(index0, rest...);
    return IndexCountFits(idx.count) ? Reference(idx.v) : nullptr;
  }
  void* ReferenceTraversal();
  bool Assign(const void* value, const ULONG* indices);
  bool NVectorAssign(const void* value, const ULONG* indices) { return Assign(value, indices); }
  void Populate(const void* value);
  void SetFillDefault(const void* value);
  bool Duplicate(NVector* src);
  bool Overlay(NVector* other, const ULONG* offsets);
  template <class I0, class... I, class = IfIndex<I0>>
  bool Overlay(NVector* other, I0 offset0, I... rest) {
    auto idx = MakeIndices(offset0, rest...);
    return IndexCountFits(idx.count) && Overlay(other, idx.v);
  }
  bool Swap(const ULONG* indexA, const ULONG* indexB);
  // The two index tuples one after the other: Swap(a0, .., b0, ..).
  template <class I0, class... I, class = IfIndex<I0>>
  bool Swap(I0 index0, I... indices) {
    auto idx = MakeIndices(index0, indices...);
    if (idx.count != 2 * m_uNumDims) return false;
    return Swap(idx.v, idx.v + m_uNumDims);
  }

  bool NVectorDestructor();
  ULONG NVectorNumberOfBlocks() const { return NDimensionNumberOfBlocks() + 1; }
  ULONG NVectorSizeOfBlock(ULONG block) const;
  bool NVectorReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool NVectorWriteBlock(ULONG block, StreamProxy* proxy);
  bool NVectorResize();

 protected:
  bool InitSizes(const ULONG* sizes, ULONG count);
  // The element as U when the record's type id is typeId; false outside the extent.
  template <class U>
  bool ElementAs(const ULONG* indices, U& out) {
    const void* p = LocateIdx(indices);
    if (!p) return false;
    __builtin_memcpy(&out, p, sizeof(U));
    return true;
  }

 private:
  void FreeData();
  void CopyCommonPart(const BYTE* old, const ULONG* oldSizes, BYTE* fresh, const ULONG* freshSizes);
};

VELMAR_API bool NVDestructor(TagRef* record);
VELMAR_API ULONG NVNumberOfBlocks(TagRef* record);
VELMAR_API ULONG NVSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool NVReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool NVWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API bool NVResize(NDimension* record);
