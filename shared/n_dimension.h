#pragma once
// The shape of the shared array records: dimension sizes in storage order, an order of the
// dimensions (a transposed view without moving data), a current index, a stack of traversals,
// a stack of saved indices, and the subrange relation by which a record views a rectangular part
// of another of the same type. Storage is row-major: the last storage dimension varies fastest.
// Indices a caller passes are in the caller's order; index d lands at storage position Map(d).
#include <type_traits>

#include "shared/tag_ref.h"

class NDimension;
typedef bool (*NDResizeProc)(NDimension* record);

constexpr ULONG kNoFixedIndex = 0xFFFFFFFFu;  // a free dimension of a traversal
constexpr ULONG kMaxDimensions = 255;

struct VELMAR_API ParentRange {
  NDimension* m_pOwner;
  ULONG* m_pStart;  // parent storage order
  ULONG* m_pStop;

  ULONG StartIdx(ULONG i) const { return m_pStart[i]; }
  ULONG StopIdx(ULONG i) const { return m_pStop[i]; }
  void StartIdxSet(ULONG i, ULONG value) { m_pStart[i] = value; }
  void StopIdxSet(ULONG i, ULONG value) { m_pStop[i] = value; }
};

VELMAR_API ParentRange* NewParentRange(NDimension* owner, ULONG n);
VELMAR_API void DeleteParentRange(ParentRange* range);

// Indices passed as a list (index0, ...) land here; count tells how many were given.
template <size_t N>
struct IndexList {
  ULONG v[N ? N : 1];
  static constexpr ULONG count = N;
};
// Lets a list form (index0, ...) win over the array form even for a literal 0.
template <class T>
using IfIndex = std::enable_if_t<std::is_integral<T>::value>;

template <class... I>
IndexList<sizeof...(I)> MakeIndices(I... i) {
  return {{static_cast<ULONG>(i)...}};
}

struct NDTempIndexFrame;
struct NDTraversalFrame;

// Steps a tuple of indices through an extent in storage order (last dimension fastest); false once
// every tuple has been visited.
inline bool NextTuple(ULONG* tuple, const ULONG* extent, ULONG n) {
  for (ULONG k = n; k-- > 0;) {
    if (++tuple[k] < extent[k]) return true;
    tuple[k] = 0;
  }
  return false;
}

class VELMAR_API NDimension : public TagRef {
 public:
  NDResizeProc Resize_;  // applies the sizes requested in the current-index array
  NDTempIndexFrame* m_pTempIndex;
  NDimension* m_pSubRangeParent;
  ULONG m_uParentTag;
  ParentRange* m_pParentRange;
  ULONG m_uSubRangeCount;
  NDTraversalFrame* m_pTraversal;
  ULONG m_uNumDims;
  ULONG* m_pSizes;
  BYTE m_bTransposed;
  ULONG* m_pOrder;
  ULONG* m_pIndex;
  ULONG m_uStoredSubRange;  // the subrange word of the last block 0 read
  BYTE m_bCounted;          // this subrange raised its parent's subrange count

  explicit NDimension(BYTE n);

  void DimsInit(ULONG n);
  // pairs: a (start, stop) pair per dimension in the caller's order.
  bool SubsetInit(NDimension* parent, const ULONG* pairs);

  // limits and fixed in the caller's order (null: none); fixed holds kNoFixedIndex for free ones.
  bool Begin(const ULONG* limits = nullptr, const ULONG* fixed = nullptr);
  bool Next(const ULONG* position = nullptr, ULONG step = 1);
  bool End();
  ULONG TraversalIndex(ULONG d) const;
  bool SetTempIndex();
  bool PushTempIndex(const ULONG* index);
  bool PopTempIndex();

  bool DimensionCopy(const NDimension& other);
  bool Resize(const ULONG* sizes);
  template <class S0, class... S, class = IfIndex<S0>>
  bool Resize(S0 size0, S... rest) {
    const ULONG sizes[] = {static_cast<ULONG>(size0), static_cast<ULONG>(rest)...};
    return sizeof...(rest) + 1 == StoredWords() && Resize(sizes);
  }
  bool Transpose(ULONG a, ULONG b);
  ULONG Index() const;

  ULONG Map(ULONG d) const { return m_bTransposed ? m_pOrder[d] : d; }
  ULONG NumDimensions() const { return m_uNumDims; }
  ULONG DimensionSize(ULONG d) const { return d < m_uNumDims ? m_pSizes[Map(d)] : 0; }
  bool IsTransposed() const { return m_bTransposed != 0; }
  ULONG NumElements() const;
  ULONG SubRangeCount() const { return m_uSubRangeCount; }
  NDimension* SubRangeParent() const { return m_pSubRangeParent; }
  ULONG SubRangeParentIdx(ULONG d) const;

  bool SubRangeAdd(NDimension* sub);
  bool SubRangeRemove(NDimension* sub);
  bool SubRangeParentFree();

  bool NDimensionDestructor();
  ULONG NDimensionNumberOfBlocks() const;
  ULONG NDimensionSizeOfBlock(ULONG block) const;
  bool NDimensionReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  // A record read as a subrange is refused unless its parent arrived.
  bool NDimensionFinalizeRead();
  bool NDimensionWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG NDimensionNumberOfSubTagRefs() const;
  TagRef* NDimensionGetSubTagRef(ULONG index) const;
  bool NDimensionSetSubTagRef(ULONG index, TagRef* child);

  // Helpers for the array records built on the shape.
  ULONG StoredWords() const { return m_uNumDims ? m_uNumDims : 1; }
  // Whether a list of count indices addresses one element (none for a 0-dimensional record).
  bool IndexCountFits(ULONG count) const { return count == m_uNumDims; }
  bool IsFixedShape() const { return m_pSubRangeParent || m_uSubRangeCount; }
  // Stores caller-order indices into the current index; true when all lie within the extent.
  bool StoreIndex(const ULONG* indices);
  // Linear position of a storage-order index tuple.
  ULONG LinearIndex(const ULONG* storageIndex) const;
  // The requested sizes (storage order, in the current-index array) as a product of at most
  // 32 bits times width; declares the refusal when it does not fit.
  bool RequestedElements(ULONG width, ULONG& elements, const char* source) const;
  // Grows so that the caller-order indices lie within the extent (the current index ends up
  // holding them); false when the record cannot grow.
  bool GrowToInclude(const ULONG* indices);
  // Checks that other can be laid over this store at the offsets (declaring a mismatch under
  // source) and grows this store to hold it; empty is set when other holds nothing to lay.
  bool PrepareOverlay(NDimension* other, const ULONG* offsets, const char* source, bool& empty);
  // Installs freshly requested sizes: the current-index array becomes the size array.
  void AdoptRequestedSizes();
  // A 0-dimensional record archives no size word: its one element is implied by its data block.
  void ImplyScalarSize(bool present) {
    if (m_uNumDims == 0) m_pSizes[0] = present ? 1 : 0;
  }
  // Parent storage index of an own storage index tuple; false beyond the parent.
  bool ParentIndex(const ULONG* own, ULONG* parent) const;

  void FreeArrays();

 private:
  bool ReadShape(ULONG storedSize, StreamProxy* proxy);
};

VELMAR_API bool NDDummyResize(NDimension* record);
VELMAR_API bool NDDestructor(TagRef* record);
VELMAR_API ULONG NDNumberOfBlocks(TagRef* record);
VELMAR_API ULONG NDSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool NDReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool NDFinalizeRead(TagRef* record);
VELMAR_API bool NDWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG NDNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* NDGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool NDSetSubTagRef(TagRef* record, ULONG index, TagRef* child);
