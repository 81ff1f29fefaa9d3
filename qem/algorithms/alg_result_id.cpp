#include "qem/algorithms/alg_result_id.h"

#include "velmar/data/mv_name.h"

AlgResultID::AlgResultID(MvName* algName, ULONG resultHandle, ULONG xclHandle)
    : algName_(algName), resultHandle_(resultHandle), xclHandle_(xclHandle) {
  if (algName_) algName_->AddRef();
}

AlgResultID::~AlgResultID() {
  if (algName_) algName_->Release();
}
