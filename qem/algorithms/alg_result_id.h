#pragma once
// The identity of one result set: the algorithm that made it, its root node and its exclusion set.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "velmar/data/ref_class.h"

class MvName;

class QEM_API AlgResultID : public RefClass {
 public:
  // Takes a reference on the name; null means none.
  AlgResultID(MvName* algName, ULONG resultHandle, ULONG xclHandle);
  ~AlgResultID() override;
  AlgResultID(const AlgResultID&) = delete;
  AlgResultID& operator=(const AlgResultID&) = delete;
  MvName* GetAlgName() const { return algName_; }
  ULONG GetResultHandle() const { return resultHandle_; }
  ULONG GetXclHandle() const { return xclHandle_; }

 private:
  MvName* algName_;
  ULONG resultHandle_;
  ULONG xclHandle_;
};
