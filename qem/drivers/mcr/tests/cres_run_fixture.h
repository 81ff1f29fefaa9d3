/*
 * Sets up what an MCR run needs and reads its results back. SetUp builds a table of 30 variables
 * by 12 samples, fills it, makes a set over it and registers the driver; run() then passes options
 * to the registry entry and runs it on that set. The helpers take the id that run() returns and
 * read its record, its items, its verbs or the engine's own matrices. A test that wants the broad
 * mixture calls fill(false) before run().
 */
#pragma once
// An MCR driver in a registry of its own over a two-source mixture written plainly, with the MCR
// run and prediction servers, and runs of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "interfaces/algservers/mcr.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/mcr/cres_alg.h"
#include "qem/drivers/mcr/cres_options.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/library/library_state.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/conversions.h"
#include "velmar/numerics/matrix.h"

namespace qemtest {

class CresRunFixture : public qemtest::ChartFixture {
 protected:
  static constexpr ULONG kVars = 30, kSamples = 12;

  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;  // the chosen-factor store
    qemLibraryState().selections->AddRef();
    makeTable(kVars, 1, 1, kSamples);
    fill(true);
    set_ = makeSet("s", {}, {});
    driver_ = new CResAlg;
    name_ = new MvName("MCR", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    // TearDown releases the registry but not driver_ or entry_, so neither may be used once the
    // registry is gone.
    ASSERT_GE(state.algorithms->Add(10, name_, driver_, 1), 0);
    entry_ = state.algorithms->Get(ALGO_ID(10));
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

  // Selective: source 1 alone on variables 1-10, source 2 alone on 21-30, with a pure sample of
  // each (samples 1 and 12). Otherwise two broad profiles everywhere and no pure sample.
  void fill(bool selective) {
    // Set first, because profile() reads it in the loop below.
    selective_ = selective;
    for (ULONG r = 1; r <= kSamples; ++r) {
      // The share of source 2 runs from 0 at sample 1 to 1 at sample 12, or from 0.2 to 0.8 in the
      // broad case, where both sources are in each sample.
      const double f = selective ? double(r - 1) / double(kSamples - 1) : 0.2 + 0.6 * double(r - 1) / double(kSamples - 1);
      // Stays between 0.7 and 1.3, so samples differ in total but none vanishes.
      const double intensity = 1.0 + 0.3 * std::sin(double(r));
      for (ULONG v = 1; v <= kVars; ++v)
        table()->GetMatrix()->Set(v, r, float(intensity * ((1 - f) * profile(1, v) + f * profile(2, v))));
    }
  }
  double profile(ULONG source, ULONG v) const {
    const double centre = source == 1 ? 9 : 22, width = selective_ ? 5 : 9;
    const double d = (double(v) - centre) / width;
    const double g = std::exp(-0.5 * d * d);
    if (!selective_) return g + 0.05;
    // The cut-offs leave both sources present on variables 11 to 20 only.
    if (source == 1) return v <= 20 ? g : 0;
    return v >= 11 ? g : 0;
  }
  // The true profile of a source scaled to unit area.
  std::vector<double> unitProfile(ULONG source) const {
    std::vector<double> p(kVars);
    double sum = 0;
    // Follows the last fill(), since profile() depends on it; element v - 1 holds variable v.
    for (ULONG v = 1; v <= kVars; ++v) sum += (p[v - 1] = profile(source, v));
    for (double& e : p) e /= sum;
    return p;
  }

  AlgResultID* run(ULONG sources) {
    auto* o = new CRESOptions;
    o->AddRef();
    o->SetComponents(sources);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    // A refused run gives null; a good one is kept in ids_ and released in TearDown, so tests do
    // not release it.
    if (id) ids_.push_back(id);
    return id;
  }
  // Needs a non-null id that holds a CRESRes; neither is checked.
  MCRResTR* record(AlgResultID* id) { return dynamic_cast<CRESRes*>(id->GetBaseRes())->GetAlgResTR(); }
  // What a verb answers, held by the test.
  Counted<DataType> verb(ULONG number, AlgResultID* id, ULONG index = 0) {
    return Counted<DataType>::Hold(driver_->DoAlgVerb(number, id, index, 0));
  }
  Matrix* item(AlgResultID* id, const char* name) {
    return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
  }
  // The run engine's matrix, held by the test.
  Counted<Matrix> engineMatrix(AlgResultID* id, BYTE which, ULONG source, ULONG count) {
    // With source 0, count is the position on the band; for the bounds, source is 1 or 2 and count
    // is 0. No engine or a failed call gives an empty holder.
    auto* engine = static_cast<IUSMCRRun*>(driver_->GetEngineObject(id, false));
    if (!engine) return Counted<Matrix>();
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(engine->GetBoundedResultMatrix(which, source, count, &cols, &rows, &a))) return Counted<Matrix>();
    auto* m = static_cast<Matrix*>(GenDatatypeFromSA(a, DT_Matrix, cols, rows));
    SafeArrayDestroy(a);
    return Counted<Matrix>::Hold(m);
  }
  static double largestDifference(Matrix* a, Matrix* b) {
    // Null or unlike shapes count as a huge difference. That fails a check for closeness but
    // passes one for distance, so such a test must first assert that both matrices exist.
    if (!a || !b || a->GetCols() != b->GetCols() || a->GetRows() != b->GetRows()) return 1e30;
    double d = 0;
    for (ULONG c = 1; c <= a->GetCols(); ++c)
      for (ULONG r = 1; r <= a->GetRows(); ++r) d = std::max(d, double(std::abs(a->Get(c, r) - b->Get(c, r))));
    return d;
  }

  CResAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  ULONG set_ = 0;
  bool selective_ = true;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
