#pragma once
// The base of every tagged transfer record. A record is a plain block of words that carries its
// own table of callbacks, so separately built modules and the data store can drive any record
// without a shared class layout: the word order below is an interface and must not change.
// Holders share a record by tags; the record deletes itself when its last tag is given back.
//
// 64-bit build: the callback words and the bitmap word are pointers (the table never leaves
// the process); the type, version, tag count and halt-on-tag words are 32-bit.
#include <cstddef>

#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

class TagRef;
class StreamProxy;

typedef bool (*TRDestructorProc)(TagRef* record);
typedef ULONG (*TRNumberOfBlocksProc)(TagRef* record);
typedef ULONG (*TRSizeOfBlockProc)(TagRef* record, ULONG block);
typedef bool (*TRFinalizeReadProc)(TagRef* record);
typedef bool (*TRReadBlockProc)(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
typedef bool (*TRWriteBlockProc)(TagRef* record, ULONG block, StreamProxy* proxy);
typedef ULONG (*TRNumberOfSubTagRefsProc)(TagRef* record);
typedef TagRef* (*TRGetSubTagRefProc)(TagRef* record, ULONG index);
typedef bool (*TRSetSubTagRefProc)(TagRef* record, ULONG index, TagRef* child);

// The archive contract, for whoever drives the callbacks (the data store, the record streamer):
// - Write: for b = 0 .. NumberOfBlocks-1, SizeOfBlock(b) is the exact byte count WriteBlock(b)
//   then writes; for i = 0 .. NumberOfSubTagRefs-1, GetSubTagRef(i) is the child to archive the
//   same way (null: none at that index). The type id is word 0.
// - Read: construct the record by its type id, read the blocks in increasing order from block 0,
//   each with the size it had when written (block 0 sets the stored version the later blocks
//   rely on); restore each child and hand it over with SetSubTagRef(i, child), which tags it or
//   refuses it (false); run FinalizeRead last.
// - A block is raw little-endian data with no header of its own.
class VELMAR_API TagRef {
 public:
  ULONG m_uType;                               // 0
  TRDestructorProc Destructor;                 // 1
  ULONG m_uVersion;                            // 2
  TRNumberOfBlocksProc NumberOfBlocks;         // 3
  TRSizeOfBlockProc SizeOfBlock;               // 4
  TRFinalizeReadProc FinalizeRead;             // 5
  TRReadBlockProc ReadBlock;                   // 6
  TRWriteBlockProc WriteBlock;                 // 7
  TRNumberOfSubTagRefsProc NumberOfSubTagRefs; // 8
  TRGetSubTagRefProc GetSubTagRef;             // 9
  TRSetSubTagRefProc SetSubTagRef;             // 10
  ULONG m_uRefCount;                           // 11: tags issued so far
  ULONG* m_pTagBits;                           // 12: tag t is bit (t-1)%32 of word (t-1)/32
  ULONG m_uHaltOnTag;                          // 13

  TagRef();
  // Runs the Destructor word; a refusal (live tags) ends the process after the tag report.
  ~TagRef();
  TagRef(const TagRef&) = delete;
  TagRef& operator=(const TagRef&) = delete;

  // Records live in the TagRef heap; a failed allocation gives null (nothing is thrown).
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  ULONG GetType() const { return m_uType; }
  ULONG Tag();
  bool UnTag(ULONG tag);
  void ShakeTag();
  bool IsReferenced() const;
  void HaltOnTag(ULONG tag) { m_uHaltOnTag = tag; }
  // Writes the tag report to path, or to "TagReport.txt" in the report folder when null.
  void ReportTags(const char* path) const;

  static void* TagRefMalloc(ULONG bytes);
  static void TagRefFree(void* block);
  // The next TagRefFree of a non-null block frees nothing and only clears this lock.
  static void TRMemLockNextFree();
  // Clears the lock when no free has used it, so it cannot skip an unrelated free later.
  static void TRMemUnlockNextFree();

  bool TagRefDestructor();
  ULONG TagRefNumBlocks() const { return 1; }
  ULONG TagRefSizeOfBlock(ULONG block) const { return block == 0 ? 4 : 0; }
  bool TagRefReadBlock(ULONG block, ULONG storedSize, StreamProxy* proxy);
  bool TagRefWriteBlock(ULONG block, StreamProxy* proxy);
  ULONG TagRefNumberOfSubTagRefs() const { return 0; }
  TagRef* TagRefGetSubTagRef(ULONG) const { return nullptr; }
  bool TagRefSetSubTagRef(ULONG, TagRef*) { return false; }

 private:
  ULONG BitmapWords() const { return (m_uRefCount + 31) / 32; }
};

VELMAR_API bool TRDestructor(TagRef* record);
VELMAR_API ULONG TRNumberOfBlocks(TagRef* record);
VELMAR_API ULONG TRSizeOfBlock(TagRef* record, ULONG block);
VELMAR_API bool TRFinalizeRead(TagRef* record);
VELMAR_API bool TRReadBlock(TagRef* record, ULONG block, ULONG storedSize, StreamProxy* proxy);
VELMAR_API bool TRWriteBlock(TagRef* record, ULONG block, StreamProxy* proxy);
VELMAR_API ULONG TRNumberOfSubTagRefs(TagRef* record);
VELMAR_API TagRef* TRGetSubTagRef(TagRef* record, ULONG index);
VELMAR_API bool TRSetSubTagRef(TagRef* record, ULONG index, TagRef* child);

// The one way a holder changes the record it holds: tags the replacement before it gives back
// the old tag, so replacing a record by itself never deletes it. Refuses records of another type.
VELMAR_API bool SafeReplace(TagRef*& member, ULONG& memberTag, TagRef* replacement);
