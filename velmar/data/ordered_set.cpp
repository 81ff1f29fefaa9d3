/*
 * Holds reference-counted members in the order they were added, each with an optional unique name,
 * and finds them by pointer or by name. Each node sits in the order list and in the key table, and
 * also in the name table if it is named. Lookups refit the tables as they go, rebuilding them from
 * the order list. One cursor serves Begin, Next and End, and a stack of saved positions lets walks
 * nest. A counted set also records how often a member was added.
 */
#include "velmar/data/ordered_set.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "velmar/data/mv_name.h"
#include "velmar/errors/no_memory.h"

// The node owns one reference on its member and one on its name, if any. nextKey and nextName
// chain nodes within a bucket; prev and next keep the order of adding.
struct OrderedSet::Node {
  Node* nextKey;
  Node* nextName;
  Node* prev;
  Node* next;
  MvName* name;
  RefClass* member;
  ULONG count;
};

struct OrderedSet::Saved {
  Saved* next;
  Node* node;
};

namespace {

ULONG nameHash(const char* name) {
  uint32_t h = 0;
  // The cast to signed char gives bytes above 127 the same value whether plain char is signed or
  // not. "ab" hashes to 2 * 97 + 98 = 292.
  for (const char* c = name; *c; ++c) h = 2 * h + static_cast<uint32_t>(static_cast<signed char>(*c));
  return h;
}

// The table size for count entries, or size itself when it still fits.
ULONG fittedSize(ULONG size, ULONG count) {
  // Grows sixteenfold above ten entries per bucket and shrinks to an eighth below one entry per
  // ten buckets. Size 100 with 1001 entries becomes 1600, which shrinks again only below 160
  // entries, so small changes do not cause repeated rebuilding. These figures apply before the
  // limits below.
  uint64_t fitted = size;
  if (uint64_t(size) * 10 < count)
    fitted = uint64_t(size) * 16;
  else if (uint64_t(count) * 10 < size)
    fitted = size / 8;
  if (fitted < OrderedSet::kMinTable) fitted = OrderedSet::kMinTable;
  if (fitted > OrderedSet::kMaxTable) fitted = OrderedSet::kMaxTable;
  return static_cast<ULONG>(fitted);
}

}  // namespace

OrderedSet::OrderedSet(bool counted) : counted_(counted) { Init(); }

OrderedSet::~OrderedSet() {
  DestroyAll();
  delete[] keys_;
  delete[] names_;
}

// Frees nothing, so earlier nodes and tables must be gone before it runs.
void OrderedSet::Init() {
  members_ = named_ = 0;
  keySize_ = nameSize_ = kMinTable;
  keys_ = new Node*[keySize_]();
  names_ = new Node*[nameSize_]();
  first_ = last_ = current_ = nullptr;
  saved_ = nullptr;
}

// Leaves the list pointers and tables dangling: it must be followed by Init, as in Reset, or by
// the end of the object.
void OrderedSet::DestroyAll() {
  while (saved_) {
    Saved* next = saved_->next;
    delete saved_;
    saved_ = next;
  }
  for (Node* node = first_; node;) {
    Node* next = node->next;
    if (node->name) node->name->Release();
    node->member->Release();
    delete node;
    node = next;
  }
}

void OrderedSet::Reset() {
  DestroyAll();
  delete[] keys_;
  delete[] names_;
  Init();
}

// True only when the table was rebuilt, and then each node of the order list is hashed. Without
// memory the old table stays in use with longer chains.
bool OrderedSet::FitKeys() const {
  ULONG size = fittedSize(keySize_, members_);
  if (size == keySize_) return false;
  Node** table = new (std::nothrow) Node*[size]();
  if (!table) return false;
  delete[] keys_;
  keys_ = table;
  keySize_ = size;
  for (Node* node = first_; node; node = node->next) {
    Node** bucket = &keys_[reinterpret_cast<uintptr_t>(node->member) % keySize_];
    node->nextKey = *bucket;
    *bucket = node;
  }
  return true;
}

