/*
 * Drives COM servers through a run or a prediction while their option or model nodes sit in the
 * shared data store. RunOnOptionsNode lends its node to callbacks and passes a server that
 * succeeded to WrapRunEngine. LoadPredictServer lends a model record in the same way and answers
 * the server itself. A prediction ends in CommitPrediction, which falls back on DiscardResultSet.
 * Null stands for failure throughout, and the nodes are deleted before either function returns.
 */
#include "qem/algorithms/engine_run.h"

#include <string>

#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/run_value.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"
#include "velmar/errors/error_manager.h"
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
  // Zero means no node yet; put may refuse after making one, and the test at the end still deletes
  // it.
  STOR_VANE_ID node = 0;
  AlgResultID* made = nullptr;
  if (put(node)) {
    if (FAILED(run(node))) {
      ProcessCOMErrorBSTR(server, iid);
    } else {
      made = WrapRunEngine(server, source);
      // kept has to run here, while the node still exists; it is skipped when wrapping failed.
      if (made && kept) kept(node);
    }
  }
  if (node) qemSvInterface()->DeleteNode(node);
  return made;
}

AlgResultID* DiscardResultSet(AlgResultID* id) {
  if (!id) return nullptr;
  // The root is fetched and removed before Release, which may end id.
  Datum* root = id->GetAlgResRootDatum();
  if (root && !qemRemoveAlgResult(root)) qemDSMRemove(root, true);
  id->Release();
  return nullptr;
}

namespace {

constexpr ULONG kPredictErrorCode = 20000;

void declarePredict(const char* source, const std::string& text) {
  err_Declare(source, ERR_ERROR, kPredictErrorCode, 1, ERR_PARAM_STRING, text.c_str());
}

}  // namespace

IUnknown* LoadPredictServer(AlgorithmServer& driver, ModelBase* record, const GUID& clsid, const GUID& iid,
                            const char* name, const char* source,
                            const std::function<HRESULT(IUnknown* server, STOR_VANE_ID model)>& load,
                            const std::function<HRESULT(IUnknown* server)>& predict) {
  STOR_VANE_ID model = 0;
  if (!driver.AddModelToSv(record, &model)) {
    declarePredict(source, "Could not add model to Storvane");
    return nullptr;
  }
  // The model's holder node goes with its record node, so nothing of the model stays behind.
  auto removeModel = [&] {
    IShareData* store = qemSvInterface();
    STOR_VANE_ID parent = 0;
    if (store && SUCCEEDED(store->GetParent(model, &parent)) && parent) store->DeleteNode(parent);
  };
  auto* server = static_cast<IUnknown*>(GetCOMInterface(clsid, iid, false));
  if (!server) {
    removeModel();
    declarePredict(source, std::string("Could not get the ") + name + " interface");
    return nullptr;
  }
  HRESULT hr = load(server, model);
  // The model leaves the store before predict runs, so load must take from the node all that the
  // prediction needs.
  removeModel();
  if (SUCCEEDED(hr) && predict) hr = predict(server);
  if (FAILED(hr)) {
    ProcessCOMErrorBSTR(server, iid);
    server->Release();
    return nullptr;
  }
  return server;
}

AlgResultID* CommitPrediction(AlgorithmServer& driver, AlgResultID* id, bool filled) {
  if (!id) return nullptr;
  // The order counts: items are built only for a set that was committed, and a false from any step
  // discards it.
  if (filled && qemCommitAlgResults(id, true) && driver.BuildPdtItems(id)) return id;
  return DiscardResultSet(id);
}
