#pragma once
// Table tests over a main table holding one result: a driver whose result uses every value, and
// a second chart-less grid over the same data, as another table chart of it would be.
#include <string>

#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/library/library_state.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"

namespace tabletest {

// A result computed from every value of the table.
struct UsesAll : AlgorithmServer {
  bool AlgResultUsesValuesInRange(AlgResultID*, TransformOptionsTR*, ULONG, ULONG, ULONG, ULONG) override { return true; }
};

struct ResultOnData {
  void Add(ULONG set) {
    LibraryState& s = qemLibraryState();
    s.algorithms = new AlgSetManager;
    s.algorithms->AddRef();
    MvName* name = new MvName("PCA", 0);
    name->AddRef();
    s.algorithms->Add(1, name, new UsesAll, 1);
    name->Release();
    BaseRes* res = new BaseRes(new PCAResTR);
    res->SetHXcl(set);
    handle = qemCreateDatum("PCA", res);
    qemAddDatum(handle, "TransformOptions", new TransformOptions, nullptr, false);
    qemXSMGet(set)->AddAlgResRoot(handle);
    this->set = set;
  }
  // Call before the workspace goes.
  void Drop() {
    LibraryState& s = qemLibraryState();
    if (!s.algorithms) return;
    s.algorithms->Release();
    s.algorithms = nullptr;
  }
  bool Present() const {
    MvEnum* e = qemXSMGet(set)->EnumAlgResHandles();
    bool there = e && e->Size() > 0;
    delete e;
    return there;
  }
  ULONG set = 0, handle = 0;
};

}  // namespace tabletest
