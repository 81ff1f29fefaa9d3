/*
 * Keeps a table of separately allocated strings in step with the array shape of the NDimension
 * base, and resizes, copies, overlays and serializes it. Access by index goes through LocateAt,
 * which yields the address of a slot. Traversals run from Begin through ReferenceTraversal and
 * Next to End. FreeTable counts slots by the current sizes, so it has to run before those change.
 * CharWidth, and with it the length of a string in bytes, follows the type word, which derived
 * constructors set before they size or copy.
 */
#include "shared/n_string.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "shared/block_io.h"
#include "shared/record_messages.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

const char kReadSource[] = "NString::NStringReadBlock";
const char kOverlaySource[] = "NString::Overlay (NString * pToCopy, ...)";

}  // namespace

NString::NString(BYTE n) : NDimension(n), m_pSlots(nullptr) {
  m_uVersion = 8;
  Destructor = NSDestructor;
  NumberOfBlocks = NSNumberOfBlocks;
  SizeOfBlock = NSSizeOfBlock;
  ReadBlock = NSReadBlock;
  WriteBlock = NSWriteBlock;
  Resize_ = NSResize;
}

ULONG NString::TextLength(const void* text) const {
  if (!text) return 0;
  if (CharWidth() == 1) return static_cast<ULONG>(std::strlen(static_cast<const char*>(text)));
  const char16_t* t = static_cast<const char16_t*>(text);
  ULONG n = 0;
  while (t[n]) ++n;
  return n;
}

// The terminator is included: "ab" takes 3 bytes as 8-bit text and 6 as 16-bit text, while null
// takes 0.
ULONG NString::MemLength(const void* text) const { return text ? (TextLength(text) + 1) * CharWidth() : 0; }

bool NString::TextEqual(const void* a, const void* b) const {
  ULONG la = TextLength(a), lb = TextLength(b);
  return la == lb && (la == 0 || std::memcmp(a, b, la * CharWidth()) == 0);
}

// Null comes back both for null text and for a failed allocation, so a caller that must tell them
// apart checks text as well, as Overwrite does.
void* NString::CopyText(const void* text) const {
  if (!text) return nullptr;
  ULONG bytes = MemLength(text);
  void* copy = TagRefMalloc(bytes);
  if (copy) std::memcpy(copy, text, bytes);
  return copy;
}

void NString::FreeTable() {
  if (!m_pSlots) return;
  for (ULONG i = 0; i < NumElements(); ++i) TagRefFree(m_pSlots[i]);
  TagRefFree(m_pSlots);
  m_pSlots = nullptr;
}

// A subrange translates the index and asks its parent, which may itself be a subrange. The address
// points into the owner's table, so it becomes invalid once a resize replaces that table.
void** NString::LocateAt(const ULONG* storageIndex) {
  if (m_pSubRangeParent) {
    ULONG parentIndex[kMaxDimensions + 1];
    if (!ParentIndex(storageIndex, parentIndex)) return nullptr;
    return static_cast<NString*>(m_pSubRangeParent)->LocateAt(parentIndex);
  }
  if (!m_pSlots) return nullptr;
  for (ULONG k = 0; k < StoredWords(); ++k)
    if (storageIndex[k] >= m_pSizes[k]) return nullptr;
  return &m_pSlots[LinearIndex(storageIndex)];
}

void** NString::Locate() { return LocateAt(m_pIndex); }

void** NString::LocateIdx(const ULONG* indices) { return StoreIndex(indices) ? Locate() : nullptr; }

// Unlike LocateIdx, this may enlarge the array and so invalidate slot addresses obtained earlier.
void** NString::Reference(const ULONG* indices) { return GrowToInclude(indices) ? Locate() : nullptr; }

void* NString::ReferenceTraversal() {
  void** slot = SetTempIndex() ? Locate() : nullptr;
  return slot ? *slot : nullptr;
}

