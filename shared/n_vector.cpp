/*
 * Finds, grows, copies and archives the cells behind an index tuple. Every lookup ends in
 * LocateAt, which turns a storage-order tuple into an address in m_pData or passes it on to the
 * parent of a subrange. LocateIdx and Reference first leave their tuple in the shared m_pIndex,
 * and NVectorResize reads its requested sizes from that same array. The constructor installs the
 * NV functions as hooks, which lead back to the NVector methods. In the archive, block 0 and the
 * last block carry what NVector adds to NDimension.
 */
#include "shared/n_vector.h"

#include <algorithm>
#include <cstring>

#include "shared/block_io.h"
#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kReadSource[] = "NVector::NVectorReadBlock";
const char kOverlaySource[] = "NVector::Overlay (NVector * pToCopy, ...)";

}  // namespace

// The width stays 0 until NVectorOf::SetType sets it, which must happen before the first sizing
// because NVectorResize allocates by width.
NVector::NVector(BYTE n) : NDimension(n), m_uElementWidth(0), m_Fill{}, m_pData(nullptr) {
  m_uVersion = 8;
  Destructor = NVDestructor;
  NumberOfBlocks = NVNumberOfBlocks;
  SizeOfBlock = NVSizeOfBlock;
  ReadBlock = NVReadBlock;
  WriteBlock = NVWriteBlock;
  Resize_ = NVResize;
}

bool NVector::InitSizes(const ULONG* sizes, ULONG count) {
  return count == StoredWords() && Resize(sizes);
}

void* NVector::LocateAt(const ULONG* storageIndex) {
  if (m_pSubRangeParent) {
    ULONG parentIndex[kMaxDimensions + 1];
    // The parent may itself be a subrange, so the call repeats until it reaches the array that
    // owns the data.
    if (!ParentIndex(storageIndex, parentIndex)) return nullptr;
    return static_cast<NVector*>(m_pSubRangeParent)->LocateAt(parentIndex);
  }
  if (!m_pData) return nullptr;
  // Each axis is checked by itself, since a bad tuple can still give a linear index inside the
  // block: with sizes 2 by 3, (0, 4) would land on cell 4, which belongs to (1, 1).
  for (ULONG k = 0; k < StoredWords(); ++k)
    if (storageIndex[k] >= m_pSizes[k]) return nullptr;
  return m_pData + static_cast<size_t>(LinearIndex(storageIndex)) * m_uElementWidth;
}

void* NVector::Locate() { return LocateAt(m_pIndex); }

void* NVector::LocateIdx(const ULONG* indices) { return StoreIndex(indices) ? Locate() : nullptr; }

// Growth through NVectorResize moves the cells to a new block, so element pointers taken earlier
// must not be used after a call that grew the array.
void* NVector::Reference(const ULONG* indices) { return GrowToInclude(indices) ? Locate() : nullptr; }

void* NVector::ReferenceTraversal() { return SetTempIndex() ? Locate() : nullptr; }

bool NVector::Assign(const void* value, const ULONG* indices) {
  void* p = Reference(indices);
  if (!p) return false;
  // The value must supply m_uElementWidth bytes and must not lie in this array's own block, which
  // growth may just have freed.
  std::memcpy(p, value, m_uElementWidth);
  return true;
}

void NVector::Populate(const void* value) {
  // Own data is one contiguous block and can be filled cell by cell; a subrange has no block, so
  // its cells are reached by traversal.
  if (!m_pSubRangeParent) {
    for (ULONG i = 0; m_pData && i < NumElements(); ++i)
      std::memcpy(m_pData + static_cast<size_t>(i) * m_uElementWidth, value, m_uElementWidth);
    return;
  }
  if (!Begin()) return;
  do {
    if (void* p = ReferenceTraversal()) std::memcpy(p, value, m_uElementWidth);
  } while (Next());
  End();
}

// Affects only cells created by later resizes. The element width may not exceed the 8 bytes of
// m_Fill.
void NVector::SetFillDefault(const void* value) { std::memcpy(m_Fill, value, m_uElementWidth); }

void NVector::FreeData() {
  TagRefFree(m_pData);
  m_pData = nullptr;
}

bool NVector::Duplicate(NVector* src) {
  if (!src) return false;
  if (src->m_uType != m_uType) {
    err_Declare("NVector::Duplicate (NVector * pSrc)", ERR_ERROR, kMsgWrongRecordType, 0);
    return false;
  }
  // Must come before FreeData, which would otherwise destroy the source.
  if (src == this) return true;
  if (src->m_uNumDims != m_uNumDims) return false;
  SubRangeParentFree();
  FreeData();
  DimensionCopy(*src);
  m_uElementWidth = src->m_uElementWidth;
  std::memcpy(m_Fill, src->m_Fill, sizeof m_Fill);
  ULONG bytes = NumElements() * m_uElementWidth;
  if (bytes == 0) return true;
  m_pData = static_cast<BYTE*>(TagRefMalloc(bytes));
  if (!m_pData) return false;
  // Both arrays now have the same sizes, so equal linear positions mean equal cells and one copy
  // is enough. A subrange source is walked instead, and the result owns its cells.
  if (!src->m_pSubRangeParent) {
    if (src->m_pData) std::memcpy(m_pData, src->m_pData, bytes);
    return true;
  }
  if (!src->Begin()) return true;
  ULONG position[kMaxDimensions + 1];
  do {
    const void* from = src->ReferenceTraversal();
    for (ULONG k = 0; k < StoredWords(); ++k) position[k] = src->TraversalIndex(k);
    void* to = LocateIdx(position);
    if (from && to) std::memcpy(to, from, m_uElementWidth);
  } while (src->Next());
  src->End();
  return true;
}

