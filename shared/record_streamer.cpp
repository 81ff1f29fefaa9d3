/*
 * Writes a tree of records depth first and rebuilds it in the same order, so both directions
 * follow one sequence of words and share one nesting limit. Each block goes through a
 * BoundedProxy: the writer compares the bytes that passed with the size already sent, and the
 * reader skips what the record left unread. On reading, a record gets its blocks, then its
 * children, then FinalizeRead. A failure at any depth travels up through the parents, each
 * dropping its own partly built record.
 */
#include "shared/record_streamer.h"

#include "shared/block_io.h"
#include "shared/record_messages.h"
#include "shared/type_id_registry.h"
#include "velmar/errors/error_manager.h"

namespace {

const char kWriteSource[] = "RecordStreamWrite";
const char kReadSource[] = "RecordStreamRead";
// The root has depth 0, so 65 levels pass and depth 65 fails; this bounds the recursion for deeply
// nested stream data and for records that refer back to themselves.
constexpr int kMaxNesting = 64;

// A proxy over another that lets through at most `left` bytes and counts what passed.
struct BoundedProxy : StreamProxy {
  StreamProxy* inner;
  unsigned long long left;
  unsigned long long passed = 0;

  BoundedProxy(StreamProxy* through, unsigned long long limit)
      : StreamProxy(through->m_pStream, nullptr, readThrough, writeThrough), inner(through), left(limit) {}

  // The callbacks receive the base pointer; the cast back holds because the constructor installs
  // them on BoundedProxy objects.
  static ULONG readThrough(StreamProxy* p, void* b, ULONG size, ULONG n) {
    return static_cast<BoundedProxy*>(p)->Move(b, size, n, false);
  }
  static ULONG writeThrough(StreamProxy* p, void* b, ULONG size, ULONG n) {
    return static_cast<BoundedProxy*>(p)->Move(b, size, n, true);
  }

  ULONG Move(void* buffer, ULONG size, ULONG count, bool write) {
    if (size == 0) return 0;
    // Cuts the request to whole items: with 10 bytes left and size 4, a count of 3 becomes 2. The
    // product is formed in 64 bits so that it cannot wrap.
    if (static_cast<unsigned long long>(size) * count > left) count = static_cast<ULONG>(left / size);
    ULONG moved = write ? inner->pwrite(buffer, size, count) : inner->pread(buffer, size, count);
    left -= static_cast<unsigned long long>(moved) * size;
    passed += static_cast<unsigned long long>(moved) * size;
    return moved;
  }

  bool Skip() {
    BYTE chunk[4096];
    while (left) {
      ULONG take = left < sizeof chunk ? static_cast<ULONG>(left) : static_cast<ULONG>(sizeof chunk);
      // With an item size of 1 the result is a byte count, so a smaller one means the stream ended
      // inside the block.
      if (Move(chunk, 1, take, false) != take) return false;
    }
    return true;
  }
};

bool fail(const char* source) {
  err_Declare(source, ERR_ERROR, kMsgBadRecordBlock, 0);
  return false;
}

bool writeBlocks(TagRef* r, StreamProxy* proxy) {
  ULONG blocks = r->NumberOfBlocks(r);
  if (!WriteWord(proxy, blocks)) return false;
  for (ULONG b = 0; b < blocks; ++b) {
    ULONG size = r->SizeOfBlock(r, b);
    if (!WriteWord(proxy, size)) return false;
    BoundedProxy bounded(proxy, size);
    // The size word is already in the stream, so a block that wrote fewer bytes would put the
    // reader out of step with all that follows.
    if (!r->WriteBlock(r, b, &bounded) || bounded.passed != size) return fail(kWriteSource);
  }
  return true;
}

bool writeRecord(TagRef* r, StreamProxy* proxy, int depth) {
  if (depth > kMaxNesting) return fail(kWriteSource);
  // The type id goes first because the reader needs it to create the record that takes the blocks.
  if (!WriteWord(proxy, r->GetType()) || !writeBlocks(r, proxy)) return false;
  ULONG subs = r->NumberOfSubTagRefs(r);
  if (!WriteWord(proxy, subs)) return false;
  for (ULONG i = 0; i < subs; ++i) {
    TagRef* child = r->GetSubTagRef(r, i);
    if (!WriteWord(proxy, child ? 1 : 0)) return false;
    if (child && !writeRecord(child, proxy, depth + 1)) return false;
  }
  return true;
}

TagRef* readRecord(StreamProxy* proxy, int depth);

bool readBlocks(TagRef* r, StreamProxy* proxy) {
  ULONG blocks;
  if (!ReadWord(proxy, blocks)) return fail(kReadSource);
  for (ULONG b = 0; b < blocks; ++b) {
    ULONG size;
    if (!ReadWord(proxy, size)) return fail(kReadSource);
    BoundedProxy bounded(proxy, size);
    if (!r->ReadBlock(r, b, size, &bounded) || !bounded.Skip()) return fail(kReadSource);
    if (b == 0 && r->NumberOfBlocks(r) != blocks) return fail(kReadSource);
  }
  // A block count of 0 is refused: block 0 was then never read and the count check in the loop
  // never ran.
  return blocks > 0 || fail(kReadSource);
}

bool readChildren(TagRef* r, StreamProxy* proxy, int depth) {
  ULONG subs;
  if (!ReadWord(proxy, subs)) return fail(kReadSource);
  for (ULONG i = 0; i < subs; ++i) {
    ULONG present;
    if (!ReadWord(proxy, present) || present > 1) return fail(kReadSource);
    // An absent child still uses up its index, so later children reach the same slots they were
    // written from.
    if (!present) continue;
    TagRef* child = readRecord(proxy, depth + 1);
    if (!child) return false;
    bool taken = r->SetSubTagRef(r, i, child);
    child->ShakeTag();  // dropped unless the parent took a tag on it
    if (!taken) return fail(kReadSource);
  }
  return true;
}

TagRef* readRecord(StreamProxy* proxy, int depth) {
  ULONG type;
  if (depth > kMaxNesting || !ReadWord(proxy, type)) {
    fail(kReadSource);
    return nullptr;
  }
  TagRef* r = CreateTagRefByType(type);
  if (!r) {
    fail(kReadSource);
    return nullptr;
  }
  // The order of the tests is the order of the work: children wait for the blocks, FinalizeRead
  // for both, and the first failure skips the rest.
  if (!readBlocks(r, proxy) || !readChildren(r, proxy, depth) || !r->FinalizeRead(r)) {
    r->ShakeTag();
    return nullptr;
  }
  return r;
}

}  // namespace

bool RecordStreamWrite(TagRef* record, StreamProxy* proxy) {
  return record && proxy && writeRecord(record, proxy, 0);
}

TagRef* RecordStreamRead(StreamProxy* proxy) { return proxy ? readRecord(proxy, 0) : nullptr; }