void* NString::Generate(const ULONG* indices) {
  void** slot = LocateIdx(indices);
  if (!slot || !*slot) return nullptr;
  ULONG bytes = MemLength(*slot);
  void* copy = i_malloc(bytes, 0);
  if (copy) std::memcpy(copy, *slot, bytes);
  return copy;
}

bool NString::Overwrite(const void* text, const ULONG* indices) {
  void** slot = Reference(indices);
  if (!slot) return false;
  // The copy is made before the old string is freed, so text may be the slot's own string, and a
  // failed allocation leaves the slot's contents alone. Null text empties the slot.
  void* copy = CopyText(text);
  if (text && !copy) return false;
  TagRefFree(*slot);
  *slot = copy;
  return true;
}

bool NString::Swap(const ULONG* indexA, const ULONG* indexB) {
  if (IsFixedShape()) return false;
  void** a = LocateIdx(indexA);
  if (!a) {
    err_Declare("NString::Swap A (unsigned long uIndexA0, ...)", ERR_ERROR, kMsgIndexOutsideExtent, 0);
    return false;
  }
  // LocateIdx does not grow the array, so the address in a stays valid while b is looked up.
  void** b = LocateIdx(indexB);
  if (!b) {
    err_Declare("NString::Swap B (unsigned long uIndexA0, ...)", ERR_ERROR, kMsgIndexOutsideExtent, 0);
    return false;
  }
  void* t = *a;
  *a = *b;
  *b = t;
  return true;
}

void NString::Populate(const void* text) {
  if (!m_pSlots) return;
  for (ULONG i = 0; i < NumElements(); ++i) {
    TagRefFree(m_pSlots[i]);
    m_pSlots[i] = CopyText(text);
  }
}

ULONG NString::MaxStrLen() {
  ULONG longest = 0;
  if (!Begin()) return 0;
  do {
    ULONG n = TextLength(ReferenceTraversal());
    if (n > longest) longest = n;
  } while (Next());
  End();
  return longest;
}

// The caller starts the traversal. The search begins at the current position and stays on a match,
// so Next must be called before looking for a further one.
bool NString::Find(const void* text) {
  if (!m_pTraversal) {
    err_PostMessage("NString::Find : traversal was not properly initialized.");
    return false;
  }
  // An empty slot matches only an empty text.
  do {
    if (TextEqual(ReferenceTraversal(), text)) return true;
  } while (Next());
  return false;
}

bool NString::Duplicate(NString* other) {
  // Subranges find their slots in this table, so it may not be replaced while any are counted.
  if (m_uSubRangeCount || !other || other->m_uType != m_uType) return false;
  if (other == this) return true;
  SubRangeParentFree();
  FreeTable();
  if (other->m_uNumDims != m_uNumDims) {
    FreeArrays();
    DimsInit(other->m_uNumDims);
  }
  DimensionCopy(*other);
  ULONG elements = NumElements();
  if (elements == 0) return true;
  m_pSlots = static_cast<void**>(TagRefMalloc(elements * sizeof(void*)));
  if (!m_pSlots) return false;
  if (!other->Begin()) return true;
  ULONG position[kMaxDimensions + 1];
  do {
    for (ULONG d = 0; d < StoredWords(); ++d) position[d] = other->TraversalIndex(d);
    void** to = LocateIdx(position);
    if (to) *to = CopyText(other->ReferenceTraversal());
  } while (other->Next());
  other->End();
  return true;
}

bool NString::OverlayGaps(NString* other, const ULONG* offsets) {
  if (IsFixedShape() || !other) return false;
  bool empty = false;
  if (!PrepareOverlay(other, offsets, kOverlaySource, empty)) return false;
  if (empty || !other->Begin()) return true;
  ULONG at[kMaxDimensions + 1];
  do {
    for (ULONG d = 0; d < m_uNumDims; ++d) at[d] = offsets[d] + other->TraversalIndex(d);
    void** to = LocateIdx(m_uNumDims ? at : nullptr);
    // Only empty slots take a copy; strings already here win. With offset 2, the element at 3 in
    // other lands at 5.
    if (to && !*to) *to = CopyText(other->ReferenceTraversal());
  } while (other->Next());
  other->End();
  return true;
}