// Cell i of other lands at offsets + i: with offsets (2, 1), its cell (0, 3) goes to (2, 4). The
// loop uses LocateIdx, so it does not grow the target itself and skips a cell that has no place
// there.
bool NVector::Overlay(NVector* other, const ULONG* offsets) {
  if (!other) return false;
  bool empty = false;
  if (!PrepareOverlay(other, offsets, kOverlaySource, empty)) return false;
  if (empty || !other->Begin()) return true;
  ULONG at[kMaxDimensions + 1];
  do {
    for (ULONG d = 0; d < m_uNumDims; ++d) at[d] = offsets[d] + other->TraversalIndex(d);
    const void* from = other->ReferenceTraversal();
    // Without dimensions the loop above leaves the tuple unset, so null is passed in its place.
    void* to = LocateIdx(m_uNumDims ? at : nullptr);
    if (from && to) std::memcpy(to, from, m_uElementWidth);
  } while (other->Next());
  other->End();
  return true;
}

bool NVector::Swap(const ULONG* indexA, const ULONG* indexB) {
  BYTE* a = static_cast<BYTE*>(LocateIdx(indexA));
  // Neither lookup grows the array, so the first pointer still holds after the second call.
  BYTE* b = static_cast<BYTE*>(LocateIdx(indexB));
  if (!a || !b) {
    err_Declare("NVector::Swap (unsigned long uIndexA0, ...)", ERR_ERROR, kMsgIndexOutsideExtent, 0);
    return false;
  }
  BYTE t[8];
  std::memcpy(t, a, m_uElementWidth);
  std::memcpy(a, b, m_uElementWidth);
  std::memcpy(b, t, m_uElementWidth);
  return true;
}

// Copies the cells both shapes share, one run along the last axis at a time. From 2 by 3 to 3 by 2
// the common part is 2 by 2: old cells 0-1 go to 0-1, and old cells 3-4 go to 2-3. Needs at least
// one dimension.
void NVector::CopyCommonPart(const BYTE* old, const ULONG* oldSizes, BYTE* fresh, const ULONG* freshSizes) {
  ULONG n = m_uNumDims;
  ULONG common[kMaxDimensions];
  for (ULONG k = 0; k < n; ++k) {
    common[k] = oldSizes[k] < freshSizes[k] ? oldSizes[k] : freshSizes[k];
    if (common[k] == 0) return;
  }
  ULONG tuple[kMaxDimensions] = {};
  size_t run = static_cast<size_t>(common[n - 1]) * m_uElementWidth;
  do {
    unsigned long long from = 0, to = 0;
    for (ULONG k = 0; k < n; ++k) {
      from = from * oldSizes[k] + tuple[k];
      to = to * freshSizes[k] + tuple[k];
    }
    std::memcpy(fresh + to * m_uElementWidth, old + from * m_uElementWidth, run);
  } while (NextTuple(tuple, common, n - 1));
}

namespace {

// Lays the fill value over a fresh, zeroed block by doubling what is already laid, so a large
// table costs a few block copies rather than one call per cell.
void FillWith(BYTE* out, size_t bytes, const BYTE* fill, size_t width) {
  // The block is already zeroed, so a zero fill needs no work. A width of 0 also leaves here, as
  // all_of holds for an empty range; the loop below could not advance with it.
  if (bytes == 0 || std::all_of(fill, fill + width, [](BYTE b) { return b == 0; })) return;
  size_t laid = std::min(width, bytes);
  std::memcpy(out, fill, laid);
  while (laid < bytes) {
    // A step never exceeds what is laid, so source and target don't overlap. For width 4 and 40
    // bytes, laid goes 4, 8, 16, 32, 40.
    size_t step = std::min(laid, bytes - laid);
    std::memcpy(out + laid, out, step);
    laid += step;
  }
}

}  // namespace

