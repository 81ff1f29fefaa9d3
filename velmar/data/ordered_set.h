#pragma once
// A set of counted objects kept in the order they were added, found by identity and by name
// through two hash tables that grow and shrink with the set; optionally it counts how often each
// member was added. The set holds one reference on each member and on each member's name.
#include "platform/kernel/types.h"
#include "velmar/data/ref_class.h"
#include "velmar/velmar_api.h"

class MvName;

class VELMAR_API OrderedSet : public RefClass {
 public:
  static constexpr ULONG kMinTable = 100;
  static constexpr ULONG kMaxTable = 0x0FFFFFFF;

  explicit OrderedSet(bool counted = false);
  ~OrderedSet() override;
  OrderedSet(const OrderedSet&) = delete;
  OrderedSet& operator=(const OrderedSet&) = delete;

  // Destroys every node and starts afresh.
  virtual void Reset();

  // True when added, or counted once more in a counted set.
  bool Add(RefClass* member, const char* name = nullptr);
  // The member when it is still alive afterwards (or still a member), else null.
  RefClass* Remove(RefClass* member);
  RefClass* RemoveCurrent() { return Remove(Current()); }
  // Null asks about the current member.
  ULONG MembershipCount(RefClass* member = nullptr) const;

  RefClass* Get(RefClass* member) const;
  RefClass* Set(RefClass* member);
  RefClass* Current() const;
  RefClass* Seek(const char* name) const;
  const char* GetName(RefClass* member) const;
  ULONG GetCount() const { return members_; }
  bool IsCounted() const { return counted_; }

  RefClass* Begin(bool push = false);
  RefClass* Next();
  // Restores the node the matching Begin(true) saved; clears the current node when none was.
  void End();

  bool Rename(const char* oldName, const char* newName);
  bool Rename(RefClass* member, const char* name);
  bool UnName(RefClass* member);
  // A new name (count 0) that no member has: base, else base-2, base-3 ...
  MvName* GenUniqueName(const char* base) const;
  // Refused for a counted source.
  bool Copy(OrderedSet* src);

 private:
  struct Node;
  struct Saved;

  void Init();
  void DestroyAll();
  Node* Find(RefClass* member) const;
  Node* FindName(const char* name) const;
  Node** KeyBucket(RefClass* member) const;
  Node** NameBucket(const char* name) const;
  // Grow or shrink a table to fit its count before it is hashed into; true when rebuilt from the
  // order list.
  bool FitKeys() const;
  bool FitNames() const;
  void HashName(Node* node);
  void UnhashName(Node* node);
  void DropName(Node* node);

  ULONG members_;
  mutable ULONG keySize_;
  mutable Node** keys_;
  ULONG named_;
  mutable ULONG nameSize_;
  mutable Node** names_;
  Node* first_;
  Node* last_;
  Node* current_;
  Saved* saved_;
  const bool counted_;
};
