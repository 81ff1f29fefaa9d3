/*
 * Keeps the shape of array records: sizes in storage order, a permutation that lets callers see
 * dimensions swapped without moving data, and a current index. Caller-order indices go through Map
 * to storage positions, and LinearIndex folds a storage tuple into one element number. Resize
 * hands the wanted sizes to the Resize_ callback in the current-index array, so GrowToInclude
 * saves that array with PushTempIndex first. A subrange copies its parent's order, tags it and
 * records a start and stop per storage dimension; a record with a parent or with counted subranges
 * refuses Resize. Reading runs in steps: block 0 gives the shape, the block after the base's gives
 * the range, the sub-reference attaches the parent, and finalizing checks that it came.
 */
#include "shared/n_dimension.h"

#include <cstring>

#include "shared/block_io.h"
#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"

// One saved state of the PushTempIndex stack. The order and its flag are saved with the index, so
// a Transpose made between push and pop is undone by the pop.
struct NDTempIndexFrame {
  ULONG* index;
  BYTE transposed;
  ULONG* order;
  NDTempIndexFrame* next;
};

// One running traversal. Traversals nest: Next, TraversalIndex and SetTempIndex work on the newest
// frame, and End uncovers the one below.
struct NDTraversalFrame {
  ULONG* limits;  // storage order, or null
  ULONG* fixed;   // storage order, or null
  ULONG* position;
  NDTraversalFrame* next;
};

namespace {

const char kReadSource[] = "NDimension::NDimensionReadBlock";

ULONG* newWords(ULONG count) { return static_cast<ULONG*>(TagRef::TagRefMalloc(count * 4)); }

ULONG* copyWords(const ULONG* from, ULONG count) {
  ULONG* to = newWords(count);
  if (to && from) std::memcpy(to, from, count * 4);
  return to;
}

// Map results index the size and index arrays, so a repeated entry would hide a dimension and a
// large one would reach past the arrays. n must not exceed kMaxDimensions, the length of seen. For
// n = 3, (2,0,1) passes and (2,0,2) fails at its last entry.
bool isPermutation(const ULONG* order, ULONG n) {
  bool seen[kMaxDimensions] = {};
  for (ULONG i = 0; i < n; ++i) {
    if (order[i] >= n || seen[order[i]]) return false;
    seen[order[i]] = true;
  }
  return true;
}

bool notIdentity(const ULONG* order, ULONG n) {
  for (ULONG i = 0; i < n; ++i)
    if (order[i] != i) return true;
  return false;
}

}  // namespace

ParentRange* NewParentRange(NDimension* owner, ULONG n) {
  auto* range = static_cast<ParentRange*>(TagRef::TagRefMalloc(sizeof(ParentRange)));
  if (!range) return nullptr;
  range->m_pOwner = owner;
  range->m_pStart = newWords(n ? n : 1);
  range->m_pStop = newWords(n ? n : 1);
  // Both pointers are assigned before this test, so DeleteParentRange never meets an unset one
  // when only one allocation worked.
  if (!range->m_pStart || !range->m_pStop) {
    DeleteParentRange(range);
    return nullptr;
  }
  return range;
}

void DeleteParentRange(ParentRange* range) {
  if (!range) return;
  TagRef::TagRefFree(range->m_pStart);
  TagRef::TagRefFree(range->m_pStop);
  TagRef::TagRefFree(range);
}

NDimension::NDimension(BYTE n)
    : Resize_(NDDummyResize),
      m_pTempIndex(nullptr),
      m_pSubRangeParent(nullptr),
      m_uParentTag(0),
      m_pParentRange(nullptr),
      m_uSubRangeCount(0),
      m_pTraversal(nullptr),
      m_uNumDims(0),
      m_pSizes(nullptr),
      m_bTransposed(0),
      m_pOrder(nullptr),
      m_pIndex(nullptr),
      m_uStoredSubRange(0),
      m_bCounted(0) {
  // The base reaches the shape's behaviour through these pointers. Resize_ starts as
  // NDDummyResize, which refuses, so the sizes cannot change through Resize until another callback
  // is installed.
  Destructor = NDDestructor;
  NumberOfBlocks = NDNumberOfBlocks;
  SizeOfBlock = NDSizeOfBlock;
  ReadBlock = NDReadBlock;
  FinalizeRead = NDFinalizeRead;
  WriteBlock = NDWriteBlock;
  NumberOfSubTagRefs = NDNumberOfSubTagRefs;
  GetSubTagRef = NDGetSubTagRef;
  SetSubTagRef = NDSetSubTagRef;
  DimsInit(n);
}

