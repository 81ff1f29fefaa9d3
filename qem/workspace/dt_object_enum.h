#pragma once
// The nodes of one level of the object manager, counted from 1; the enumeration holds one
// reference on each node and releases them when destroyed.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/containers/buffer.h"

class DtObject;

class QEM_API DtObjectEnum : public Buffer<DtObject*> {
 public:
  // Room for that many entries; the enumeration starts empty.
  explicit DtObjectEnum(ULONG room = 0);
  ~DtObjectEnum() override;
  DtObjectEnum(const DtObjectEnum&) = delete;
  DtObjectEnum& operator=(const DtObjectEnum&) = delete;
  // Entry i (from 1); asking raises the count to i. Null for 0.
  DtObject* operator[](ULONG i);
  // Puts the node at entry i (from 1) with a reference, releasing what was there.
  void Set(ULONG i, DtObject* node);
  // Appends the node with a reference; answers its entry number.
  ULONG Add(DtObject* node);
  ULONG GetTotal() const { return total_; }

  // Entries are pointers to live nodes: refused with a declared error.
  bool Restore(BoundedReader& in) override;
  using Buffer<DtObject*>::Restore;

 private:
  DtObject*& slot(ULONG i);
  ULONG total_;
};