bool NVector::NVectorResize() {
  if (IsFixedShape()) return false;
  // A record without dimensions holds one cell or none, so the requested size can only be 0 or 1.
  if (m_uNumDims == 0) {
    ULONG wanted = m_pIndex[0];
    if (wanted > 1) return false;
    if (wanted == 0) FreeData();
    if (wanted == 1 && !m_pData) {
      m_pData = static_cast<BYTE*>(TagRefMalloc(m_uElementWidth ? m_uElementWidth : 1));
      if (!m_pData) return false;
      std::memcpy(m_pData, m_Fill, m_uElementWidth);
    }
    m_pSizes[0] = wanted;
    // The request was passed in m_pIndex; it is reset so that a following Locate addresses cell 0
    // and not the size.
    m_pIndex[0] = 0;
    return true;
  }
  ULONG elements;
  if (!RequestedElements(m_uElementWidth, elements, "NVector::NVectorResize")) return false;
  BYTE* fresh = nullptr;
  if (elements && m_uElementWidth) {
    fresh = static_cast<BYTE*>(TagRefMalloc(elements * m_uElementWidth));
    if (!fresh) return false;
    FillWith(fresh, static_cast<size_t>(elements) * m_uElementWidth, m_Fill, m_uElementWidth);
  }
  // The copy needs the old sizes and the old block, so it precedes both AdoptRequestedSizes and
  // FreeData. A failed allocation has already returned by now, leaving the array as it was.
  if (fresh && m_pData) CopyCommonPart(m_pData, m_pSizes, fresh, m_pIndex);
  AdoptRequestedSizes();
  FreeData();
  m_pData = fresh;
  return true;
}

bool NVector::NVectorDestructor() {
  // Subranges reach their cells through this record, so it refuses to go while some are counted.
  if (m_uSubRangeCount) return false;
  FreeData();
  return NDimensionDestructor();
}

ULONG NVector::NVectorSizeOfBlock(ULONG block) const {
  // The 12 bytes are the 8 of m_Fill and the width word, and must agree with what
  // NVectorWriteBlock adds to block 0.
  if (block == 0) return NDimensionSizeOfBlock(0) + 12;
  if (block == NDimensionNumberOfBlocks()) return m_pSubRangeParent ? 1 : NumElements() * m_uElementWidth;
  return NDimensionSizeOfBlock(block);
}

bool NVector::NVectorReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block == 0) {
    if (storedSize < 12) return RefuseBlock(kReadSource);
    // The old cells go first, because the sizes about to be read need not describe them.
    FreeData();
    if (!NDimensionReadBlock(0, storedSize - 12, proxy)) return false;
    ULONG width;
    if (!ReadItems(proxy, m_Fill, 1, 8) || !ReadWord(proxy, width)) return false;
    ULONG bytes;
    // Typed access copies sizeof(T) bytes per cell, so a different stored width is refused.
    // MulFits guards the same product that the data block computes later.
    if (width != m_uElementWidth || !MulFits(NumElements(), width, bytes)) return RefuseBlock(kReadSource);
    return true;
  }
  if (block != NDimensionNumberOfBlocks()) return NDimensionReadBlock(block, storedSize, proxy);
  // A stored subrange has a single filler byte as its data block; it is read to keep the stream in
  // step and then dropped.
  if (m_uStoredSubRange) {
    BYTE none;
    return storedSize >= 1 ? ReadItems(proxy, &none, 1, 1) : RefuseBlock(kReadSource);
  }
  ImplyScalarSize(storedSize != 0 && storedSize == m_uElementWidth);
  ULONG bytes = NumElements() * m_uElementWidth;
  if (storedSize != bytes) return RefuseBlock(kReadSource);
  // The declared data is allocated only once its bytes have arrived.
  std::vector<BYTE> data;
  if (!ReadBlockBytes(proxy, bytes, data)) return false;
  FreeData();
  if (bytes == 0) return true;
  m_pData = static_cast<BYTE*>(TagRefMalloc(bytes));
  if (!m_pData) return false;
  std::memcpy(m_pData, data.data(), bytes);
  return true;
}

bool NVector::NVectorWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block == 0)
    return NDimensionWriteBlock(0, proxy) && WriteItems(proxy, m_Fill, 1, 8) && WriteWord(proxy, m_uElementWidth);
  if (block != NDimensionNumberOfBlocks()) return NDimensionWriteBlock(block, proxy);
  if (m_pSubRangeParent) {
    BYTE none = 0;
    return WriteItems(proxy, &none, 1, 1);
  }
  ULONG bytes = NumElements() * m_uElementWidth;
  // An empty array writes nothing and succeeds; one with cells but no block fails.
  return bytes == 0 || (m_pData && WriteItems(proxy, m_pData, 1, bytes));
}

// The hooks take base pointers and cast down unchecked, so they may be installed only on records
// that really are NVectors.
bool NVDestructor(TagRef* r) { return static_cast<NVector*>(r)->NVectorDestructor(); }
ULONG NVNumberOfBlocks(TagRef* r) { return static_cast<NVector*>(r)->NVectorNumberOfBlocks(); }
ULONG NVSizeOfBlock(TagRef* r, ULONG b) { return static_cast<NVector*>(r)->NVectorSizeOfBlock(b); }
bool NVReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) {
  return static_cast<NVector*>(r)->NVectorReadBlock(b, size, p);
}
bool NVWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return static_cast<NVector*>(r)->NVectorWriteBlock(b, p); }
bool NVResize(NDimension* r) { return static_cast<NVector*>(r)->NVectorResize(); }