// Overwrites the array pointers without freeing them, so a second call must follow FreeArrays, as
// in ReadShape. With n = 0 one word is still allocated: m_pSizes[0] then tells whether the single
// element exists.
void NDimension::DimsInit(ULONG n) {
  m_uNumDims = n;
  ULONG w = StoredWords();
  m_pSizes = newWords(w);
  m_pIndex = newWords(w);
  m_pOrder = newWords(w);
  if (m_pOrder)
    for (ULONG i = 0; i < w; ++i) m_pOrder[i] = i;
  m_bTransposed = 0;
}

void NDimension::FreeArrays() {
  TagRefFree(m_pSizes);
  TagRefFree(m_pIndex);
  TagRefFree(m_pOrder);
  m_pSizes = m_pIndex = m_pOrder = nullptr;
}

// Turns this record into a view of parent. Pairs are clamped, not refused: with an extent of 10,
// (12,20) becomes (0,9) and (5,3) becomes (5,5), so each viewed dimension keeps at least one
// element.
bool NDimension::SubsetInit(NDimension* parent, const ULONG* pairs) {
  if (!parent || !pairs || parent->m_uNumDims != m_uNumDims || m_pSubRangeParent) return false;
  for (ULONG d = 0; d < m_uNumDims; ++d)
    if (parent->DimensionSize(d) == 0) return false;  // nothing to view
  ParentRange* range = NewParentRange(this, m_uNumDims);
  if (!range) return false;
  // Must run before m_pSubRangeParent is set, because SubRangeAdd refuses a record that already
  // has a parent. The range is allocated earlier so that a failure there leaves the parent's count
  // untouched.
  if (!parent->SubRangeAdd(this)) {
    DeleteParentRange(range);
    return false;
  }
  std::memcpy(m_pOrder, parent->m_pOrder, StoredWords() * 4);
  m_bTransposed = parent->m_bTransposed;
  for (ULONG d = 0; d < m_uNumDims; ++d) {
    ULONG s = parent->DimensionSize(d);
    ULONG start = pairs[2 * d] >= s ? 0 : pairs[2 * d];
    ULONG stop = pairs[2 * d + 1] >= s ? s - 1 : pairs[2 * d + 1];
    if (stop < start) stop = start;
    // Start, stop and size are kept at the parent's storage position, which is also this record's,
    // since the order was just copied.
    ULONG p = parent->Map(d);
    range->StartIdxSet(p, start);
    range->StopIdxSet(p, stop);
    m_pSizes[p] = stop - start + 1;
  }
  if (m_uNumDims == 0) m_pSizes[0] = parent->m_pSizes[0];
  m_pParentRange = range;
  m_pSubRangeParent = parent;
  m_uParentTag = parent->Tag();
  m_bCounted = 1;
  return true;
}

// Validates everything before allocating, then pushes a frame that already stands on the first
// tuple. A loop should therefore use the position first and call Next afterwards.
bool NDimension::Begin(const ULONG* limits, const ULONG* fixed) {
  ULONG w = StoredWords();
  for (ULONG d = 0; d < w; ++d) {
    ULONG p = Map(d);
    ULONG bound = limits ? limits[d] : m_pSizes[p];
    // An empty extent has no first tuple to stand on.
    if (bound > m_pSizes[p] || bound == 0) return false;
    if (fixed && fixed[d] != kNoFixedIndex && fixed[d] >= m_pSizes[p]) return false;
  }
  auto* frame = static_cast<NDTraversalFrame*>(TagRefMalloc(sizeof(NDTraversalFrame)));
  if (!frame) return false;
  frame->limits = limits ? newWords(w) : nullptr;
  frame->fixed = fixed ? newWords(w) : nullptr;
  frame->position = newWords(w);
  for (ULONG d = 0; d < w; ++d) {
    ULONG p = Map(d);
    if (frame->limits) frame->limits[p] = limits[d];
    if (frame->fixed) frame->fixed[p] = fixed[d];
    if (fixed && fixed[d] != kNoFixedIndex) frame->position[p] = fixed[d];
  }
  frame->next = m_pTraversal;
  m_pTraversal = frame;
  return true;
}

