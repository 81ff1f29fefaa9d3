/*
 * Keeps a project file's entries in two structures over the same nodes: a doubly linked list that
 * gives file order, and a vector whose positions serve callers as lasting indexes. Adding puts a
 * node into both, while removing unlinks it from the list and only blanks its vector slot. Archive
 * writes in list order and Restore numbers the entries in that order, so indexes held from before
 * a round trip may not carry over.
 */
#include "qem/files/file_objs.h"

#include <cstring>
#include <initializer_list>
#include <new>

#include "velmar/containers/bounded_reader.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"
#include "velmar/memory/heap_manager.h"

namespace {

constexpr char kRestoreSource[] = "FileObjs::Restore";
constexpr ULONG kEntryBytes = 8;

void putWord(unsigned char*& at, ULONG w) {
  for (int b = 0; b < 4; ++b) *at++ = static_cast<unsigned char>(w >> (8 * b));
}

void destroy(FOBList* node) {
  if (node->name) node->name->Release();
  delete node;
}

bool refuse() {
  err_Declare(kRestoreSource, ERR_ERROR, kFileObjsErrBlock, 0);
  return false;
}

}  // namespace

FileObjs::~FileObjs() { clear(); }

void FileObjs::clear() {
  for (FOBList* n = head_; n;) {
    FOBList* next = n->next;
    destroy(n);
    n = next;
  }
  head_ = tail_ = nullptr;
  index_.clear();
}

ULONG FileObjs::Add(const SlvID& id, const char* name, LONG page, ULONG after) {
  auto* node = new (std::nothrow) FOBList;
  if (NoMemoryFor(node, "FileObjs::Add")) return kFileObjsNone;
  node->name = new MvName(name ? name : "", 0);
  if (NoMemoryFor(node->name, "FileObjs::Add")) {
    delete node;
    return kFileObjsNone;
  }
  node->name->AddRef();
  // The index grows before the node is linked, so a failed allocation leaves both list and index
  // as they were.
  try {
    index_.push_back(node);
  } catch (const std::bad_alloc&) {
    destroy(node);
    NoMemoryFor(static_cast<FOBList*>(nullptr), "FileObjs::Add");
    return kFileObjsNone;
  }
  node->id = id;
  node->page = page;
  // Since 0 asks for the end, entry 0 cannot be named as the predecessor; an emptied or
  // out-of-range index falls back to the tail as well.
  FOBList* prev = after ? at(after) : tail_;
  if (!prev) prev = tail_;
  node->prev = prev;
  node->next = prev ? prev->next : nullptr;
  if (prev) prev->next = node;
  else head_ = node;
  if (node->next) node->next->prev = node;
  else tail_ = node;
  // The answer is the vector position, not the place in the list: with entries 0, 1 and 2, adding
  // after 1 answers 3 and the list runs 0, 1, 3, 2.
  return ULONG(index_.size() - 1);
}

ULONG FileObjs::Remove(ULONG i) {
  FOBList* node = at(i);
  if (node) {
    (node->prev ? node->prev->next : head_) = node->next;
    (node->next ? node->next->prev : tail_) = node->prev;
    destroy(node);
    // Blanking the slot instead of erasing it keeps the indexes of the other entries valid.
    index_[i] = nullptr;
  }
  // With slot 2 already empty, removing 3 steps over 2 and answers 1. An answer of 0 can mean
  // entry 0 or that nothing lower is left.
  while (i > 0 && !at(--i)) {
  }
  return at(i) ? i : 0;
}

SlvID* FileObjs::GetID(ULONG i) const {
  FOBList* node = at(i);
  return node ? &node->id : nullptr;
}

MvName* FileObjs::GetName(ULONG i) const {
  FOBList* node = at(i);
  return node ? node->name : nullptr;
}

const char* FileObjs::GetNameText(ULONG i) const {
  MvName* name = GetName(i);
  const char* text = name ? name->Text() : nullptr;
  return text ? text : "";
}

LONG FileObjs::GetPage(ULONG i) const {
  FOBList* node = at(i);
  return node ? node->page : -1;
}

void FileObjs::SetPage(ULONG i, LONG page) {
  if (FOBList* node = at(i)) node->page = page;
}

ULONG FileObjs::Count() const {
  ULONG n = 0;
  for (FOBList* node : index_) n += node ? 1 : 0;
  return n;
}

unsigned char* FileObjs::Archive(ULONG& size) const {
  size = 0;
  ULONG count = 0;
  for (FOBList* n = head_; n; n = n->next) ++count;
  auto* names = new MvNames(count, 1);
  if (NoMemoryFor(names, "FileObjs::Archive")) return nullptr;
  names->AddRef();
  ULONG k = 1;
  bool ok = names->Size() == count;
  for (FOBList* n = head_; ok && n; n = n->next, ++k) {
    const char* text = n->name ? n->name->Text() : nullptr;
    ok = names->Set(k, text ? text : "");
  }
  ULONG namesSize = 0;
  unsigned char* namesBlock = ok ? names->Archive(namesSize) : nullptr;
  // Three entries take 4 + 3 * 8 = 28 bytes before the names; the 64-bit sum lets a total too
  // large for a ULONG be caught instead of wrapping.
  uint64_t total = 4 + uint64_t(count) * kEntryBytes + namesSize;
  auto* block = namesBlock && total <= 0xFFFFFFFFull ? static_cast<unsigned char*>(i_malloc(ULONG(total), 0)) : nullptr;
  if (block) {
    unsigned char* at = block;
    putWord(at, count);
    for (FOBList* n = head_; n; n = n->next) {
      putWord(at, n->id.GetWholeID());
      putWord(at, ULONG(n->page));
    }
    std::memcpy(at, namesBlock, namesSize);
    size = ULONG(total);
  }
  if (namesBlock) names->FreeArchive(namesBlock);
  names->Release();
  return block;
}

bool FileObjs::Restore(const unsigned char* block, ULONG size) {
  BoundedReader in(block, size);
  ULONG count = 0;
  // Dividing the bytes left keeps a huge count from overflowing a product: with 24 bytes left, at
  // most 3 entries pass.
  if (!in.ReadU32(count) || count > in.Left() / kEntryBytes) return refuse();
  const uint8_t* entries = in.pos;
  in.pos += size_t(count) * kEntryBytes;
  auto* names = new MvNames(0, 1);
  if (NoMemoryFor(names, kRestoreSource)) return false;
  names->AddRef();
  // The names must match the count and end exactly where the block ends.
  bool ok = names->Restore(in) && names->Size() == count && in.Left() == 0;
  if (!ok) {
    names->Release();
    return refuse();
  }
  FileObjs built;
  BoundedReader list(entries, size_t(count) * kEntryBytes);
  for (ULONG k = 0; ok && k < count; ++k) {
    ULONG id = 0, page = 0;
    list.ReadU32(id);
    list.ReadU32(page);
    ok = built.Add(SlvID(id), names->Ref(k + 1), LONG(page), 0) != kFileObjsNone;
  }
  names->Release();
  if (!ok) return false;
  clear();
  head_ = built.head_;
  tail_ = built.tail_;
  index_.swap(built.index_);
  // The nodes now belong to this table; without this, the destructor of built would delete them.
  built.head_ = built.tail_ = nullptr;
  return true;
}
