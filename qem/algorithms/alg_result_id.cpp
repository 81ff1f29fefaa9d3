/*
 * Keeps a result set's identity as handles plus held references, and looks up its root node afresh
 * on each request.
 */
#include "qem/algorithms/alg_result_id.h"

#include "qem/algorithms/base_res.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_name.h"

AlgResultID::AlgResultID(MvName* algName, ULONG resultHandle, ULONG xclHandle) {
  // The members start out as none, so this first Set has nothing to release.
  Set(algName, resultHandle, xclHandle);
}

AlgResultID::~AlgResultID() { Set(nullptr, kNoHandle, kNoHandle); }

void AlgResultID::Set(MvName* algName, ULONG resultHandle, ULONG xclHandle) {
  // The handle is stored below even when this lookup yields no set.
  Exclude* set = xclHandle != kNoHandle ? qemXSMGet(xclHandle) : nullptr;
  if (algName) algName->AddRef();
  if (set) set->AddRef();
  if (algName_) algName_->Release();
  if (set_) set_->Release();
  algName_ = algName;
  set_ = set;
  resultHandle_ = resultHandle;
  xclHandle_ = xclHandle;
}

Datum* AlgResultID::GetAlgResRootDatum() const {
  return resultHandle_ != kNoHandle ? qemDSMGet(resultHandle_) : nullptr;
}

BaseRes* AlgResultID::GetBaseRes() const {
  Datum* root = GetAlgResRootDatum();
  // A root whose data is absent or of another type gives null.
  return root ? dynamic_cast<BaseRes*>(root->GetData()) : nullptr;
}
