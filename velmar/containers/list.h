#pragma once
// A doubly linked list of untyped items, each kept with the function that destroys it, with a
// current position for walking and an optional comparison that places new items in order.
#include <unordered_set>

#include "platform/kernel/types.h"
#include "velmar/memory/mv_object.h"
#include "velmar/data/ref_class.h"
#include "velmar/velmar_api.h"

// The comparator's answer.
enum RELATION : int {
  RELATION_BEFORE = 0,  // a sorts before b
  RELATION_EQUAL = 1,
  RELATION_AFTER = 2,
};

class List;
typedef void (*ListItemDestructor)(void* item);
typedef RELATION (*ListComparator)(void* a, void* b);

class VELMAR_API ListNode : public MvObject {
 public:
  ListNode(void* content, ListItemDestructor destructor, List* owner);
  ~ListNode();

  void LinkBefore(ListNode* node);
  void LinkAfter(ListNode* node);
  // Joins the neighbours to each other; no list is told.
  void UnLink();

  void* Content() const { return content_; }
  List* Owner() const { return owner_; }
  void OwnerSet(List* owner) { owner_ = owner; }
  ListNode* PrvNode() const { return previous_; }
  ListNode* NxtNode() const { return next_; }
  ListNode* FirstNode();
  ListNode* LastNode();

 private:
  List* owner_;
  ListNode* next_;
  ListNode* previous_;
  void* content_;
  ListItemDestructor destructor_;
};

// Takes the node out of its owner's list without destroying it.
VELMAR_API void RemoveFromItsList(ListNode* node);

class VELMAR_API List : public RefClass {
 public:
  List();
  ~List() override;

  // Items already in the list keep their places.
  void SetComparator(ListComparator comparator) { comparator_ = comparator; }

  // A missing destructor breaks the list's ownership of its items: a critical stop, then the
  // process ends with a failure status.
  ListNode* Add(void* item, ListItemDestructor destructor);
  ListNode* Insert(void* item, ListItemDestructor destructor);

  void AddNode(ListNode* node);
  void AppendNode(ListNode* node);
  void InsertNode(ListNode* node);
  ListNode* RemoveNode(ListNode* node);
  void DeleteNode(ListNode* node);

  ListNode* NodeAt(ULONG i) const;
  ULONG GetNodeCount() const { return count_; }
  // Head and tail without moving the current position.
  ListNode* FirstListNode() const { return first_; }
  ListNode* LastListNode() const { return last_; }
  void Clear();
  void MoveToEnd(ULONG i);
  void Remove();
  void Remove(ULONG i);

  void* First();
  void* Last();
  void* Next();
  void* Prev();
  void* Current() const { return current_ ? current_->Content() : nullptr; }

  // The later revision's members (VELMAR_LATER_API).
  // The item of the n-th node (0 and 1 both the first), which becomes the current node; null
  // when n passes the last node.
  VELMAR_LATER_API void* Find(ULONG n);
  // True when the walk from the head never meets a node twice. The argument is not used.
  VELMAR_LATER_API bool IsListOK(ULONG unused = 0);
  // The walk itself, recording every node in seen; false at the first one seen before.
  VELMAR_LATER_API bool CheckOK(std::unordered_set<const void*>& seen);

 private:
  void* contentAt(ListNode* node) { return (current_ = node) ? node->Content() : nullptr; }
  void linkBefore(ListNode* at, ListNode* node);

  ListNode* first_;
  ListNode* last_;
  ListNode* current_;
  ULONG count_;
  ListComparator comparator_;
};