bool NString::CopyOrView(NString* other, ULONG mode, const ULONG* pairs, ULONG pairWords, const char* modeSource) {
  if (mode == 1) return Duplicate(other);
  // A view needs a start and a stop for each dimension, so a two-dimensional source takes four
  // words.
  if (mode == 2) return pairWords == 2 * m_uNumDims && SubsetInit(other, pairs);
  err_Declare(modeSource, ERR_ERROR, kMsgBadCall, 0);
  return false;
}

bool NString::NStringResize() {
  if (IsFixedShape()) return false;
  if (m_uNumDims == 0 && m_pIndex[0] > 1) return false;
  ULONG elements;
  if (!RequestedElements(sizeof(void*), elements, "NString::NStringResize")) return false;
  void** fresh = nullptr;
  if (elements) {
    fresh = static_cast<void**>(TagRefMalloc(elements * sizeof(void*)));
    if (!fresh) return false;
  }
  if (m_pSlots) {
    // Each old slot moves to its place in the new extent or is dropped.
    ULONG n = StoredWords();
    ULONG tuple[kMaxDimensions + 1] = {};
    for (ULONG i = 0; i < NumElements(); ++i, NextTuple(tuple, m_pSizes, n)) {
      bool kept = fresh != nullptr;
      unsigned long long to = 0;
      for (ULONG k = 0; k < n && kept; ++k) {
        kept = tuple[k] < m_pIndex[k];
        // Only pointers move. Going from 2 x 3 to 3 x 2, the slot at (1, 1) moves from 4 to 1 * 2
        // + 1 = 3, while (1, 2) no longer fits and its string is freed.
        to = to * m_pIndex[k] + tuple[k];
      }
      if (m_uNumDims == 0) to = 0;
      if (kept)
        fresh[to] = m_pSlots[i];
      else
        TagRefFree(m_pSlots[i]);
    }
    TagRefFree(m_pSlots);
  }
  m_pSlots = fresh;
  AdoptRequestedSizes();
  return true;
}

bool NString::NStringDestructor() {
  if (m_uSubRangeCount) return false;
  FreeTable();
  return NDimensionDestructor();
}

ULONG NString::NStringSizeOfBlock(ULONG block) const {
  if (block != NDimensionNumberOfBlocks()) return NDimensionSizeOfBlock(block);
  if (m_pSubRangeParent) return 1;
  ULONG size = 0;
  // The total must equal what NStringWriteBlock emits, where an empty slot is a bare terminator.
  // Three 8-bit slots holding ab, nothing and c come to 3 + 1 + 2 = 6 bytes.
  for (ULONG i = 0; i < NumElements(); ++i)
    size += m_pSlots && m_pSlots[i] ? MemLength(m_pSlots[i]) : CharWidth();
  return size;
}

