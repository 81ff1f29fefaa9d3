#pragma once
// An LWR driver in a registry of its own over a table of 30 X variables and 3 Ys with varied
// values, with the transform and LWR prediction servers, and runs of it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/lwr/lwr_alg.h"
#include "qem/drivers/lwr/lwr_options.h"
#include "qem/drivers/lwr/lwr_results.h"
#include "qem/library/library_state.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "shared/alg_res_tr.h"
#include "shared/transform_options_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"

namespace qemtest {

class LwrRunFixture : public qemtest::ChartFixture {
 protected:
  static constexpr ULONG kX = 30, kY = 3, kSamples = 24;

  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;
    qemLibraryState().selections->AddRef();
    makeTable(kX, 0, kY, kSamples);
    fill();
    driver_ = new LWRAlg;
    name_ = new MvName("LWR", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(13, name_, driver_, 1), 0);
    entry_ = state.algorithms->Get(ALGO_ID(13));
    ASSERT_NE(entry_, nullptr);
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

  // Smooth spectra-like rows over two hidden factors; Y 1 and Y 3 are other mixtures of them,
  // Y 2 a curved response of both.
  void fill() {
    Matrix* m = table()->GetMatrix();
    for (ULONG r = 1; r <= kSamples; ++r) {
      const double a = std::sin(0.7 * r) + 1.5, b = std::cos(1.3 * r + 0.2) + 1.2;
      for (ULONG v = 1; v <= kX; ++v)
        m->Set(v, r, float(a * std::exp(-0.02 * (v - 8.0) * (v - 8.0)) + b * std::exp(-0.03 * (v - 21.0) * (v - 21.0)) +
                           0.01 * std::sin(3.1 * v * r)));
      m->Set(kX + 1, r, float(a + 2 * b));
      m->Set(kX + 2, r, float(a * a - b + 0.5 * a * b));
      m->Set(kX + 3, r, float(3 * a - b));
    }
  }
  // Y positions 1..3 among the table's columns.
  static ULONG yColumn(ULONG y) { return kX + y; }

  // A run on the set with the options given; methods are the transforms, none for an empty list.
  AlgResultID* run(ULONG set, SCALING scaling, ULONG factors, ULONG neighbours, ULONG algo,
                   std::vector<ULONG> methods = {}) {
    auto* o = new LWROptions;
    o->AddRef();
    o->SetScaling(scaling);
    o->SetComponents(factors);
    o->SetNeighbors(neighbours);
    o->SetAlgoID(algo);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    if (!methods.empty()) transforms->GetTransformOptionsTR()->SetUsedMethods(ULONG(methods.size()), methods.data());
    AlgResultID* id = entry_->AlgRun(set, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  static Matrix* item(AlgResultID* id, const char* name) {
    return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
  }
  static LWRResTR* record(AlgResultID* id) { return dynamic_cast<LWRRes*>(id->GetBaseRes())->GetResTR(); }
  void dropErrors() {
    while (testkit::TakeError()) {
    }
  }

  LWRAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
