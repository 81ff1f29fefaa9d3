#include "ondrel/datatypes/data_type_extras.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "velmar/containers/list.h"
#include "velmar/data/data_type.h"

namespace ondrel {
namespace {

DataType* nodeOf(ListNode* n) { return static_cast<DataType*>(n->Content()); }

void releaseNode(void* node) { static_cast<DataType*>(node)->Release(); }

// Depth-first, recording every node; false at the first one met twice.
bool isOK(DataType* node, std::unordered_set<const DataType*>& seen) {
  if (!seen.insert(node).second) return false;
  List* children = node->GetDataTypeChildren();
  for (ListNode* n = children ? children->FirstListNode() : nullptr; n; n = n->NxtNode())
    if (!isOK(nodeOf(n), seen)) return false;
  return true;
}

ULONG word(const unsigned char* p) {
  uint32_t w = 0;
  std::memcpy(&w, p, 4);
  return w;
}

}  // namespace

bool IsDataTypeOK(DataType& root) {
  std::unordered_set<const DataType*> seen;
  return isOK(&root, seen);
}

bool IsInList(DataType& root, DataType* node) {
  List* children = root.GetDataTypeChildren();
  for (ListNode* n = children ? children->FirstListNode() : nullptr; n; n = n->NxtNode())
    if (nodeOf(n) == node || IsInList(*nodeOf(n), node)) return true;
  return false;
}

bool InsertDataType(DataType& root, DataType* existing, DataType* node) {
  List* children = root.GetDataTypeChildren();
  if (!children || !existing || !node) return false;
  for (void* item = children->First(); item; item = children->Next()) {
    if (item == existing) {
      node->AddRef();
      children->Insert(node, releaseNode);
      return true;
    }
    // Each child's own subtree before the next child; its walk moves only its own list.
    if (InsertDataType(*static_cast<DataType*>(item), existing, node)) return true;
  }
  return false;
}

bool SwapChildren(DataType& root, ULONG a, ULONG b) {
  List* children = root.GetDataTypeChildren();
  const ULONG count = children ? children->GetNodeCount() : 0;
  if (a < 1 || b < 1 || a > count || b > count) return false;
  if (a == b) return true;
  // Rebuilt in the swapped order, so the list's own head and tail follow.
  std::vector<ListNode*> order;
  for (ListNode* n = children->FirstListNode(); n; n = n->NxtNode()) order.push_back(n);
  std::swap(order[a - 1], order[b - 1]);
  for (ListNode* n : order) children->RemoveNode(n);
  for (ListNode* n : order) children->AppendNode(n);
  return true;
}

void SwapNodes(ListNode* first, ListNode* second) {
  if (!first || !second || first == second) return;
  if (second == first->NxtNode()) {
    second->UnLink();
    first->LinkBefore(second);
  } else if (first == second->NxtNode()) {
    first->UnLink();
    second->LinkBefore(first);
  } else {
    ListNode* before = first->PrvNode();
    ListNode* after = first->NxtNode();
    first->UnLink();
    second->LinkBefore(first);
    second->UnLink();
    if (after)
      after->LinkBefore(second);
    else if (before)
      before->LinkAfter(second);
  }
}

void* Find(List& list, ULONG n) {
  if (n > list.GetNodeCount() || list.GetNodeCount() == 0) return nullptr;
  void* item = list.First();
  for (ULONG i = 2; i <= n; ++i) item = list.Next();
  return item;
}

bool IsListOK(List& list) {
  std::unordered_set<const ListNode*> seen;
  for (ListNode* n = list.FirstListNode(); n; n = n->NxtNode())
    if (!seen.insert(n).second) return false;
  return true;
}

ULONG GetZipTOCSize(const unsigned char* packed) {
  if (!packed) return 0;
  ULONG at = 0;
  for (ULONG size = word(packed); size > 0; size = word(packed + at)) at += size;
  return at + kTOCEndMarkerBytes;
}

ULONG GetZipSize(const unsigned char* packed) { return packed ? word(packed + GetZipTOCSize(packed)) : 0; }

ULONG GetZipVersion(const unsigned char* packed) { return packed ? word(packed + GetZipTOCSize(packed) + 4) : 0; }

}  // namespace ondrel
