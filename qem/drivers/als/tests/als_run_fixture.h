/*
 * Builds the table, the driver and the registry entry on which the ALS tests start their
 * calculations. SetUp fills the table before it makes the set, then registers the driver as
 * algorithm 11 and keeps the entry that run works through. Each result that run returns is also
 * kept in ids_, so a test must not release it. TearDown gives back the results before the
 * registry, and leaves the chart fixture to the end.
 */
#pragma once
// An ALS driver in a registry of its own over a small two-source mixture, with the run server,
// and runs of it under non-negativity of both factors from the columns.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interfaces/algservers/als.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/drivers/als/als_alg.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/als/als_results.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "velmar/com/com_access.h"
#include "velmar/numerics/conversions.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace qemtest {

class AlsRunFixture : public qemtest::ChartFixture {
 protected:
  // Variables are the columns and samples the rows, both counted from 1.
  static constexpr ULONG kVars = 12, kSamples = 9;
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    makeTable(kVars, 1, 1, kSamples);
    // Two sources, each alone in its half of the variables, mixed in varying amounts.
    for (ULONG v = 1; v <= kVars; ++v)
      for (ULONG r = 1; r <= kSamples; ++r) {
        // The remainders repeat after 4 and 5 samples, so the two amounts do not rise and fall
        // together. Sample 5 gets a = 2 and b = 0.5.
        const double a = 1 + double(r % 4), b = 0.5 + double((r * 3) % 5);
        // Variables 6 and 7 carry both sources, the others one. Inside its band a profile stays at
        // 0.5 or more, so the data suit a non-negative solution.
        const double p = v <= 7 ? 1 + std::sin(double(v)) * 0.5 : 0, q = v >= 6 ? 1 + std::cos(double(v)) * 0.5 : 0;
        table()->GetMatrix()->Set(v, r, float(a * p + b * q));
      }
    set_ = makeSet("s", {}, {});
    driver_ = new ALSAlg;
    name_ = new MvName("ALS", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(11, name_, driver_, 1), 0);
    entry_ = state.algorithms->Get(ALGO_ID(11));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    // Cleared so that the library state does not keep a pointer to a registry this test has given
    // up.
    state.algorithms = nullptr;
    name_->Release();
    ChartFixture::TearDown();
  }
  // The argument is the maximum number of sources; the run may choose fewer. A failed run gives
  // null.
  AlgResultID* run(ULONG sources) {
    auto* o = new ALSOptions;
    o->AddRef();
    o->SetComponents(sources);
    o->SetNonNegativityOfAmounts(1);
    o->SetNonNegativityOfProfiles(1);
    o->SetInitialEstimatesSource(INIT_ESTIMATES_FROM_COLUMNS);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    // Null is left out because TearDown releases each entry without a check.
    if (id) ids_.push_back(id);
    return id;
  }

  ALSAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  ULONG set_ = 0;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
