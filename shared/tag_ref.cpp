/*
 * Implements shared ownership of records by numbered tags. Tag issues a number and sets its bit in
 * a growing bitmap; UnTag clears the bit and deletes the record once no bit is set. Deletion runs
 * the record's Destructor callback, which refuses while a tag is live. Records and bitmaps come
 * from one heap, and the TR functions adapt the callback table to the methods.
 */
#include "shared/tag_ref.h"

#include <cstdlib>
#include <cstring>

#include "shared/record_messages.h"
#include "shared/stream_proxy.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

// A version of 8 must be stored as the bytes 08 00 00 00, and the block code writes the word
// straight from memory.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "archive blocks are written as host words");

namespace {

// One flag serves the whole process, so no other non-null TagRefFree may run between the lock and
// the free it is meant for; a bitmap growing in Tag would use it up.
bool freeLocked = false;

HANDLE tagRefHeap() {
  static HANDLE heap = 0;
  if (!heap) heap = i_create_heap(kHeapTagRef, true);
  return heap;
}

// Heap 3 exists from load on, before any static record is built.
__attribute__((constructor(102))) void startTagRefHeap() { tagRefHeap(); }

}  // namespace

TagRef::TagRef()
    : m_uType(0),
      Destructor(TRDestructor),
      m_uVersion(0),
      NumberOfBlocks(TRNumberOfBlocks),
      SizeOfBlock(TRSizeOfBlock),
      FinalizeRead(TRFinalizeRead),
      ReadBlock(TRReadBlock),
      WriteBlock(TRWriteBlock),
      NumberOfSubTagRefs(TRNumberOfSubTagRefs),
      GetSubTagRef(TRGetSubTagRef),
      SetSubTagRef(TRSetSubTagRef),
      m_uRefCount(0),
      m_pTagBits(nullptr),
      m_uHaltOnTag(0) {}

// Deleting a record its holders still hold would leave them with dangling pointers: the
// refusing destructor has written the tag report; stop the process as a failure.
TagRef::~TagRef() {
  if (Destructor(this)) return;
  err_Declare("TagRef::~TagRef", ERR_CRITICAL, kMsgDeletedWhileTagged, 0);
  std::_Exit(EXIT_FAILURE);
}

// Being noexcept, a null result makes the new expression skip the constructor and yield null,
// which callers test for.
void* TagRef::operator new(size_t size) noexcept {
  return i_malloc0(static_cast<ULONG>(size), tagRefHeap());
}

void TagRef::operator delete(void* block) { i_free(block); }

void* TagRef::TagRefMalloc(ULONG bytes) {
  void* block = i_malloc0(bytes, tagRefHeap());
  if (!block) err_Declare("TagRef::TagRefMalloc", ERR_ERROR, kMsgTagRefMalloc, 0);
  return block;
}

void TagRef::TagRefFree(void* block) {
  if (!block) return;
  if (freeLocked) {
    freeLocked = false;
    return;
  }
  i_free(block);
}

void TagRef::TRMemLockNextFree() { freeLocked = true; }

void TagRef::TRMemUnlockNextFree() { freeLocked = false; }

ULONG TagRef::Tag() {
  ULONG n = m_uRefCount + 1;
  // A new word is needed at tags 1, 33, 65 and so on. Tag 33 gives words = 2: the first word is
  // copied, the second starts at zero, and bit 0 of it is set. The count rises only after the
  // allocation succeeds, so a failure returns 0 and changes nothing.
  if (n % 32 == 1) {
    ULONG words = (n + 31) / 32;
    ULONG* grown = static_cast<ULONG*>(TagRefMalloc(words * 4));
    if (!grown) return 0;
    grown[words - 1] = 0;
    if (m_pTagBits) std::memcpy(grown, m_pTagBits, (words - 1) * 4);
    TagRefFree(m_pTagBits);
    m_pTagBits = grown;
  }
  m_uRefCount = n;
  m_pTagBits[(n - 1) / 32] |= 1u << ((n - 1) % 32);
  return n;
}

bool TagRef::UnTag(ULONG tag) {
  if (tag == 0 || tag > m_uRefCount) return false;
  ULONG& word = m_pTagBits[(tag - 1) / 32];
  ULONG bit = 1u << ((tag - 1) % 32);
  bool wasLive = (word & bit) != 0;
  word &= ~bit;
  // The record may be gone after this line, so the result was saved earlier and neither word nor a
  // member may be touched again.
  if (!IsReferenced()) delete this;
  return wasLive;
}

void TagRef::ShakeTag() {
  // Disposes of a record that was made but not taken by a holder; one with a live tag stays.
  if (!IsReferenced()) delete this;
}

bool TagRef::IsReferenced() const {
  if (!m_pTagBits) return false;
  for (ULONG w = 0; w < BitmapWords(); ++w)
    if (m_pTagBits[w]) return true;
  return false;
}

bool TagRef::TagRefDestructor() {
  if (IsReferenced()) {
    ReportTags(nullptr);
    return false;
  }
  TagRefFree(m_pTagBits);
  m_pTagBits = nullptr;
  return true;
}

bool TagRef::TagRefReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy) {
  // Larger stored sizes pass, but only the four version bytes are read.
  if (block != 0 || storedSize < 4) return false;
  return proxy->pread(&m_uVersion, 4, 1) == 1;
}

bool TagRef::TagRefWriteBlock(ULONG block, StreamProxy* proxy) {
  if (block != 0) return false;
  return proxy->pwrite(&m_uVersion, 4, 1) == 1;
}

bool TRDestructor(TagRef* r) { return r->TagRefDestructor(); }
ULONG TRNumberOfBlocks(TagRef* r) { return r->TagRefNumBlocks(); }
ULONG TRSizeOfBlock(TagRef* r, ULONG b) { return r->TagRefSizeOfBlock(b); }
bool TRFinalizeRead(TagRef*) { return true; }
bool TRReadBlock(TagRef* r, ULONG b, ULONG size, StreamProxy* p) { return r->TagRefReadBlock(b, size, p); }
bool TRWriteBlock(TagRef* r, ULONG b, StreamProxy* p) { return r->TagRefWriteBlock(b, p); }
ULONG TRNumberOfSubTagRefs(TagRef* r) { return r->TagRefNumberOfSubTagRefs(); }
TagRef* TRGetSubTagRef(TagRef* r, ULONG i) { return r->TagRefGetSubTagRef(i); }
bool TRSetSubTagRef(TagRef* r, ULONG i, TagRef* child) { return r->TagRefSetSubTagRef(i, child); }

bool SafeReplace(TagRef*& member, ULONG& memberTag, TagRef* replacement) {
  if (!member && !replacement) {
    memberTag = 0;
    return true;
  }
  if (member && replacement) {
    if (member->GetType() != replacement->GetType()) return false;
    // Replacing a record by itself with tag 1 live issues tag 2 first; giving back tag 1 then
    // leaves the record referenced.
    ULONG tag = replacement->Tag();
    member->UnTag(memberTag);
    memberTag = tag;
  } else if (member) {
    member->UnTag(memberTag);
    memberTag = 0;
  } else {
    memberTag = replacement->Tag();
  }
  member = replacement;
  return true;
}
