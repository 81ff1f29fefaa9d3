// Run inputs in the data store: the table's blocks as records under a data-set node, and the
// subset record naming a block with its marks of left-out rows and columns.
#include <cstring>

#include "qem/library/library_functions.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/driver_block_functions.h"
#include "shared/n_mark.h"
#include "shared/n_vector_float.h"
#include "shared/subset_tr.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/no_memory.h"

namespace {

// Any kind other than X or class comes out as Y, so both public callers refuse kinds above BLOCK_Y
// first.
ULONG blockNodeType(ULONG kind) {
  return kind == BLOCK_X ? kSvNodeXBlock : kind == BLOCK_CLASS ? kSvNodeClassBlock : kSvNodeYBlock;
}

// Node 0 answers false without asking the store.
bool hasType(IShareData* store, STOR_VANE_ID node, ULONG type) {
  ULONG found = 0;
  return node && SUCCEEDED(store->GetNodeType(node, &found)) && found == type;
}

// A new node under parent (0: a root) of that type; 0 on failure, nothing left behind.
STOR_VANE_ID newNode(IShareData* store, STOR_VANE_ID parent, ULONG nodeId, ULONG type) {
  STOR_VANE_ID node = 0;
  if (FAILED(store->CreateNode(parent, nodeId, &node)) || !node) return 0;
  if (FAILED(store->SetNodeType(node, type))) {
    store->DeleteNode(node);
    return 0;
  }
  return node;
}

// The two-dimensional block record of the kind's node under parent, or null.
NVectorFloat* blockUnder(IShareData* store, STOR_VANE_ID parent, ULONG kind) {
  STOR_VANE_ID node = 0;
  TagRef* record = nullptr;
  if (FAILED(store->FindChildByType(blockNodeType(kind), parent, &node)) || !node) return nullptr;
  // The type id is compared before the cast, because the store hands out records of any kind as
  // TagRef.
  if (FAILED(store->GetRecord(node, &record)) || !record || record->GetType() != NVectorFloat::kTypeId) return nullptr;
  NVectorFloat* block = static_cast<NVectorFloat*>(record);
  return block->m_uNumDims == 2 ? block : nullptr;
}

// The subset record of an existing node of type 7, or null.
SubsetTR* subsetOf(IShareData* store, STOR_VANE_ID node) {
  TagRef* record = nullptr;
  if (!hasType(store, node, kSvNodeSubset) || FAILED(store->GetRecord(node, &record)) || !record ||
      record->GetType() != MVXTR_TYPE_DATASUBSET)
    return nullptr;
  return static_cast<SubsetTR*>(record);
}

// Slot 0 holds the row marks and a block of kind k uses slot k + 1 for its data and its column
// marks. Blocks added to one subset thus share the rows, and each call sets those again.
bool fill(SubsetTR* subset, ULONG kind, NVectorFloat* block, NMark* rows, NMark* cols) {
  return subset->SetDataRef(kind + 1, block) && subset->SetDimRef(kind + 1, cols) && subset->SetDimRef(0, rows);
}

}  // namespace

// Returns the data-set node, not the new block's node. A root of 0 makes a new data set; any other
// root must already be one.
STOR_VANE_ID qemSvAddDataBlock(STOR_VANE_ID root, ULONG nodeId, ULONG kind) {
  if (kind > BLOCK_Y) return 0;
  IShareData* store = qemSvInterface();
  if (!store || (root && !hasType(store, root, kSvNodeDataSet))) return 0;
  NVectorFloat* record = qemGenBlockTR(static_cast<BlockKind>(kind));
  if (!record) return 0;
  // Nonzero just when this call made the root, so the clean-up below cannot delete a data set the
  // caller passed in.
  STOR_VANE_ID made = root ? 0 : newNode(store, 0, nodeId, kSvNodeDataSet);
  STOR_VANE_ID parent = root ? root : made;
  STOR_VANE_ID child = parent ? newNode(store, parent, nodeId, blockNodeType(kind)) : 0;
  // Once PutRecord succeeds the record is left to the store; on every later path it is still ours
  // to delete.
  if (child && SUCCEEDED(store->PutRecord(child, record))) return parent;
  delete record;
  if (child) store->DeleteNode(child);
  if (made) store->DeleteNode(made);
  return 0;
}

// With a subset node given, its record gains the block and that node is returned; with 0, a new
// subset node is made under parent. A failure returns 0 and leaves a given subset node in place.
STOR_VANE_ID qemSvAddSubsetBlock(STOR_VANE_ID parent, STOR_VANE_ID subset, ULONG nodeId, ULONG kind, NMark* rows,
                                 NMark* cols) {
  IShareData* store = kind <= BLOCK_Y ? qemSvInterface() : nullptr;
  NVectorFloat* block = store ? blockUnder(store, parent, kind) : nullptr;
  if (!block) return 0;
  if (subset) {
    SubsetTR* record = subsetOf(store, subset);
    // This record already sits in the store and is filled in place, so no PutRecord follows.
    return record && fill(record, kind, block, rows, cols) ? subset : 0;
  }
  SubsetTR* record = new SubsetTR;
  if (NoMemoryFor(record, "qemSvAddSubsetBlock")) return 0;
  // The record is filled before the node is created, so a refused reference leaves no empty node
  // in the store.
  STOR_VANE_ID node = fill(record, kind, block, rows, cols) ? newNode(store, parent, nodeId, kSvNodeSubset) : 0;
  if (node && SUCCEEDED(store->PutRecord(node, record))) return node;
  delete record;
  if (node) store->DeleteNode(node);
  return 0;
}

// A null name skips its level: without parentName the search starts at datum itself, without
// childName the parent is the answer. A missing child is reported by name, a missing parent is
// not. Data that is absent or not valid gives kNoHandle.
ULONG qemGetDescendantHandle(Datum* datum, const char* parentName, const char* childName) {
  Datum* parent = datum && parentName ? datum->GetDatum(parentName) : datum;
  Datum* child = parent && childName ? parent->GetDatum(childName) : parent;
  if (parent && childName && !child) err_PostMessage(childName);
  DataType* data = child ? child->Get() : nullptr;
  return data && data->isValid() ? child->GetHandle() : kNoHandle;
}