// Every element is written with at least its terminator, so the declared shape is bounded by the
// block; the table itself is made only once the strings have arrived.
bool NString::ReadStrings(ULONG storedSize, StreamProxy* proxy) {
  ULONG cw = CharWidth();
  if (storedSize % cw) return RefuseBlock(kReadSource);
  ImplyScalarSize(storedSize != 0);
  ULONG elements = NumElements();
  ULONG tableBytes;
  if (!MulFits(elements, sizeof(void*), tableBytes) || uint64_t(elements) * cw > storedSize)
    return RefuseBlock(kReadSource);
  std::vector<void*> strings;
  // Until the table takes them over, the strings are owned by this list alone, so failure exits
  // pass through here to free them.
  auto drop = [&](bool result) {
    for (void* p : strings) TagRefFree(p);
    return result;
  };
  std::vector<char> text;
  BYTE chunk[4096];
  for (ULONG left = storedSize; left > 0;) {
    // The chunk size is even and storedSize a multiple of the width, so a 16-bit character is
    // never split between two reads.
    ULONG take = left < sizeof chunk ? left : static_cast<ULONG>(sizeof chunk);
    if (!ReadItems(proxy, chunk, 1, take)) return drop(false);
    left -= take;
    for (ULONG at = 0; at < take; at += cw) {
      bool terminator = cw == 1 ? chunk[at] == 0 : (chunk[at] == 0 && chunk[at + 1] == 0);
      text.insert(text.end(), chunk + at, chunk + at + cw);
      if (!terminator) continue;
      if (strings.size() >= elements) return drop(RefuseBlock(kReadSource));  // more strings than slots
      void* copy = nullptr;
      // A lone terminator becomes a null slot, so an empty string and an empty slot come back
      // alike.
      if (text.size() > cw) {
        copy = TagRefMalloc(static_cast<ULONG>(text.size()));
        if (!copy) return drop(false);
        std::memcpy(copy, text.data(), text.size());
      }
      strings.push_back(copy);
      text.clear();
    }
  }
  if (!text.empty()) return drop(RefuseBlock(kReadSource));  // a string running past the block
  if (!elements) return true;
  m_pSlots = static_cast<void**>(TagRefMalloc(tableBytes));
  if (!m_pSlots) return drop(false);
  // A block can be long enough yet hold fewer strings than there are elements; the slots left over
  // must read as empty.
  std::memset(m_pSlots, 0, tableBytes);
  std::copy(strings.begin(), strings.end(), m_pSlots);
  return true;
}

bool NString::NStringReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  // The old table must go while the old sizes still describe it, before the base starts to replace
  // them.
  if (block == 0) FreeTable();
  if (block != NDimensionNumberOfBlocks()) return NDimensionReadBlock(block, storedSize, proxy);
  FreeTable();
  if (m_uStoredSubRange) {
    // A stored subrange left one placeholder byte, which is consumed and ignored.
    BYTE none;
    return storedSize >= 1 ? ReadItems(proxy, &none, 1, 1) : RefuseBlock(kReadSource);
  }
  return ReadStrings(storedSize, proxy);
}

bool NString::NStringWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block != NDimensionNumberOfBlocks()) return NDimensionWriteBlock(block, proxy);
  const char16_t terminator = 0;
  if (m_pSubRangeParent) return WriteItems(proxy, &terminator, 1, 1);
  for (ULONG i = 0; i < NumElements(); ++i) {
    const void* text = m_pSlots ? m_pSlots[i] : nullptr;
    // One 16-bit zero serves both widths, because CharWidth decides whether one or two of its
    // bytes are written.
    bool ok = text ? WriteItems(proxy, text, 1, MemLength(text)) : WriteItems(proxy, &terminator, 1, CharWidth());
    if (!ok) return false;
  }
  return true;
}

NStringWChar::NStringWChar(NStringWChar* other) : NString(other ? other->m_uNumDims : 0) {
  if (!other || other->m_uType != kTypeNStringWChar) {
    err_Declare("NStringWChar::NStringWChar (NStringWChar *)", ERR_ERROR, kMsgWrongRecordType, 0);
    return;
  }
  // Duplicate compares type words, so this one must be set before the call.
  SetType();
  Duplicate(other);
}

bool NSDestructor(TagRef* r) { return static_cast<NString*>(r)->NStringDestructor(); }
ULONG NSNumberOfBlocks(TagRef* r) { return static_cast<NString*>(r)->NStringNumberOfBlocks(); }
ULONG NSSizeOfBlock(TagRef* r, ULONG b) { return static_cast<NString*>(r)->NStringSizeOfBlock(b); }
bool NSReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) {
  return static_cast<NString*>(r)->NStringReadBlock(b, size, p);
}
bool NSWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return static_cast<NString*>(r)->NStringWriteBlock(b, p); }
bool NSResize(NDimension* r) { return static_cast<NString*>(r)->NStringResize(); }