// Moves the newest traversal. A given position, in caller order, is checked completely before any
// of it is stored, so a refusal leaves the old position intact. Without one, step advances the
// fastest free dimension.
bool NDimension::Next(const ULONG* position, ULONG step) {
  NDTraversalFrame* f = m_pTraversal;
  if (!f) return false;
  auto bound = [&](ULONG k) { return f->limits ? f->limits[k] : m_pSizes[k]; };
  auto isFixed = [&](ULONG k) { return f->fixed && f->fixed[k] != kNoFixedIndex; };
  ULONG w = StoredWords();
  if (position) {
    for (ULONG d = 0; d < w; ++d) {
      ULONG p = Map(d);
      if ((isFixed(p) && position[d] != f->fixed[p]) || position[d] >= bound(p)) return false;
    }
    for (ULONG d = 0; d < w; ++d) f->position[Map(d)] = position[d];
    return true;
  }
  // Finds the last dimension that is not fixed. When all are fixed there is just the one tuple
  // from Begin, so the first call already ends the traversal.
  ULONG k = w - 1;
  while (isFixed(k)) {
    f->position[k] = f->fixed[k];
    if (k == 0) return false;
    --k;
  }
  // The sum is 64 bits wide so that a large step cannot wrap back below the bound.
  unsigned long long at = static_cast<unsigned long long>(f->position[k]) + step;
  // On overflow the dimension restarts at 0, dropping any excess of step, and the next slower free
  // one advances by 1. For sizes 2 x 3, (0,2) goes to (1,0). From (1,2) the call returns false but
  // leaves (1,0), so a loop must stop at the first false.
  while (at >= bound(k)) {
    if (k == 0) return false;
    f->position[k] = 0;
    do {
      if (k == 0) return false;
      --k;
    } while (isFixed(k));
    at = static_cast<unsigned long long>(f->position[k]) + 1;
  }
  f->position[k] = static_cast<ULONG>(at);
  return true;
}

bool NDimension::End() {
  NDTraversalFrame* f = m_pTraversal;
  if (!f) return false;
  m_pTraversal = f->next;
  TagRefFree(f->limits);
  TagRefFree(f->fixed);
  TagRefFree(f->position);
  TagRefFree(f);
  return true;
}

ULONG NDimension::TraversalIndex(ULONG d) const {
  if (!m_pTraversal || d >= m_uNumDims) return kNoFixedIndex;
  return m_pTraversal->position[Map(d)];
}

// Copies the traversal position, already in storage order, into the current index, so that Index()
// then gives its linear element number.
bool NDimension::SetTempIndex() {
  if (!m_pTraversal) return false;
  std::memcpy(m_pIndex, m_pTraversal->position, StoredWords() * 4);
  return true;
}

// Here index is in storage order, unlike the indices given to StoreIndex. The old array moves into
// the frame and a separate one becomes current, so code may overwrite or replace m_pIndex until
// the pop.
bool NDimension::PushTempIndex(const ULONG* index) {
  ULONG w = StoredWords();
  if (index)
    for (ULONG k = 0; k < w; ++k)
      if (index[k] >= m_pSizes[k]) return false;
  auto* frame = static_cast<NDTempIndexFrame*>(TagRefMalloc(sizeof(NDTempIndexFrame)));
  ULONG* fresh = index ? copyWords(index, w) : newWords(w);
  ULONG* order = copyWords(m_pOrder, w);
  if (!frame || !fresh || !order) {
    TagRefFree(frame);
    TagRefFree(fresh);
    TagRefFree(order);
    return false;
  }
  frame->index = m_pIndex;
  frame->transposed = m_bTransposed;
  frame->order = order;
  frame->next = m_pTempIndex;
  m_pTempIndex = frame;
  m_pIndex = fresh;
  return true;
}

bool NDimension::PopTempIndex() {
  NDTempIndexFrame* f = m_pTempIndex;
  if (!f) return false;
  m_pTempIndex = f->next;
  // Frees whatever array is current now, which after AdoptRequestedSizes is not the one that the
  // push installed.
  TagRefFree(m_pIndex);
  m_pIndex = f->index;
  m_bTransposed = f->transposed;
  std::memcpy(m_pOrder, f->order, StoredWords() * 4);
  TagRefFree(f->order);
  TagRefFree(f);
  return true;
}

