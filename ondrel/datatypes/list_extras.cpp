/*
 * Walks and relinks the nodes of a list. Find moves the list's current node, the integrity check
 * follows the next links without touching it, and SwapNodes changes links alone, so its caller
 * must set head and tail right afterwards.
 */
#include "ondrel/datatypes/list_extras.h"

#include <unordered_set>

#include "velmar/containers/list.h"

void* List::Find(ULONG n) {
  // Tested before First(), so a failed search leaves the current node where it was.
  if (n > count_ || count_ == 0) return nullptr;
  void* item = First();
  for (ULONG i = 2; i <= n; ++i) item = Next();
  return item;
}

bool List::IsListOK(ULONG) {
  // A set rather than a table of fixed size, so a list of any length can be checked.
  std::unordered_set<const void*> seen;
  return CheckOK(seen);
}

bool List::CheckOK(std::unordered_set<const void*>& seen) {
  for (ListNode* n = first_; n; n = n->NxtNode())
    if (!seen.insert(n).second) return false;
  return true;
}

namespace ondrel {

void SwapNodes(ListNode* first, ListNode* second) {
  if (!first || !second || first == second) return;
  if (second == first->NxtNode()) {
    second->UnLink();
    first->LinkBefore(second);
  } else if (first == second->NxtNode()) {
    first->UnLink();
    second->LinkBefore(first);
  } else {
    // Swapping 2 and 4 in 1 2 3 4 goes 1 3 4, 1 3 2 4, 1 3 2, 1 4 3 2. The neighbours are noted
    // first because unlinking loses the place.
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

}  // namespace ondrel
