#pragma once
// The nodes of one level of the object manager, counted from 1; the enumeration holds one
// reference on each node and releases them when destroyed.
#include <vector>

#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/memory/mv_object.h"

class DtObject;

class QEM_API DtObjectEnum : public virtual MvObject {
 public:
  explicit DtObjectEnum(ULONG room = 0);
  ~DtObjectEnum();
  DtObjectEnum(const DtObjectEnum&) = delete;
  DtObjectEnum& operator=(const DtObjectEnum&) = delete;
  // Entry i (from 1); asking raises the count to i. Null for 0.
  DtObject* operator[](ULONG i);
  // Puts the node at entry i (from 1) with a reference, releasing what was there.
  void Set(ULONG i, DtObject* node);
  // Appends the node with a reference; answers its entry number.
  ULONG Add(DtObject* node);
  ULONG GetTotal() const { return static_cast<ULONG>(entries_.size()); }

 private:
  std::vector<DtObject*> entries_;
};
