#pragma once
// Integrity and editing operations on a data-model tree and on its child lists, and readers of
// a packed tree's table of contents.
#include "ondrel/ondrel_api.h"
#include "platform/kernel/types.h"

class DataType;
class List;
class ListNode;

namespace ondrel {

// True when no node below root (root included) is reached twice: no node under two parents,
// none twice under one, no cycle.
ONDREL_API bool IsDataTypeOK(DataType& root);
// True when node is a descendant of root, depth-first in child order.
ONDREL_API bool IsInList(DataType& root, DataType* node);
// Inserts node just before existing under existing's parent, searching root's descendants
// depth-first; the tree takes a reference on node, as adding a child does. False when existing
// is not below root.
ONDREL_API bool InsertDataType(DataType& root, DataType* existing, DataType* node);
// Swaps the a-th and b-th children (1-based); false for a position outside the children.
ONDREL_API bool SwapChildren(DataType& root, ULONG a, ULONG b);

// Exchanges the places of two nodes of a chain, adjacent or not; the owning list's head and
// tail are not touched.
ONDREL_API void SwapNodes(ListNode* first, ListNode* second);
// The item of the n-th node (0 and 1 both the first), which becomes the current one; null past
// the end.
ONDREL_API void* Find(List& list, ULONG n);
// True when the walk from the head never meets a node twice.
ONDREL_API bool IsListOK(List& list);

// The table of contents of a packed tree with its end marker: the entries' sizes while above 0,
// plus 26.
ONDREL_API ULONG GetZipTOCSize(const unsigned char* packed);
// The two words after the table of contents.
ONDREL_API ULONG GetZipSize(const unsigned char* packed);
ONDREL_API ULONG GetZipVersion(const unsigned char* packed);

}  // namespace ondrel
