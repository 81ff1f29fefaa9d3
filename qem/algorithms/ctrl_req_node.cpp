/*
 * Wraps a single requirement node in a counted list that deletes the node itself, and reads the
 * first node back.
 */
#include "qem/algorithms/ctrl_req_node.h"


#include "velmar/containers/list.h"
#include "velmar/errors/no_memory.h"

namespace {

// The cast matters: deleting through void would skip the destructor of ids.
void deleteNode(void* item) { delete static_cast<CtrlReqNode*>(item); }

}  // namespace

List* NewCtrlReqList(CtrlReqNode* node) {
  List* list = new List;
  if (NoMemoryFor(list, "NewCtrlReqList")) {
    delete node;
    return nullptr;
  }
  list->AddRef();
  if (node) list->Add(node, deleteNode);
  return list;
}

CtrlReqNode* FirstCtrlReq(List* list) {
  ListNode* first = list ? list->FirstListNode() : nullptr;
  return first ? static_cast<CtrlReqNode*>(first->Content()) : nullptr;
}