bool NDimension::DimensionCopy(const NDimension& other) {
  if (other.m_uNumDims != m_uNumDims) return false;
  ULONG w = StoredWords();
  std::memcpy(m_pSizes, other.m_pSizes, w * 4);
  std::memcpy(m_pOrder, other.m_pOrder, w * 4);
  m_bTransposed = other.m_bTransposed;
  return true;
}

// Sizes come in caller order and are left in m_pIndex in storage order, where Resize_ finds them.
// The current index is overwritten even when nothing differs and the callback is skipped.
bool NDimension::Resize(const ULONG* sizes) {
  if (!sizes || IsFixedShape()) return false;
  bool differs = false;
  for (ULONG d = 0; d < StoredWords(); ++d) {
    ULONG p = Map(d);
    m_pIndex[p] = sizes[d];
    if (sizes[d] != m_pSizes[p]) differs = true;
  }
  return differs ? Resize_(this) : true;
}

// Swaps two entries of the order only; elements stay put. After Transpose(0,1) on 2 x 3 the order
// is (1,0) and DimensionSize(0) is 3; repeating it restores the identity and clears the flag.
// Refused while subranges are counted, since they hold copies of the order.
bool NDimension::Transpose(ULONG a, ULONG b) {
  if (m_uSubRangeCount || a >= m_uNumDims || b >= m_uNumDims) return false;
  if (a == b) return true;
  ULONG t = m_pOrder[a];
  m_pOrder[a] = m_pOrder[b];
  m_pOrder[b] = t;
  m_bTransposed = notIdentity(m_pOrder, m_uNumDims) ? 1 : 0;
  return true;
}

// Folds row-major from the slowest dimension: sizes (2,3,4) with index (1,2,3) give 1, then 1*3+2
// = 5, then 5*4+3 = 23. No bounds are checked here. With no dimensions the result is 0.
ULONG NDimension::LinearIndex(const ULONG* storageIndex) const {
  unsigned long long linear = 0;
  for (ULONG k = 0; k < m_uNumDims; ++k) linear = linear * m_pSizes[k] + storageIndex[k];
  return static_cast<ULONG>(linear);
}

ULONG NDimension::Index() const { return LinearIndex(m_pIndex); }

ULONG NDimension::NumElements() const {
  if (m_uNumDims == 0) return m_pSizes[0];
  ULONG product = 1;
  for (ULONG k = 0; k < m_uNumDims; ++k) product *= m_pSizes[k];
  return product;
}

ULONG NDimension::SubRangeParentIdx(ULONG d) const {
  if (!m_pParentRange || d >= m_uNumDims) return 0;
  return m_pParentRange->StartIdx(Map(d));
}

bool NDimension::SubRangeAdd(NDimension* sub) {
  if (!sub) return true;
  if (sub->m_uType != m_uType || sub->m_pSubRangeParent) return false;
  ++m_uSubRangeCount;
  return true;
}

// Compares the subrange's parent link with this record, so the link must still be set when this is
// called.
bool NDimension::SubRangeRemove(NDimension* sub) {
  if (!sub || sub->m_pSubRangeParent != this || m_uSubRangeCount == 0) return false;
  --m_uSubRangeCount;
  return true;
}

bool NDimension::SubRangeParentFree() {
  NDimension* parent = m_pSubRangeParent;
  if (!parent) return false;
  // A restored subrange never raised the count, so it must not lower another's.
  if (m_bCounted) parent->SubRangeRemove(this);
  // The tag number is kept in a local because the fields are cleared first; the parent is not used
  // after UnTag.
  ULONG tag = m_uParentTag;
  m_pSubRangeParent = nullptr;
  m_uParentTag = 0;
  m_bCounted = 0;
  DeleteParentRange(m_pParentRange);
  m_pParentRange = nullptr;
  parent->UnTag(tag);
  return true;
}

// Stores every index even when one is outside, so a false result still changes the current index.
// With no dimensions, indices is never read and may be null.
bool NDimension::StoreIndex(const ULONG* indices) {
  if (!m_pSizes || !m_pIndex || !m_pOrder) return false;  // its tables found no memory
  if (m_uNumDims == 0) {
    m_pIndex[0] = 0;
    return m_pSizes[0] > 0;
  }
  bool inside = true;
  for (ULONG d = 0; d < m_uNumDims; ++d) {
    ULONG p = Map(d);
    m_pIndex[p] = indices[d];
    if (indices[d] >= m_pSizes[p]) inside = false;
  }
  return inside;
}

