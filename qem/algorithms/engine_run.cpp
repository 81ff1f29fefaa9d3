#include "qem/algorithms/engine_run.h"

#include "qem/algorithms/counted.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/errors/no_memory.h"

AlgResultID* WrapRunEngine(IUnknown* server, const char* source) {
  Counted<DataValueType> value = Counted<DataValueType>::Hold(new DataValueType(server));
  if (NoMemoryFor(value.get(), source)) return nullptr;
  auto* made = new RunValue(value.get());
  if (NoMemoryFor(made, source)) return nullptr;
  made->AddRef();
  return made;
}

AlgResultID* RunOnOptionsNode(IUnknown* server, const GUID& iid, const char* source,
                              const std::function<bool(STOR_VANE_ID& node)>& put,
                              const std::function<HRESULT(STOR_VANE_ID node)>& run,
                              const std::function<void(STOR_VANE_ID node)>& kept) {
  if (!server) return nullptr;
  STOR_VANE_ID node = 0;
  AlgResultID* made = nullptr;
  if (put(node)) {
    if (FAILED(run(node))) {
      ProcessCOMErrorBSTR(server, iid);
    } else {
      made = WrapRunEngine(server, source);
      if (made && kept) kept(node);
    }
  }
  if (node) qemSvInterface()->DeleteNode(node);
  return made;
}

AlgResultID* DiscardResultSet(AlgResultID* id) {
  if (!id) return nullptr;
  Datum* root = id->GetAlgResRootDatum();
  if (root && !qemRemoveAlgResult(root)) qemDSMRemove(root, true);
  id->Release();
  return nullptr;
}
