/*
 * Keeps a chain of nodes in step with a head, a tail, a count and a current position. Add and
 * Insert wrap an item in a new node and hand it to AddNode or InsertNode, which end in linkBefore
 * or AppendNode, where the count goes up. RemoveNode reverses this, and deleting a node runs its
 * item's destructor. ListNode's own link methods touch only neighbours, so changes must go through
 * List or its head, tail and count fall out of step.
 */
#include "velmar/containers/list.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel/process.h"
#include "velmar/errors/error_manager.h"

ListNode::ListNode(void* content, ListItemDestructor destructor, List* owner)
    : owner_(owner), next_(nullptr), previous_(nullptr), content_(content), destructor_(destructor) {}

ListNode::~ListNode() {
  // The links are not touched here, so a node must be unlinked before it is deleted, or its
  // neighbours keep pointing at it.
  if (content_ && destructor_) destructor_(content_);
  content_ = nullptr;
  destructor_ = nullptr;
}

void ListNode::LinkBefore(ListNode* node) {
  node->previous_ = previous_;
  node->next_ = this;
  if (previous_) previous_->next_ = node;
  previous_ = node;
}

void ListNode::LinkAfter(ListNode* node) {
  node->next_ = next_;
  node->previous_ = this;
  if (next_) next_->previous_ = node;
  next_ = node;
}

void ListNode::UnLink() {
  if (previous_) previous_->next_ = next_;
  if (next_) next_->previous_ = previous_;
  next_ = previous_ = nullptr;
}

ListNode* ListNode::FirstNode() {
  ListNode* node = this;
  while (node->previous_) node = node->previous_;
  return node;
}

ListNode* ListNode::LastNode() {
  ListNode* node = this;
  while (node->next_) node = node->next_;
  return node;
}

void RemoveFromItsList(ListNode* node) {
  if (node && node->Owner()) node->Owner()->RemoveNode(node);
}

namespace {

// Ending with status 0 here would report a broken program as a success.
[[noreturn]] void contractViolation(const char* source, const char* text) {
  err_Declare(source, ERR_CRITICAL, 0, 1, ERR_PARAM_STRING, text);
  std::fprintf(stderr, "%s\n", text);
  ExitProcess(3);
  std::abort();  // a test's exit hook returned: still never carry on with a broken list
}

}  // namespace

List::List() : first_(nullptr), last_(nullptr), current_(nullptr), count_(0), comparator_(nullptr) {}

List::~List() { Clear(); }

ListNode* List::Add(void* item, ListItemDestructor destructor) {
  if (!destructor)
    contractViolation("List::Add", "List::Add violation.  Must include a destructor function.");
  ListNode* node = new ListNode(item, destructor, this);
  if (!node) return nullptr;
  AddNode(node);
  current_ = node;
  return node;
}

ListNode* List::Insert(void* item, ListItemDestructor destructor) {
  if (!destructor)
    contractViolation("List::Insert", "List::Insert violation.  Must include a destructor function.");
  ListNode* node = new ListNode(item, destructor, this);
  if (!node) return nullptr;
  InsertNode(node);
  current_ = node;
  return node;
}

void List::linkBefore(ListNode* at, ListNode* node) {
  at->LinkBefore(node);
  // The tail needs no check, since a node placed before another can never be last.
  if (at == first_) first_ = node;
  ++count_;
}

// Equal items keep the order they were added in: a new item goes before the first it sorts before.
void List::AddNode(ListNode* node) {
  if (comparator_)
    for (ListNode* n = first_; n; n = n->NxtNode())
      if (comparator_(node->Content(), n->Content()) == RELATION_BEFORE) return linkBefore(n, node);
  AppendNode(node);
}

void List::AppendNode(ListNode* node) {
  if (last_)
    last_->LinkAfter(node);
  else
    first_ = node;
  last_ = node;
  // The first node of an empty list becomes current; later appends leave the position alone.
  if (++count_ == 1) current_ = node;
}

void List::InsertNode(ListNode* node) {
  // A comparator overrides the position. Without one the node goes before the current node, or to
  // the end when there is no current node.
  if (comparator_) return AddNode(node);
  if (current_) return linkBefore(current_, node);
  AppendNode(node);
}

ListNode* List::RemoveNode(ListNode* node) {
  // These three updates read the node's neighbours, so they must come before UnLink clears them.
  // Removing C from A, B, C while C is current makes B both current and tail.
  if (node == current_) current_ = node->NxtNode() ? node->NxtNode() : node->PrvNode();
  if (node == first_) first_ = node->NxtNode();
  if (node == last_) last_ = node->PrvNode();
  node->UnLink();
  --count_;
  return node;
}

void List::DeleteNode(ListNode* node) { delete RemoveNode(node); }

ListNode* List::NodeAt(ULONG i) const {
  ListNode* node = first_;
  for (; node && i > 0; --i) node = node->NxtNode();
  return node;
}

void List::Clear() {
  while (last_) {
    ListNode* node = last_;
    last_ = node->PrvNode();
    node->UnLink();
    delete node;
  }
  first_ = current_ = nullptr;
  count_ = 0;
}

void List::MoveToEnd(ULONG i) {
  ListNode* node = NodeAt(i);
  // The comparator is not consulted, so this can break a sorted order. A lone node becomes current
  // again through AppendNode.
  if (node) AppendNode(RemoveNode(node));
}

void List::Remove() {
  if (!current_) return;
  ListNode* next = nullptr;
  if (count_ >= 2) next = current_ == last_ ? current_->PrvNode() : current_->NxtNode();
  DeleteNode(current_);
  current_ = next;
}

void List::Remove(ULONG i) {
  ListNode* node = NodeAt(i);
  if (node) DeleteNode(node);
}

void* List::First() { return contentAt(first_); }

void* List::Last() { return contentAt(last_); }

// Stepping off the end clears the position, so further calls give null until something such as
// First or Add sets it again.
void* List::Next() { return contentAt(current_ ? current_->NxtNode() : nullptr); }

void* List::Prev() { return contentAt(current_ ? current_->PrvNode() : nullptr); }
