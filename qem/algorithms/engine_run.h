#pragma once
// The steps every driver's Run, ExtractResults and Predict repeat: the run server run on a node of
// run options and wrapped in the run value its extraction takes, the prediction server loaded with
// a model and run, and a half-made result set taken out of the workspace again.
#include <functional>

#include "interfaces/storvane.h"
#include "qem/qem_api.h"

class AlgResultID;
class AlgorithmServer;
class ModelBase;

// The server in a run value (count 1) for ExtractResults; null, declared under source, when
// memory runs out.
QEM_API AlgResultID* WrapRunEngine(IUnknown* server, const char* source);

// put writes the run options into a node of the data store and run runs the server on it; a run
// that succeeds gives the server wrapped as above, which kept is shown with the node (to keep
// what the run options hold beyond the run). A refused run declares the server's text for iid.
// The node leaves the store on every path, and the caller keeps its reference on the server.
QEM_API AlgResultID* RunOnOptionsNode(IUnknown* server, const GUID& iid, const char* source,
                                      const std::function<bool(STOR_VANE_ID& node)>& put,
                                      const std::function<HRESULT(STOR_VANE_ID node)>& run,
                                      const std::function<void(STOR_VANE_ID node)>& kept = nullptr);

// Takes a result set whose extraction failed out of the workspace, committed or not, and drops
// the identity's reference; null, for the caller to return.
QEM_API AlgResultID* DiscardResultSet(AlgResultID* id);

// The prediction server of clsid, as its interface iid (named name in the texts), loaded with the
// model's record and run: the record goes into the data store for load and leaves it with its
// holder node on every path, then predict (when given) runs. Null, declared under source, when the
// record cannot be stored ("Could not add model to Storvane"), the server cannot be made ("Could
// not get the <name> interface") or a step fails (the server's own text); otherwise the caller's
// reference, as the iid interface.
QEM_API IUnknown* LoadPredictServer(AlgorithmServer& driver, ModelBase* record, const GUID& clsid, const GUID& iid,
                                    const char* name, const char* source,
                                    const std::function<HRESULT(IUnknown* server, STOR_VANE_ID model)>& load,
                                    const std::function<HRESULT(IUnknown* server)>& predict = nullptr);

// The same for a driver that knows its server's interface.
template <class Server>
Server* LoadPredictServer(AlgorithmServer& driver, ModelBase* record, const GUID& clsid, const GUID& iid,
                          const char* name, const char* source,
                          const std::function<HRESULT(Server* server, STOR_VANE_ID model)>& load,
                          const std::function<HRESULT(Server* server)>& predict = nullptr) {
  std::function<HRESULT(IUnknown*)> run;
  if (predict) run = [&](IUnknown* server) { return predict(static_cast<Server*>(server)); };
  return static_cast<Server*>(LoadPredictServer(
      driver, record, clsid, iid, name, source,
      [&](IUnknown* server, STOR_VANE_ID model) { return load(static_cast<Server*>(server), model); }, run));
}

// The last step of every prediction: a filled result set is committed as a prediction and gets its
// items; one that is not filled, or whose commit or items fail, leaves the workspace again (null).
QEM_API AlgResultID* CommitPrediction(AlgorithmServer& driver, AlgResultID* id, bool filled);
