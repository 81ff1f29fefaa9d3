#pragma once
// A SIMCA driver in a registry of its own over a table of three classes with the run server, and
// runs of it. The classes are 1 (12 samples), 2 (7) and 3 (10) over five X variables, mixed in the
// sample order with a class-3 sample first, so the class order of a result is its own doing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/drivers/simca/simca_alg.h"
#include "qem/drivers/simca/simca_options.h"
#include "qem/drivers/simca/simca_results.h"
#include "qem/library/library_state.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace qemtest {

class SimcaRunFixture : public ChartFixture {
 protected:
  static constexpr ULONG kVars = 5, kSamples = 29;
  static constexpr ULONG kClassColumn = kVars + 1;

  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;  // the chosen-factor store
    qemLibraryState().selections->AddRef();
    makeTable(kVars, 1, 0, kSamples);
    std::vector<int> classes;
    for (int c : {3, 1, 2})
      for (int k = 0; k < (c == 1 ? 12 : c == 2 ? 7 : 10); ++k) classes.push_back(c);
    Matrix* m = table()->GetMatrix();
    for (ULONG r = 1; r <= kSamples; ++r) {
      // 7 and 29 are coprime: every class position is taken once, and the first sample is of class 3.
      const int c = classes[(7 * (r - 1)) % kSamples];
      for (ULONG v = 1; v <= kVars; ++v)
        m->Set(v, r, float(3.0 * c * (v % 2 ? 1 : -1) + std::sin(1.3 * v * r + 0.7 * r) * (1 + 0.2 * v) +
                           0.5 * std::cos(0.9 * r * r + v)));
      m->Set(kClassColumn, r, float(c));
    }
    table()->SetActiveClass(1);
    driver_ = new SIMCAAlg;
    name_ = new MvName("SIMCA", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(SIMCAAlg::kAlgoID, name_, driver_, 4), 0);
    entry_ = state.algorithms->Get(SIMCAAlg::kAlgoID);
    ASSERT_NE(entry_, nullptr);
    all_ = makeSet("all", {}, {});
  }
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    state.selections->Release();
    state.selections = nullptr;
    name_->Release();
    ChartFixture::TearDown();
  }

  static SIMCAOptions* options(SCALING scaling, ULONG factors, SCOPE scope, ULONG calibTransfer) {
    auto* o = new SIMCAOptions;
    o->AddRef();
    o->SetScaling(scaling);
    o->SetComponents(factors);
    o->SetScope(scope);
    o->SetCalibTransfer(calibTransfer);
    return o;
  }
  // A run with the driver's current options.
  AlgResultID* runCurrent(ULONG set) {
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  AlgResultID* run(ULONG set, SCALING scaling, ULONG factors, SCOPE scope, ULONG calibTransfer = 0) {
    SIMCAOptions* o = options(scaling, factors, scope, calibTransfer);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    return runCurrent(set);
  }

  template <class T>
  static T* item(AlgResultID* id, const char* name, const char* sub = nullptr) {
    return qemAlgResAvailable(id, name, sub) ? dynamic_cast<T*>(qemGetAlgResult(id, name, sub)) : nullptr;
  }
  static SIMResTR* recordOf(AlgResultID* id) {
    auto* set = id ? dynamic_cast<SIMSETRes*>(id->GetBaseRes()) : nullptr;
    return set ? set->GetAlgResTR() : nullptr;
  }
  // The table's rows (1-based) of the samples carrying class value c, in sample order.
  std::vector<ULONG> rowsOf(int c) {
    std::vector<ULONG> rows;
    for (ULONG r = 1; r <= kSamples; ++r)
      if (table()->GetMatrix()->Get(kClassColumn, r) == float(c)) rows.push_back(r);
    return rows;
  }

  SIMCAAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  ULONG all_ = 0;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
