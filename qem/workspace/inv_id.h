#pragma once
// The change names that invalidate a plot's data, for one data node.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "velmar/data/ref_class.h"

class MvName;
class MvNames;

class QEM_API InvID : public RefClass {
 public:
  InvID(MvNames* names, ULONG handle);
  explicit InvID(ULONG handle);
  ~InvID() override;
  InvID(const InvID&) = delete;
  InvID& operator=(const InvID&) = delete;
  void Init(MvNames* names, ULONG handle);
  // The new names are held before the old ones go, so the same list may be given again.
  void SetID(MvNames* names);
  // True when a name of the list equals it exactly.
  bool FindID(MvName* name) const;
  MvNames* GetNames() const { return names_; }
  // The names a change must carry to invalidate the data, in their order; null for none.
  MvNames* GetIDs() const { return names_; }
  ULONG GetHandle() const { return handle_; }

 private:
  MvNames* names_;
  ULONG handle_;
};