// The running product and then the byte count must each fit; elements is left unchanged on
// refusal. A request of 65536 x 65536 is refused even at width 1, as its product is 2^32.
bool NDimension::RequestedElements(ULONG width, ULONG& elements, const char* source) const {
  ULONG product = 1;
  bool fits = true;
  for (ULONG k = 0; k < StoredWords() && fits; ++k) fits = MulFits(product, m_pIndex[k], product);
  ULONG bytes = 0;
  if (fits) fits = MulFits(product, width, bytes);
  if (!fits) {
    err_Declare(source, ERR_ERROR, kMsgShapeTooLarge, 0);
    return false;
  }
  elements = product;
  return true;
}

bool NDimension::GrowToInclude(const ULONG* indices) {
  if (StoreIndex(indices)) return true;
  if (IsFixedShape()) return false;
  if (!m_pSizes || !m_pIndex || !m_pOrder) {
    err_Declare("NDimension::GrowToInclude", ERR_ERROR, kMsgTagRefMalloc, 0);
    return false;
  }
  ULONG want[kMaxDimensions + 1];
  ULONG w = StoredWords();
  for (ULONG d = 0; d < w; ++d) {
    ULONG p = Map(d);
    ULONG i = m_uNumDims ? indices[d] : 0;
    // The largest index would make i + 1 wrap to 0.
    if (i == 0xFFFFFFFFu) return false;
    // Dimensions only grow: a 2 x 3 record asked to include (4,1) becomes 5 x 3.
    want[d] = i + 1 > m_pSizes[p] ? i + 1 : m_pSizes[p];
  }
  // Resize writes the wanted sizes into the current index, so a scratch array takes its place
  // meanwhile. The pop runs whether or not Resize succeeded.
  if (!PushTempIndex(nullptr)) return false;
  bool grown = Resize(want);
  PopTempIndex();
  return grown && StoreIndex(indices);
}

// The old sizes are gone after this, so anything that needs the old layout must be done
// beforehand.
void NDimension::AdoptRequestedSizes() {
  TagRefFree(m_pSizes);
  m_pSizes = m_pIndex;
  m_pIndex = newWords(StoredWords());
}

// Adds the range's start to each storage index: start 2 and own index 3 give 5. The bound checked
// is the parent's current size, not the subrange's own.
bool NDimension::ParentIndex(const ULONG* own, ULONG* parent) const {
  const NDimension* p = m_pSubRangeParent;
  if (!p || !m_pParentRange || p->m_uNumDims != m_uNumDims) return false;
  for (ULONG k = 0; k < StoredWords(); ++k) {
    unsigned long long at = static_cast<unsigned long long>(m_pParentRange->StartIdx(k)) + own[k];
    if (at >= p->m_pSizes[k]) return false;
    parent[k] = static_cast<ULONG>(at);
  }
  return true;
}

bool NDimension::NDimensionDestructor() {
  // Subranges still counted here refer to this record, so destruction is refused until they
  // detach.
  if (m_uSubRangeCount) return false;
  SubRangeParentFree();
  // Each pop copies a saved order into m_pOrder, so the stack must be emptied before FreeArrays.
  while (PopTempIndex()) {
  }
  while (End()) {
  }
  FreeArrays();
  return TagRefDestructor();
}

ULONG NDimension::NDimensionNumberOfBlocks() const { return TagRefNumBlocks() + (m_uVersion >= 7 ? 1 : 0); }

// Must agree with what NDimensionWriteBlock emits. At version 7 with three dimensions, block 0
// adds 4 + 12 + 12 + 4 = 32 bytes to the base's. The range block takes 8 bytes per dimension, or
// one filler byte when there is no parent.
ULONG NDimension::NDimensionSizeOfBlock(ULONG block) const {
  if (block == 0) {
    ULONG size = TagRefSizeOfBlock(0) + 4 + 4 * m_uNumDims;
    if (m_uVersion >= 4) size += 4 * m_uNumDims;
    if (m_uVersion >= 7) size += 4;
    return size;
  }
  if (block == TagRefNumBlocks() && m_uVersion >= 7) return m_pSubRangeParent ? 8 * m_uNumDims : 1;
  return TagRefSizeOfBlock(block);
}

