// Child lists, enumeration and the packed tree: a table of contents with one entry per node in
// depth-first pre-order, a 26-byte zero end marker, then the nodes' archive blocks in table order.
#include <cstring>
#include <vector>

#include "velmar/data/data_type.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

void releaseNode(void* node) { static_cast<DataType*>(node)->Release(); }

// Blocks the instantiators refused on this thread, so Unzip sees a refusal among its own entries.
thread_local ULONG refusedBlocks = 0;

DataType* nodeOf(ListNode* n) { return static_cast<DataType*>(n->Content()); }

const TOC* entryAt(const unsigned char* packed, ULONG at) {
  return reinterpret_cast<const TOC*>(packed + at);
}

bool refuse(const char* why) {
  err_Declare("DataType::Unzip", ERR_ERROR, kDataTypeErrPacked, 1, ERR_PARAM_STRING, why);
  return false;
}

// Every entry must lie whole in the block with its name terminated inside it, the end marker must
// follow, and every data offset must point past the table into the block.
bool checkTOC(const unsigned char* packed, ULONG size, ULONG& tocEnd) {
  ULONG at = 0;
  for (;;) {
    uint32_t entrySize;
    BoundedReader in(packed + at, size - at);
    if (!in.ReadU32(entrySize)) return refuse("Packed tree: table of contents runs past the block");
    if (entrySize == 0) break;
    if (entrySize < kTOCEntryFixedBytes) return refuse("Packed tree: entry size below 27");
    if (entrySize > size - at) return refuse("Packed tree: entry runs past the block");
    if (!std::memchr(packed + at + kTOCNameOffset, 0, entrySize - kTOCNameOffset - 1))
      return refuse("Packed tree: entry name not terminated");
    at += entrySize;
  }
  if (at == 0) return refuse("Packed tree: no root entry");
  if (size - at < kTOCEndMarkerBytes) return refuse("Packed tree: end marker runs past the block");
  tocEnd = at + kTOCEndMarkerBytes;
  for (at = 0; entryAt(packed, at)->size; at += entryAt(packed, at)->size) {
    ULONG offset = entryAt(packed, at)->dataOffset;
    if (offset && (offset < tocEnd || offset >= size))
      return refuse("Packed tree: data offset outside the block");
  }
  return true;
}

struct OpenNode {
  DataType* node;  // null while the entries of a skipped sub-tree are passed over
  ULONG number;
};

// Walks the entries after the root's in nesting order: an entry belongs to the innermost open node
// whose number is its parent, and a node flagged with children stays open for the entries that
// follow. The walk ends at the end marker or at an entry that belongs to no open node. make
// (entry, parent) answers the new node or null. False when the nesting goes too deep.
template <class Make>
bool walkEntries(const unsigned char* packed, DataType* root, Make make, ULONG& read) {
  const TOC* rootEntry = entryAt(packed, 0);
  std::vector<OpenNode> open{{root, rootEntry->node}};
  read = 0;
  for (ULONG at = rootEntry->size; entryAt(packed, at)->size; at += entryAt(packed, at)->size) {
    const TOC* entry = entryAt(packed, at);
    while (!open.empty() && open.back().number != entry->parent) open.pop_back();
    if (open.empty()) break;
    if (open.size() >= kUnzipMaxDepth) return false;
    DataType* child = make(entry, open.back().node);
    ++read;
    if (entry->hasChildren) open.push_back({child, entry->node});
  }
  return true;
}

BoundedReader blockOf(const unsigned char* packed, ULONG size, const TOC* entry) {
  ULONG offset = entry->dataOffset;
  return offset ? BoundedReader(packed + offset, size - offset) : BoundedReader(nullptr, 0);
}

template <class Visit>
void forEachNode(List* list, Visit visit) {
  for (ListNode* n = list ? list->FirstListNode() : nullptr; n; n = n->NxtNode()) visit(nodeOf(n));
}

}  // namespace

void DataType::AddDataType(DataType* child) {
  if (!child) return;
  if (!children_) children_ = new List;
  if (NoMemoryFor(children_, "DataType::AddDataType")) return;
  child->AddRef();
  children_->Add(child, releaseNode);
}

bool DataType::RemoveDataType(DataType* node) {
  if (!children_) return false;
  for (ListNode* n = children_->FirstListNode(); n; n = n->NxtNode())
    if (nodeOf(n) == node) {
      children_->DeleteNode(n);
      return true;
    }
  for (ListNode* n = children_->FirstListNode(); n; n = n->NxtNode())
    if (nodeOf(n)->RemoveDataType(node)) return true;
  return false;
}

void DataType::ReleaseDataTypeChildren() {
  while (children_ && children_->LastListNode()) {
    ListNode* last = children_->LastListNode();
    nodeOf(last)->ReleaseDataTypeChildren();
    children_->DeleteNode(last);
  }
}

DataType* DataType::FindDataType(const char* name) {
  if (!name || !children_) return nullptr;
  for (ListNode* n = children_->FirstListNode(); n; n = n->NxtNode()) {
    DataType* child = nodeOf(n);
    if (child->name_ && std::strcmp(child->name_, name) == 0) return child;
    if (DataType* found = child->FindDataType(name)) return found;
  }
  return nullptr;
}

ULONG DataType::GetNumDataTypeChildren() const { return children_ ? children_->GetNodeCount() : 0; }

ULONG DataType::GetNumDataTypeOffspring() const {
  ULONG count = 0;
  forEachNode(children_, [&](DataType* child) { count += 1 + child->GetNumDataTypeOffspring(); });
  return count;
}

