#pragma once
// A 6-sample table (three X variables, one class variable, one Y variable; cell (c, r) holds
// 10 c + r) with the selection sets that keep the chosen-factor counts, a driver whose slots
// answer what a test sets, and result sets registered the way the drivers register theirs, so the
// plot descriptors the builders push can be read back from under the result root.
#include <functional>
#include <string>
#include <vector>

#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/algorithms/base_res.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/library/library_state.h"
#include "qem/tests/selection_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace qemtest {

struct TestDriver : AlgorithmServer {
  const char* ShortName() override { return shortName; }
  ALGO_ID GetAlgoID() override { return algoId; }
  ULONG GetMaxComponents(BaseRes*) override { return maxComponents; }
  ULONG GetNumSubModels(BaseRes*) override { return static_cast<ULONG>(optimal.size()); }
  ULONG GetOptimalComponents(ULONG, ULONG i) override { return i >= 1 && i <= optimal.size() ? optimal[i - 1] : 0; }
  VALIDATING GetValidation(BaseRes*) override { return validation; }
  ULONG GetLeaveOut(BaseRes*) override { return leaveOut; }
  float GetProbThreshold(BaseRes*) override { return probThreshold; }
  int GetSubModelClass(AlgResultID*, ULONG) override { return subModelClass; }
  MvNames* GenOutlierDiagNames(bool) override {
    MvNames* names = new MvNames(0u, 1u);
    names->AddRef();
    names->Add("Leverage");
    names->Add("Residual");
    return names;
  }
  MvNames* GetAlgInfo(AlgContext* context) override { return info ? info(context) : nullptr; }

  const char* shortName = "PCA";
  ALGO_ID algoId = 2;
  ULONG maxComponents = 2;
  std::vector<ULONG> optimal{1};
  VALIDATING validation = static_cast<VALIDATING>(0);
  ULONG leaveOut = 0;
  float probThreshold = 0.95f;
  int subModelClass = -1;
  std::function<MvNames*(AlgContext*)> info;
};

inline std::vector<std::string> texts(MvNames* names) {
  std::vector<std::string> out;
  for (ULONG i = 0; names && i < names->Size(); ++i) {
    const char* t = names->Ref(names->GetBaseIndex() + i);
    out.push_back(t ? t : "");
  }
  return out;
}
// Reads and lets go of a list that carries a reference for the caller.
inline std::vector<std::string> taken(MvNames* names) {
  std::vector<std::string> out = texts(names);
  if (names) names->Release();
  return out;
}
// Reads and destroys a new list nobody holds.
inline std::vector<std::string> shaken(MvNames* names) {
  std::vector<std::string> out = texts(names);
  if (names) names->Shake();
  return out;
}
inline std::string taken(MvName* name) {
  std::string out = name && name->Text() ? name->Text() : "<none>";
  if (name) name->Release();
  return out;
}

class ResultFixture : public SelectionFixture {
 protected:
  void SetUp() override {
    SelectionFixture::SetUp();
    makeTable(3, 1, 1, 6);
    xcl_ = makeSet("Full Data", {}, {5, 6});
    driver_.AddRef();
  }
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    ids_.clear();
    SelectionFixture::TearDown();
  }

  // A registered run result over the record, its root committed to the set; the fixture holds it.
  AlgResultID* runResult(AlgResTR* record) {
    BaseRes* result = new BaseRes(record);
    AlgResultID* id = driver_.CreateAlgResultID(result, xcl_);
    if (id) {
      ids_.push_back(id);
      sets()->AddAlgResultRoot(xcl_, id->GetAlgResRootHDtm());
    }
    return id;
  }
  AlgResultID* pcaResult() { return runResult(new PCAResTR); }

  static Datum* root(AlgResultID* id) { return id->GetAlgResRootDatum(); }
  // The plot descriptors filed directly under the result root, in order.
  static std::vector<PlotDescriptor*> plots(AlgResultID* id) {
    std::vector<PlotDescriptor*> out;
    Datum* r = root(id);
    for (ULONG k = 0; r && k < r->NumChildren(); ++k)
      if (auto* p = dynamic_cast<PlotDescriptor*>(r->Child(k)->GetData())) out.push_back(p);
    return out;
  }
  static PlotDescriptor* lastPlot(AlgResultID* id) {
    std::vector<PlotDescriptor*> all = plots(id);
    return all.empty() ? nullptr : all.back();
  }
  static ULONG stackDepth() { return qemLibraryState().plotStackCount; }

  TestDriver driver_;
  ULONG xcl_ = 0;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