bool OrderedSet::FitNames() const {
  ULONG size = fittedSize(nameSize_, named_);
  if (size == nameSize_) return false;
  Node** table = new (std::nothrow) Node*[size]();
  if (!table) return false;
  delete[] names_;
  names_ = table;
  nameSize_ = size;
  for (Node* node = first_; node; node = node->next) {
    if (!node->name) continue;
    Node** bucket = &names_[nameHash(node->name->Text()) % nameSize_];
    node->nextName = *bucket;
    *bucket = node;
  }
  return true;
}

OrderedSet::Node** OrderedSet::KeyBucket(RefClass* member) const {
  // This may replace the table, so a bucket pointer obtained earlier must not be used after
  // another lookup.
  FitKeys();
  return &keys_[reinterpret_cast<uintptr_t>(member) % keySize_];
}

OrderedSet::Node** OrderedSet::NameBucket(const char* name) const {
  FitNames();
  return &names_[nameHash(name) % nameSize_];
}

OrderedSet::Node* OrderedSet::Find(RefClass* member) const {
  if (!member) return nullptr;
  for (Node* node = *KeyBucket(member); node; node = node->nextKey)
    if (node->member == member) return node;
  return nullptr;
}

OrderedSet::Node* OrderedSet::FindName(const char* name) const {
  if (!name) return nullptr;
  for (Node* node = *NameBucket(name); node; node = node->nextName)
    if (std::strcmp(node->name->Text(), name) == 0) return node;
  return nullptr;
}

// The node is already in the order list, so a table rebuilt on the way has hashed it.
void OrderedSet::HashName(Node* node) {
  ++named_;
  if (FitNames()) return;
  Node** bucket = &names_[nameHash(node->name->Text()) % nameSize_];
  node->nextName = *bucket;
  *bucket = node;
}

// Needs the name's text to find the bucket, so it has to run before the name is released or
// replaced.
void OrderedSet::UnhashName(Node* node) {
  if (!node->name) return;
  for (Node** link = NameBucket(node->name->Text()); *link; link = &(*link)->nextName)
    if (*link == node) {
      *link = node->nextName;
      break;
    }
  node->nextName = nullptr;
  --named_;
}

void OrderedSet::DropName(Node* node) {
  UnhashName(node);
  if (node->name) node->name->Release();
  node->name = nullptr;
}

// A plain set refuses a member it already holds. A counted set raises the count instead, provided
// the name is null or equals the one the member has. A name held by another member is refused in
// both.
bool OrderedSet::Add(RefClass* member, const char* name) {
  if (!member) return false;
  if (Node* holder = FindName(name))
    if (!counted_ || holder->member != member) return false;
  if (Node* node = Find(member)) {
    if (!counted_) return false;
    if (name && (!node->name || std::strcmp(node->name->Text(), name) != 0)) return false;
    ++node->count;
    return true;
  }
  Node* node = new (std::nothrow) Node{nullptr, nullptr, last_, nullptr, nullptr, member, counted_ ? 1u : 0u};
  if (!node) return false;
  member->AddRef();
  (last_ ? last_->next : first_) = node;
  last_ = node;
  ++members_;
  // In the order list first, so a table rebuilt on the way hashes the node with the others.
  if (!FitKeys()) {
    Node** bucket = &keys_[reinterpret_cast<uintptr_t>(member) % keySize_];
    node->nextKey = *bucket;
    *bucket = node;
  }
  if (name) {
    node->name = new MvName(name, 0);
    if (NoMemoryFor(node->name, "OrderedSet::Add")) {
      // The new node's count is at most 1 here, so this removes the whole entry and gives back the
      // reference taken above.
      Remove(member);
      return false;
    }
    node->name->AddRef();
    HashName(node);
  }
  return true;
}

// Returns the member while it is still alive, and null if it was not in the set or the set held
// the last reference. After removing the member under the cursor, a walk should read Current,
// because Next would skip one.
RefClass* OrderedSet::Remove(RefClass* member) {
  Node* node = Find(member);
  if (!node) return nullptr;
  // In a counted set a count of 3 drops to 2 and the member stays; only a count of 1 goes on to
  // the removal.
  if (counted_ && node->count-- > 1) return member;
  for (Node** link = KeyBucket(member); *link; link = &(*link)->nextKey)
    if (*link == node) {
      *link = node->nextKey;
      break;
    }
  // The node is still in the order list, so no FitKeys may run between the unchaining above and
  // the unlinking below, or it would be hashed again.
  DropName(node);
  (node->prev ? node->prev->next : first_) = node->next;
  (node->next ? node->next->prev : last_) = node->prev;
  // A walk standing on the node, now or saved, goes on from its successor.
  if (current_ == node) current_ = node->next;
  for (Saved* s = saved_; s; s = s->next)
    if (s->node == node) s->node = node->next;
  --members_;
  delete node;
  return member->Release() > 0 ? member : nullptr;
}