List* DataType::EnumerateDataTypes(List* list, VarType type, ULONG parent, ULONG& counter,
                                   ULONG mask) {
  if (!list) list = new List;
  if (NoMemoryFor(list, "DataType::EnumerateDataTypes")) return nullptr;
  enumerate(list, type, parent, counter, mask);
  return list;
}

List* DataType::EnumerateDataTypes(List* list, ULONG& counter) {
  return EnumerateDataTypes(list, DT_Any, counter, counter, 0xFFFFFFFF);
}

List* DataType::EnumerateDataTypes(List* list, VarType type) {
  ULONG counter = 1;
  return EnumerateDataTypes(list, type, 1, counter, 0xFFFFFFFF);
}

// Numbers count every node visited, collected or not, so a child's parent number is always its
// parent's place in the walk.
void DataType::enumerate(List* list, VarType type, ULONG parent, ULONG& counter, ULONG mask) {
  ULONG number = counter;
  if (type == DT_Any || (type_ == type && (enumMask_ & mask))) {
    nodeNumber_ = number;
    parentNumber_ = parent;
    AddRef();
    list->Add(this, releaseNode);
  }
  forEachNode(children_, [&](DataType* child) {
    ++counter;
    child->enumerate(list, type, number, counter, mask);
  });
}

void DataType::FreeEnumerateDataTypes(List* list) { delete list; }

ULONG DataType::GetTOCSize(List* list) {
  uint64_t size = kTOCEndMarkerBytes;
  forEachNode(list, [&](DataType* node) { size += node->GetTOCEntrySize(); });
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(size);
}

ULONG DataType::GetDataSize(List* list) {
  uint64_t size = 0;
  forEachNode(list, [&](DataType* node) { size += node->GetArchiveSize(); });
  return size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<ULONG>(size);
}

unsigned char* DataType::Zip(ULONG) {
  ULONG counter = 0;
  List* nodes = EnumerateDataTypes(nullptr, DT_Any, 0, counter, 0xFFFFFFFF);
  uint64_t tocSize = GetTOCSize(nodes);
  uint64_t total = tocSize + GetDataSize(nodes);
  unsigned char* packed = nullptr;
  if (total < 0xFFFFFFFFu) packed = static_cast<unsigned char*>(i_malloc(static_cast<ULONG>(total), 0));
  ULONG tocAt = 0;
  ULONG dataAt = static_cast<ULONG>(tocSize);
  for (ListNode* n = packed ? nodes->FirstListNode() : nullptr; n; n = n->NxtNode())
    if (!packNode(nodeOf(n), packed, tocAt, dataAt)) {
      i_free(packed);
      packed = nullptr;
      break;
    }
  if (packed) std::memset(packed + tocAt, 0, kTOCEndMarkerBytes);
  FreeEnumerateDataTypes(nodes);
  return packed;
}

// Writes the node's entry at tocAt and its archive block at dataAt, advancing both.
bool DataType::packNode(DataType* node, unsigned char* packed, ULONG& tocAt, ULONG& dataAt) {
  TOC* entry = node->GetTOCEntry();
  if (!entry) return false;
  ULONG archiveSize = node->GetArchiveSize();
  bool fits = entry->size == node->GetTOCEntrySize();
  if (fits) {
    entry->dataOffset = archiveSize > 0 ? dataAt : 0;
    std::memcpy(packed + tocAt, entry, entry->size);
    tocAt += entry->size;
  }
  node->FreeTOCEntry(entry);
  if (!fits) return false;
  if (archiveSize == 0) return true;
  unsigned char* block = node->Archive();
  if (!block) return false;
  std::memcpy(packed + dataAt, block, archiveSize);
  node->FreeArchive(block);
  dataAt += archiveSize;
  return true;
}

void DataType::FreeZip(unsigned char* packed) {
  if (packed) i_free(packed);
}

// The whole table is checked before the tree is touched, and the children are made under a
// stand-in first, so a refused block or leaf adds nothing and leaves this node as it was.
bool DataType::Unzip(const unsigned char* packed, ULONG size, DT_Instantiator instantiator) {
  ULONG tocEnd;
  if (!packed) return refuse("Packed tree: no block");
  if (!checkTOC(packed, size, tocEnd)) return false;
  ULONG read;
  auto passOver = [](const TOC*, DataType*) -> DataType* { return nullptr; };
  if (!walkEntries(packed, nullptr, passOver, read))
    return refuse("Packed tree: nested deeper than 1024 levels");
  DataType made(DT_None);
  ULONG refusedBefore = refusedBlocks;
  auto make = [&](const TOC* entry, DataType* parent) -> DataType* {
    if (!parent || !instantiator) return nullptr;
    BoundedReader block = blockOf(packed, size, entry);
    DataType* child = instantiator(reinterpret_cast<const unsigned char*>(entry) + kTOCTypeOffset, block);
    if (!child) return nullptr;
    child->SetTOCEntry(entry);
    parent->AddDataType(child);
    return child;
  };
  walkEntries(packed, &made, make, read);
  if (refusedBlocks != refusedBefore) return refuse("Packed tree: a node's archive block is refused");
  const TOC* root = entryAt(packed, 0);
  if (root->dataOffset) {
    BoundedReader block = blockOf(packed, size, root);
    if (!Restore(block)) return false;
  }
  SetTOCEntry(root);
  forEachNode(made.children_, [&](DataType* child) { AddDataType(child); });
  return read > 0;
}

void DataType::RefuseNodeBlock() { ++refusedBlocks; }
