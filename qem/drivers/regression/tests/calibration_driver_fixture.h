/*
 * Takes a regression driver from a seeded table to a fit, a model made from that fit and a
 * prediction, whose items and plots the helpers then read. SetUp installs the library's global
 * registries and the driver before it fills the table. A test then calls run, modelOf and predict
 * in that order, since each needs what the one before left behind. predict reads the shared set_
 * and model_, so a test can change either between the steps. TearDown gives back the results, the
 * held items and the globals.
 */
#pragma once
// The fixture of the PCR and PLS driver tests over the real workspace, data store and servers:
// a small table of two hidden amounts, one driver in the registry, and the helpers to run,
// model, predict and read items; with a class factory that stands in for an uninstalled server.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace calibtest {

// Takes errors until TakeError reports none left, so nothing declared earlier can be mistaken for
// an error of the next step.
inline void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Stands in for an uninstalled server: every creation fails.
class RefusingFactory final : public IClassFactory {
 public:
  // Hands out this without counting a reference, which fits the fixed counts below. Any other
  // interface gets a null pointer along with E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants, so a caller's Release can't destroy the object; it must outlive its
  // registration by other means.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // Nulls the out pointer before failing, as COM asks, so a caller that looks at the pointer
  // instead of the result finds no stale object.
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// The X variables are columns 1 to 7 of the table, which puts the two Ys in columns 8 and 9.
constexpr ULONG kSamples = 14, kXVars = 7;
constexpr ULONG kFitVerb = 1, kErrorAnalysisVerb = 15;

// Samples of X variables from two hidden amounts with a little seeded noise and two Ys made of
// the amounts, under the driver's entry of the registry.
template <class Driver, class Model>
class CalibrationDriverFixture : public qemtest::ChartFixture {
 protected:
  // name_ and the selections are set before the first assertion. A failed ASSERT skips the test
  // body but still runs TearDown, which releases both without a null check.
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    qemLibraryState().selections = new SelectionSetManager;
    qemLibraryState().selections->AddRef();
    driver_ = new Driver;
    name_ = new MvName(driver_->ShortName(), 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(Driver::kAlgoID, name_, driver_, 5), 0);
    // The entry is looked up again by algorithm number, so runs and predictions go through the
    // registry as well as the driver.
    entry_ = state.algorithms->Get(ALGO_ID(Driver::kAlgoID));
    ASSERT_NE(entry_, nullptr);
    fill();
  }
  // Models, results and held items go first, while the registries they were made under still
  // exist. Each global is set to null after its release, or before it for the preferences, so no
  // later code finds a dead pointer.
  void TearDown() override {
    if (model_) model_->Release();
    for (AlgResultID* id : ids_) id->Release();
    held_.clear();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    state.selections->Release();
    state.selections = nullptr;
    state.prefs = nullptr;
    if (prefs_) prefs_->Release();
    ChartFixture::TearDown();
  }
  // Column c is c times a plus (8 - c) times b: column 1 is a + 7b and column 7 is 7a + b. Apart
  // from the noise, X therefore has just two independent directions, which a few factors can
  // describe.
  void fill() {
    makeTable(kXVars, 0, 2, kSamples);
    unsigned seed = 11;
    // A linear congruential generator with a fixed seed, so every run gets the same table.
    // Unsigned overflow wraps by definition. The first step from 11 gives 3548745448; shifted
    // right by 8 that is 13862286, whose last three digits make 0.286.
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return float((seed >> 8) % 1000) / 1000.0f;
    };
    Matrix* t = table()->GetMatrix();
    for (ULONG r = 1; r <= kSamples; ++r) {
      // a is drawn before b, since declarators are evaluated in order; swapping them would change
      // the whole table. The first a is 0.286 * 4 = 1.144.
      const float a = next() * 4, b = next() * 2;
      for (ULONG c = 1; c <= kXVars; ++c) t->Set(c, r, a * float(c) + b * float(kXVars + 1 - c) + 0.3f * next());
      t->Set(kXVars + 1, r, a + 0.1f * next());
      // The second Y mixes both amounts: with a = 2 and b = 1 it is 0 plus noise below 0.1.
      t->Set(kXVars + 2, r, b - 0.5f * a + 0.1f * next());
    }
    set_ = makeSet("s", {}, {});
  }
  // Fits the set in set_ and returns null when the run fails, which the caller must check. A
  // result that exists is noted in ids_ and released in TearDown, so a test must not release it.
  AlgResultID* run(ULONG factors, VALIDATING validation = VALIDATING_NONE) {
    auto* o = new CALOptions;
    o->AddRef();
    o->Init();
    o->SetComponents(factors);
    o->SetValidation(validation);
    o->SetScaling(SCALING_MEAN_CENTER);
    o->SetProbThreshold(0.95f);
    o->SetPredProbLimit(0.95f);
    // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
    // returns a value.
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  // One call per test: model_ holds a single model, and TearDown releases just that one. A failed
  // assertion here leaves this helper but not the test that called it.
  void modelOf(AlgResultID* id) {
    model_ = new Model("m", nullptr);
    model_->AddRef();
    model_->SetAlgResultSource(id->GetAlgResRootHDtm());
    ASSERT_EQ(model_->PrepareAlgLinkedMod(), 1u);
  }
  AlgResultID* predict() {
    AlgResultID* id = entry_->AlgPredict(set_, model_);
    if (id) ids_.push_back(id);
    return id;
  }
  // The result is held before the cast, so an object that turns out not to be a matrix is still
  // kept until TearDown. Null passes through as null.
  Matrix* verb(AlgResultID* id, ULONG v, ULONG a, ULONG b = 0) {
    DataType* d = driver_->DoAlgVerb(v, id, a, b);
    if (d) held_.push_back(Counted<DataType>::Hold(d));
    return dynamic_cast<Matrix*>(d);
  }
  // Looks in the folder named after the Y, such as "2" for y = 2, and asks for availability first
  // so that a missing item gives null. Unlike verb, it takes no hold on what it returns.
  Matrix* item(AlgResultID* id, const char* name, ULONG y) {
    const std::string sub = std::to_string(y);
    return qemAlgResAvailable(id, name, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub.c_str()))
                                                     : nullptr;
  }
  Matrix* keep(Matrix* m) {
    if (m) held_.push_back(Counted<DataType>::Hold(m));
    return m;
  }
  ULONG resultsInSet() {
    Exclude* s = qemXSMGet(set_);
    MvEnum* handles = s ? s->EnumAlgResHandles() : nullptr;
    const ULONG n = handles ? handles->Size() : 0;
    delete handles;
    return n;
  }
  // Searches depth first below the node; the node's own data isn't looked at. A null node gives
  // false, which also ends the recursion.
  static bool hasPlot(Datum* node, const std::string& name) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if ((p && name == p->GetDisplayName()) || hasPlot(node->Child(k), name)) return true;
    }
    return false;
  }
  // Checks pointers, then sizes, then cells, as each step relies on the one before. The tolerance
  // scales with the largest cell of b but never drops below that of 1: at 1e-5, a largest cell of
  // 50 allows 5e-4 and one of 0.2 allows 1e-5.
  static void expectSame(Matrix* a, Matrix* b, const std::string& what, double tolerance = 1e-5) {
    ASSERT_NE(a, nullptr) << what;
    ASSERT_NE(b, nullptr) << what;
    ASSERT_EQ(a->GetCols(), b->GetCols()) << what;
    ASSERT_EQ(a->GetRows(), b->GetRows()) << what;
    double diff = 0, size = 0;
    for (ULONG c = 1; c <= a->GetCols(); ++c)
      for (ULONG r = 1; r <= a->GetRows(); ++r) {
        diff = std::max(diff, std::fabs(double(a->Get(c, r)) - b->Get(c, r)));
        size = std::max(size, std::fabs(double(b->Get(c, r))));
      }
    EXPECT_LE(diff, tolerance * std::max(1.0, size)) << what;
  }

  // The checks both regressions' predictions share. A model of a run predicts the run's own
  // calibration set as the run fitted it, with the error analysis of a perfect match.
  void expectTheCalibrationSetPredictedAsFitted() {
    usePrefs();
    float v = 0, lo = 0, hi = 0;
    // The preference has to be missing at this point, or the check at the end could not show that
    // the prediction added it.
    ASSERT_FALSE(prefs_->GetPrefFloatParams("Prediction Options", "Regression PInv Tolerance", v, lo, hi));
    AlgResultID* fitted = run(4);
    ASSERT_NE(fitted, nullptr);
    modelOf(fitted);
    std::string why;
    AlgResultID* id = predict();
    // The newest error is fetched right after the prediction, so a null result is reported with
    // its reason.
    testkit::NewestError(nullptr, &why);
    ASSERT_NE(id, nullptr) << why;
    for (const char* name : {"INFO", "AdjustType", "AdjustNumberPerClass", "AdjustPiecewiseWindowPts", "PredProbLimit",
                             "Model Version UINT", "YVar Name Match", "ModelNumSamps", "IDoAlgPredict"})
      EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
    EXPECT_FALSE(qemAlgResAvailable(id, "AdjustedTransformedXBlock", nullptr));
    auto* match = dynamic_cast<Vector*>(qemGetAlgResult(id, "YVar Name Match", nullptr));
    ASSERT_NE(match, nullptr);
    ASSERT_EQ(match->Size(), 2u);
    // Entry i holds the number of the target's Y that matches the model's Y i; 0 stands for no
    // match.
    EXPECT_EQ(match->Get(1), 1.0f);
    EXPECT_EQ(match->Get(2), 2.0f);
    for (ULONG y = 1; y <= 2; ++y) {
      SCOPED_TRACE(y);
      const ULONG f = driver_->GetOptimalComponents(fitted->GetAlgResRootHDtm(), y);
      EXPECT_EQ(driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), y), f);
      for (const char* name : {"ScoreStats", "Factor Select", "Projected Scores", "Model Residual ESS Vector"})
        EXPECT_NE(item(id, name, y), nullptr) << name;
      Matrix* fit = verb(fitted, kFitVerb, y);
      Matrix* predicted = keep(driver_->GetPdtItem(id, 4, y, f));
      ASSERT_TRUE(fit && predicted);
      ASSERT_EQ(predicted->GetRows(), kSamples);
      double diff = 0, size = 0;
      for (ULONG s = 1; s <= kSamples; ++s) {
        // Column 2 of the fit holds the fitted values, one row per sample, and the prediction has
        // them in column 1.
        diff = std::max(diff, std::fabs(double(predicted->Get(1, s)) - fit->Get(2, s)));
        size = std::max(size, std::fabs(double(fit->Get(2, s))));
      }
      EXPECT_LE(diff, 1e-5 * size);
      // The scores projected are the run's own.
      Matrix* scores = item(fitted, "Score", y);
      expectSame(item(id, "Projected Scores", y), scores, "projected scores", 1e-4);
    }
    // One column per matched Y: RMSEP is RMSEC, no bias, r is r Cal, row 9 the model residual.
    Matrix* errors = verb(id, kErrorAnalysisVerb, 0);
    ASSERT_NE(errors, nullptr);
    ASSERT_EQ(errors->GetCols(), 2u);
    ASSERT_EQ(errors->GetRows(), 9u);
    for (ULONG y = 1; y <= 2; ++y) {
      const ULONG f = driver_->GetOptimalComponents(id->GetAlgResRootHDtm(), y);
      Matrix* cal = item(fitted, "Errors", y);
      ASSERT_NE(cal, nullptr);
      // Get takes the column first. The error analysis has a column per Y and a row per figure,
      // while the calibration's "Errors" has a column per figure and a row per factor count, hence
      // the swapped indexes.
      EXPECT_NEAR(errors->Get(y, 1), cal->Get(4, f), 1e-5 * cal->Get(4, f)) << "RMSEP " << y;
      EXPECT_NEAR(errors->Get(y, 3), 0.0, 1e-5) << "Bias " << y;
      EXPECT_NEAR(errors->Get(y, 5), cal->Get(6, f), 1e-5) << "r " << y;
      Matrix* ess = item(id, "Model Residual ESS Vector", y);
      ASSERT_NE(ess, nullptr);
      EXPECT_EQ(errors->Get(y, 9), ess->Get(1, f)) << y;
    }
    // The tolerance the preferences lacked is there now, its value and both limits 0.0001.
    ASSERT_TRUE(prefs_->GetPrefFloatParams("Prediction Options", "Regression PInv Tolerance", v, lo, hi));
    EXPECT_FLOAT_EQ(v, 0.0001f);
    EXPECT_FLOAT_EQ(lo, 0.0001f);
    EXPECT_FLOAT_EQ(hi, 0.0001f);
    for (const char* name : {"Y Predictions", "Error Analysis", "Factor Select", "Y Fit", "X Residuals",
                             "X Reconstructed", "Notes"})
      EXPECT_TRUE(hasPlot(id->GetAlgResRootDatum(), name)) << name;
  }

  // A target without the model's Ys sends no match and gets no error analysis; a model of version
  // 203 gives no score statistics and no factor selection.
  void expectNoMatchAndAnOldModelToLeaveOutItems() {
    AlgResultID* fitted = run(3);
    ASSERT_NE(fitted, nullptr);
    modelOf(fitted);
    // The set is swapped after the fit, which needed the Ys. Columns 8 and 9 are left out, so
    // predict sees X alone.
    set_ = makeSet("no Ys", {kXVars + 1, kXVars + 2}, {});
    model_->GetRecord()->SetModelVersion(203);
    std::string why;
    AlgResultID* id = predict();
    testkit::NewestError(nullptr, &why);
    ASSERT_NE(id, nullptr) << why;
    auto* match = dynamic_cast<Vector*>(qemGetAlgResult(id, "YVar Name Match", nullptr));
    ASSERT_NE(match, nullptr);
    EXPECT_EQ(match->Get(1), 0.0f);
    EXPECT_EQ(match->Get(2), 0.0f);
    EXPECT_FALSE(hasPlot(id->GetAlgResRootDatum(), "Error Analysis"));
    EXPECT_FALSE(hasPlot(id->GetAlgResRootDatum(), "Factor Select"));
    EXPECT_TRUE(hasPlot(id->GetAlgResRootDatum(), "Y Fit"));
    for (ULONG y = 1; y <= 2; ++y) {
      EXPECT_EQ(item(id, "ScoreStats", y), nullptr);
      EXPECT_EQ(item(id, "Factor Select", y), nullptr);
      EXPECT_NE(item(id, "Projected Scores", y), nullptr);
    }
    Matrix* errors = verb(id, kErrorAnalysisVerb, 0);
    ASSERT_NE(errors, nullptr);
    // With no matched Y the matrix still exists but has no columns, so callers can't take a
    // non-null answer to mean there are figures.
    EXPECT_EQ(errors->GetCols(), 0u);
  }

  // Call it before the run whose preferences matter. The folder and the ini entry naming it are in
  // place before the UserPref is created, and the library state shares the fixture's pointer,
  // which TearDown clears before releasing.
  void usePrefs() {
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }

  Driver* driver_ = nullptr;
  UserPref* prefs_ = nullptr;
  MvName* name_ = nullptr;
  // Comes from the registry without a reference of its own, so it must not be used once the
  // registry is released.
  Alg* entry_ = nullptr;
  Model* model_ = nullptr;
  ULONG set_ = 0;
  std::vector<AlgResultID*> ids_;
  std::vector<Counted<DataType>> held_;
};

}  // namespace calibtest
