/*
 * Keeps handles in a singly linked list whose head is the newest entry; the destructor frees
 * whatever is left.
 */
#include "qem/files/sv_stack.h"

#include <new>

SvStack::~SvStack() {
  while (top_) Pop();
}

bool SvStack::Push(STOR_VANE_ID handle) {
  // When the allocation fails, top_ is untouched and the stack stays usable.
  auto* node = new (std::nothrow) SvStackNode{handle, top_};
  if (!node) return false;
  top_ = node;
  return true;
}

STOR_VANE_ID SvStack::Pop() {
  if (!top_) return 0;
  SvStackNode* node = top_;
  STOR_VANE_ID handle = node->handle;
  top_ = node->next;
  delete node;
  return handle;
}