bool NDimension::ReadShape(ULONG storedSize, StreamProxy* proxy) {
  if (!TagRefReadBlock(0, storedSize, proxy)) return false;
  if (storedSize < 12) return RefuseBlock(kReadSource);
  ULONG n;
  if (!ReadWord(proxy, n)) return false;
  // Leaves out the base's word and the dimension count. Dividing it by 4, and by 8 once an order
  // is stored, shows whether n entries fit.
  ULONG rest = storedSize - 8;
  if (n > kMaxDimensions || rest / 4 < n) return RefuseBlock(kReadSource);
  // A shape of no dimensions before version 7 writes back 8 bytes, which this reader refuses.
  if (n == 0 && m_uVersion < 7) return RefuseBlock(kReadSource);
  FreeArrays();
  DimsInit(n);
  if (!ReadItems(proxy, m_pSizes, 4, n)) return false;
  ULONG elements = 1;
  // NumElements multiplies without checking, so a shape whose product exceeds 32 bits is refused
  // here.
  for (ULONG k = 0; k < n; ++k)
    if (!MulFits(elements, m_pSizes[k], elements)) return RefuseBlock(kReadSource);
  if (m_uVersion < 4) return true;
  if (rest / 8 < n) return RefuseBlock(kReadSource);
  if (!ReadItems(proxy, m_pOrder, 4, n)) return false;
  if (!isPermutation(m_pOrder, n)) return RefuseBlock(kReadSource);
  m_bTransposed = notIdentity(m_pOrder, n) ? 1 : 0;
  m_uStoredSubRange = 0;
  if (m_uVersion < 7) return true;
  // The word is written as 0 or 1; any other value would make a subrange nothing can write.
  if (!ReadWord(proxy, m_uStoredSubRange)) return false;
  if (m_uStoredSubRange > 1) {
    m_uStoredSubRange = 0;
    return RefuseBlock(kReadSource);
  }
  return true;
}

bool NDimension::NDimensionReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  if (block == 0) return ReadShape(storedSize, proxy);
  if (block != TagRefNumBlocks() || m_uVersion < 7) return TagRefReadBlock(block, storedSize, proxy);
  // The word from block 0 decides how this block is laid out, so block 0 has to be read first.
  if (m_uStoredSubRange == 0) {
    BYTE none;
    if (storedSize < 1) return RefuseBlock(kReadSource);
    return ReadItems(proxy, &none, 1, 1);
  }
  if (storedSize / 8 < m_uNumDims) return RefuseBlock(kReadSource);
  DeleteParentRange(m_pParentRange);
  m_pParentRange = NewParentRange(this, m_uNumDims);
  if (!m_pParentRange) return false;
  for (ULONG k = 0; k < m_uNumDims; ++k) {
    ULONG start, stop;
    if (!ReadWord(proxy, start) || !ReadWord(proxy, stop)) return false;
    // The range spans exactly the subrange's own sizes; the parent is checked when it arrives.
    if (stop < start || uint64_t(stop) - start + 1 != m_pSizes[k]) return RefuseBlock(kReadSource);
    m_pParentRange->m_pStart[k] = start;
    m_pParentRange->m_pStop[k] = stop;
  }
  return true;
}

bool NDimension::NDimensionFinalizeRead() {
  if (m_uStoredSubRange && !m_pSubRangeParent) return RefuseBlock(kReadSource);
  return true;
}

bool NDimension::NDimensionWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block == 0) {
    if (!TagRefWriteBlock(0, proxy) || !WriteWord(proxy, m_uNumDims) ||
        !WriteItems(proxy, m_pSizes, 4, m_uNumDims))
      return false;
    if (m_uVersion >= 4 && !WriteItems(proxy, m_pOrder, 4, m_uNumDims)) return false;
    return m_uVersion < 7 || WriteWord(proxy, m_pSubRangeParent ? 1 : 0);
  }
  if (block != TagRefNumBlocks() || m_uVersion < 7) return TagRefWriteBlock(block, proxy);
  if (!m_pSubRangeParent) {
    BYTE none = 0;
    return WriteItems(proxy, &none, 1, 1);
  }
  for (ULONG k = 0; k < m_uNumDims; ++k)
    if (!WriteWord(proxy, m_pParentRange->StartIdx(k)) || !WriteWord(proxy, m_pParentRange->StopIdx(k)))
      return false;
  return true;
}

