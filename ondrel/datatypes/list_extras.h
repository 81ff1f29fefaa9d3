#pragma once
// Exchanging two nodes of a chain. List's own later members (Find, IsListOK, CheckOK) are
// declared on the class and defined beside this.
#include "ondrel/ondrel_api.h"

class ListNode;

namespace ondrel {

// Exchanges the places of two nodes of a chain, adjacent or not; the owning list's head and
// tail are not touched.
ONDREL_API void SwapNodes(ListNode* first, ListNode* second);

}  // namespace ondrel
