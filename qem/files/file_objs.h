#pragma once
// The table of contents of a project file: its entries (identifier, name, first page) in file
// order as a doubly linked list, and an index over the same entries. An index emptied by a
// removal stays empty; the count is the number of entries left.
#include <vector>

#include "platform/kernel/types.h"
#include "qem/files/slv_id.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class MvName;

// A table block that does not hold its entries.
constexpr ULONG kFileObjsErrBlock = 10192;
constexpr ULONG kFileObjsNone = 0xFFFFFFFF;

struct QEM_API FOBList {
  SlvID id;
  MvName* name = nullptr;  // one reference
  LONG page = -1;
  FOBList* prev = nullptr;
  FOBList* next = nullptr;
};

class QEM_API FileObjs : public RefClass {
 public:
  FileObjs() = default;
  ~FileObjs() override;
  FileObjs(const FileObjs&) = delete;
  FileObjs& operator=(const FileObjs&) = delete;

  // A new entry with a copy of id, the name (empty when null) and page, linked after the entry at
  // index after (0: after the last); answers its index, kFileObjsNone without memory.
  ULONG Add(const SlvID& id, const char* name, LONG page, ULONG after);
  // Unlinks and destroys entry i; answers the nearest lower index still in use (0 when none).
  ULONG Remove(ULONG i);
  // Null, null or -1 for an index out of range or emptied.
  SlvID* GetID(ULONG i) const;
  MvName* GetName(ULONG i) const;
  const char* GetNameText(ULONG i) const;
  LONG GetPage(ULONG i) const;
  void SetPage(ULONG i, LONG page);
  ULONG Count() const;
  ULONG Length() const { return ULONG(index_.size()); }
  FOBList* Head() const { return head_; }

  // A new block from i_malloc: count, (identifier, page) per entry from the head, then the names
  // archive; null without memory.
  unsigned char* Archive(ULONG& size) const;
  // Rebuilds the table from such a block; false with a declared error, table unchanged, when the
  // count or names do not fit the block.
  bool Restore(const unsigned char* block, ULONG size);

 private:
  void clear();
  FOBList* at(ULONG i) const { return i < index_.size() ? index_[i] : nullptr; }

  FOBList* head_ = nullptr;
  FOBList* tail_ = nullptr;
  std::vector<FOBList*> index_;
};
