#pragma once
// The steps every driver's Run and ExtractResults repeat: the run server run on a node of run
// options and wrapped in the run value its extraction takes, and a half-made result set taken
// out of the workspace again.
#include <functional>

#include "interfaces/storvane.h"
#include "qem/qem_api.h"

class AlgResultID;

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