ULONG NDimension::NDimensionNumberOfSubTagRefs() const {
  return TagRefNumberOfSubTagRefs() + (m_pSubRangeParent ? 1 : 0);
}

TagRef* NDimension::NDimensionGetSubTagRef(ULONG index) const {
  ULONG base = TagRefNumberOfSubTagRefs();
  if (index < base) return TagRefGetSubTagRef(index);
  return index == base ? m_pSubRangeParent : nullptr;
}

// Attaches the parent of a record read as a subrange, after its range block was read. The type is
// compared before the cast. m_bCounted stays 0, so SubRangeParentFree later leaves the parent's
// count alone. For a record not stored as a subrange, the child is accepted but not attached.
bool NDimension::NDimensionSetSubTagRef(ULONG index, TagRef* child) {
  ULONG base = TagRefNumberOfSubTagRefs();
  if (index < base) return TagRefSetSubTagRef(index, child);
  if (index != base || !child || child->GetType() != m_uType) return false;
  if (m_uStoredSubRange == 0) return true;
  auto* parent = static_cast<NDimension*>(child);
  if (parent->m_uNumDims != m_uNumDims || parent == this || m_pSubRangeParent || !m_pParentRange)
    return false;
  for (ULONG k = 0; k < m_uNumDims; ++k)
    if (m_pParentRange->StopIdx(k) >= parent->m_pSizes[k]) return RefuseBlock(kReadSource);
  m_pSubRangeParent = parent;
  m_uParentTag = parent->Tag();
  return true;
}

bool NDDummyResize(NDimension*) { return false; }
// These functions give the methods the plain signatures the record's pointers need. The casts hold
// only for records that are NDimension objects.
bool NDFinalizeRead(TagRef* r) { return static_cast<NDimension*>(r)->NDimensionFinalizeRead(); }
bool NDDestructor(TagRef* r) { return static_cast<NDimension*>(r)->NDimensionDestructor(); }
ULONG NDNumberOfBlocks(TagRef* r) { return static_cast<NDimension*>(r)->NDimensionNumberOfBlocks(); }
ULONG NDSizeOfBlock(TagRef* r, ULONG b) { return static_cast<NDimension*>(r)->NDimensionSizeOfBlock(b); }
bool NDReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) {
  return static_cast<NDimension*>(r)->NDimensionReadBlock(b, size, p);
}
bool NDWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return static_cast<NDimension*>(r)->NDimensionWriteBlock(b, p); }
ULONG NDNumberOfSubTagRefs(TagRef* r) { return static_cast<NDimension*>(r)->NDimensionNumberOfSubTagRefs(); }
TagRef* NDGetSubTagRef(TagRef* r, ULONG i) { return static_cast<NDimension*>(r)->NDimensionGetSubTagRef(i); }
bool NDSetSubTagRef(TagRef* r, ULONG i, TagRef* child) {
  return static_cast<NDimension*>(r)->NDimensionSetSubTagRef(i, child);
}

// Transposed records are refused on either side, so caller order and storage order agree for the
// overlay.
bool NDimension::PrepareOverlay(NDimension* other, const ULONG* offsets, const char* source, bool& empty) {
  empty = false;
  ULONG number = 0;
  if (other->m_uType != m_uType)
    number = kMsgOverlayWrongType;
  else if (other->m_uNumDims != m_uNumDims)
    number = kMsgDimensionCountDiffers;
  else if (IsTransposed() || other->IsTransposed())
    number = kMsgTransposed;
  if (number) {
    err_Declare(source, ERR_ERROR, number, 0);
    return false;
  }
  ULONG last[kMaxDimensions + 1];
  for (ULONG d = 0; d < m_uNumDims; ++d) {
    ULONG extent = other->DimensionSize(d);
    if (extent == 0) {
      empty = true;
      return true;
    }
    // An offset of 4 and an extent of 3 end at 7, so the last index is 6. Growing once to this far
    // corner covers the whole overlay.
    unsigned long long end = static_cast<unsigned long long>(offsets[d]) + extent;
    if (end > 0xFFFFFFFFull) return false;
    last[d] = static_cast<ULONG>(end - 1);
  }
  return GrowToInclude(m_uNumDims ? last : nullptr);
}
