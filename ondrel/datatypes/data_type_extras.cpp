// The later revision's integrity and editing operations on the data-model tree, and the readers
// of a packed tree's table of contents.
#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>

#include "velmar/containers/list.h"
#include "velmar/data/data_type.h"

namespace {

DataType* nodeOf(ListNode* n) { return static_cast<DataType*>(n->Content()); }

void releaseNode(void* node) { static_cast<DataType*>(node)->Release(); }

ULONG word(const unsigned char* p) {
  uint32_t w = 0;
  std::memcpy(&w, p, 4);
  return w;
}

}  // namespace

bool DataType::IsDataTypeOK() {
  // A set rather than a table of fixed size, so any number of nodes can be checked.
  std::unordered_set<const void*> seen;
  return IsOK(seen);
}

bool DataType::IsOK(std::unordered_set<const void*>& seen) {
  if (!seen.insert(this).second) return false;
  for (ListNode* n = children_ ? children_->FirstListNode() : nullptr; n; n = n->NxtNode())
    if (!nodeOf(n)->IsOK(seen)) return false;
  return true;
}

bool DataType::IsInList(DataType* node) {
  for (ListNode* n = children_ ? children_->FirstListNode() : nullptr; n; n = n->NxtNode())
    if (nodeOf(n) == node || nodeOf(n)->IsInList(node)) return true;
  return false;
}

bool DataType::InsertDataType(DataType* existing, DataType* node) {
  if (!children_ || !existing || !node) return false;
  for (void* item = children_->First(); item; item = children_->Next()) {
    if (item == existing) {
      // The list's insertion at its current position, which the walk left on existing.
      node->AddRef();
      children_->Insert(node, releaseNode);
      return true;
    }
    // Each child's own subtree before the next child; its walk moves only its own list.
    if (static_cast<DataType*>(item)->InsertDataType(existing, node)) return true;
  }
  return false;
}

bool DataType::SwapChildren(ULONG a, ULONG b) {
  const ULONG count = children_ ? children_->GetNodeCount() : 0;
  if (a < 1 || b < 1 || a > count || b > count) return false;
  if (a == b) return true;
  // Rebuilt in the swapped order, so the list's own head and tail follow.
  std::vector<ListNode*> order;
  for (ListNode* n = children_->FirstListNode(); n; n = n->NxtNode()) order.push_back(n);
  std::swap(order[a - 1], order[b - 1]);
  for (ListNode* n : order) children_->RemoveNode(n);
  for (ListNode* n : order) children_->AppendNode(n);
  return true;
}

ULONG DataType::GetZipTOCSize(const unsigned char* packed) {
  if (!packed) return 0;
  ULONG at = 0;
  for (ULONG size = word(packed); size > 0; size = word(packed + at)) at += size;
  return at + kTOCEndMarkerBytes;
}

ULONG DataType::GetZipSize(const unsigned char* packed) {
  return packed ? word(packed + GetZipTOCSize(packed)) : 0;
}

ULONG DataType::GetZipVersion(const unsigned char* packed) {
  return packed ? word(packed + GetZipTOCSize(packed) + 4) : 0;
}
