#pragma once
// The identity of one result set: the algorithm that made it, its root node and its exclusion set.
// While it names them it holds a reference on the name and on the exclusion set.
#include "platform/kernel/types.h"
#include "qem/qem_api.h"
#include "qem/workspace/handles.h"
#include "velmar/data/ref_class.h"

class BaseRes;
class Datum;
class Exclude;
class MvName;

class QEM_API AlgResultID : public RefClass {
 public:
  // Takes a reference on the name and on the set of xclHandle; null and -1 mean none.
  AlgResultID(MvName* algName, ULONG resultHandle, ULONG xclHandle);
  ~AlgResultID() override;
  AlgResultID(const AlgResultID&) = delete;
  AlgResultID& operator=(const AlgResultID&) = delete;
  // The new name and set are held before the old ones are let go.
  void Set(MvName* algName, ULONG resultHandle, ULONG xclHandle);

  MvName* GetAlgName() const { return algName_; }
  ULONG GetHXcl() const { return xclHandle_; }
  ULONG GetAlgResRootHDtm() const { return resultHandle_; }
  Datum* GetAlgResRootDatum() const;
  // The data object of the root, when it is a result object.
  BaseRes* GetBaseRes() const;
  ULONG GetResultHandle() const { return resultHandle_; }
  ULONG GetXclHandle() const { return xclHandle_; }

 private:
  MvName* algName_ = nullptr;
  ULONG resultHandle_ = kNoHandle;
  ULONG xclHandle_ = kNoHandle;
  Exclude* set_ = nullptr;
};