ULONG OrderedSet::MembershipCount(RefClass* member) const {
  // Null asks about the member under the cursor.
  Node* node = member ? Find(member) : current_;
  if (!node) return 0;
  return counted_ ? node->count : 1;
}

RefClass* OrderedSet::Get(RefClass* member) const { return Find(member) ? member : nullptr; }

RefClass* OrderedSet::Set(RefClass* member) {
  Node* node = Find(member);
  if (!node) return nullptr;
  // Moves the cursor, so a following Next continues after this member; a member not found leaves
  // the cursor alone.
  current_ = node;
  return member;
}

RefClass* OrderedSet::Current() const { return current_ ? current_->member : nullptr; }

RefClass* OrderedSet::Seek(const char* name) const {
  Node* node = FindName(name);
  return node ? node->member : nullptr;
}

const char* OrderedSet::GetName(RefClass* member) const {
  Node* node = Find(member);
  return node && node->name ? node->name->Text() : nullptr;
}

// With push the present position is saved first, so an inner walk can run and End returns the
// outer one to its place.
RefClass* OrderedSet::Begin(bool push) {
  if (push) {
    Saved* s = new (std::nothrow) Saved{saved_, current_};
    if (s) saved_ = s;
  }
  current_ = first_;
  return Current();
}

RefClass* OrderedSet::Next() {
  if (current_) current_ = current_->next;
  return Current();
}

void OrderedSet::End() {
  if (!saved_) {
    current_ = nullptr;
    return;
  }
  Saved* s = saved_;
  current_ = s->node;
  saved_ = s->next;
  delete s;
}

bool OrderedSet::Rename(const char* oldName, const char* newName) {
  Node* node = FindName(oldName);
  // The new name must be free, even of this member itself. A null new name matches nothing and so
  // removes the name.
  if (!node || FindName(newName)) return false;
  return Rename(node->member, newName);
}

bool OrderedSet::Rename(RefClass* member, const char* name) {
  Node* node = Find(member);
  if (!node) return false;
  // Renaming a member to the name it already has succeeds without change; a name held by another
  // member is refused.
  if (Node* holder = FindName(name)) return holder == node;
  // The new name is made before the old one is dropped, so a rename without memory keeps it; a
  // name whose text found no memory counts as none.
  MvName* fresh = name ? new MvName(name, 0) : nullptr;
  if (fresh && !fresh->Text()) {
    // No reference has been taken yet, so the object is deleted directly rather than released.
    delete fresh;
    fresh = nullptr;
  }
  if (name && NoMemoryFor(fresh, "OrderedSet::Rename")) return false;
  DropName(node);
  if (fresh) {
    node->name = fresh;
    node->name->AddRef();
    HashName(node);
  }
  return true;
}

bool OrderedSet::UnName(RefClass* member) {
  Node* node = Find(member);
  if (!node) return false;
  DropName(node);
  return true;
}

// Tries the base itself, then "base-2", "base-3" and so on. The result is not entered in the set,
// so it stays unique only until another name is added. The test on n ends the loop if the counter
// wraps to 0.
MvName* OrderedSet::GenUniqueName(const char* base) const {
  std::string text = base ? base : "";
  for (ULONG n = 2; FindName(text.c_str()) && n != 0; ++n) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%u", static_cast<unsigned>(n));
    text = std::string(base ? base : "") + "-" + suffix;
  }
  return new MvName(text.c_str(), 0);
}

bool OrderedSet::Copy(OrderedSet* src) {
  if (!src || src->counted_) return false;
  if (src == this) return true;
  // The previous members are dropped before copying, so a failed Add leaves the part copied so
  // far. Members are shared by reference, while each name becomes a new object.
  Reset();
  for (Node* node = src->first_; node; node = node->next)
    if (!Add(node->member, node->name ? node->name->Text() : nullptr)) return false;
  return true;
}
