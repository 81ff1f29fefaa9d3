/*
 * Carries a calibration driver from registration to prediction. SetUp registers a new driver and
 * fills the same table each time; run() passes options through the registry entry and starts a
 * run, modelOf() links a model to that result, and predict() applies the model to the same
 * selection set. Results and held answers stay alive until TearDown, so tests can use the returned
 * pointers without releasing them.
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

// Takes declared errors until none is left, for tests that provoke failures and do not examine
// each one.
inline void dropErrors() {
  while (testkit::TakeError()) {
  }
}

// Stands in for an uninstalled server: every creation fails.
class RefusingFactory final : public IClassFactory {
 public:
  // Hands out the object without counting a reference, which fits the constant counts below; any
  // other interface gets null and E_NOINTERFACE.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants and Release deletes nothing, so whoever creates the factory must keep
  // it alive for as long as it can be called.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// With seven X variables, table columns 1 to 7 are X and columns 8 and 9 are the two Ys.
constexpr ULONG kSamples = 14, kXVars = 7;
constexpr ULONG kFitVerb = 1, kErrorAnalysisVerb = 15;

// Samples of X variables from two hidden amounts with a little seeded noise and two Ys made of
// the amounts, under the driver's entry of the registry.
template <class Driver, class Model>
class CalibrationDriverFixture : public qemtest::ChartFixture {
 protected:
  // The order matters: the driver must exist before its short name can be read, and the registry
  // needs both before entry_ can be looked up. The table and its selection set come last.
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
    entry_ = state.algorithms->Get(ALGO_ID(Driver::kAlgoID));
    ASSERT_NE(entry_, nullptr);
    fill();
  }
  // The model, the results and the held answers go while the registry and the selection manager
  // still exist. The library state is global, so its pointers are cleared to keep a later test
  // from finding released objects.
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
  // The seed is fixed and unsigned arithmetic wraps, so the table is the same on every call. Each
  // draw lies from 0 to 0.999 in steps of 0.001, taken above the low eight bits, which repeat
  // soonest in such a generator.
  void fill() {
    makeTable(kXVars, 0, 2, kSamples);
    unsigned seed = 11;
    auto next = [&seed] {
      seed = seed * 1103515245u + 12345u;
      return float((seed >> 8) % 1000) / 1000.0f;
    };
    Matrix* t = table()->GetMatrix();
    for (ULONG r = 1; r <= kSamples; ++r) {
      const float a = next() * 4, b = next() * 2;
      // Column 1 is a + 7b and column 7 is 7a + b before noise, so the columns are mixtures of two
      // amounts and two factors carry nearly all of the X variation.
      for (ULONG c = 1; c <= kXVars; ++c) t->Set(c, r, a * float(c) + b * float(kXVars + 1 - c) + 0.3f * next());
      t->Set(kXVars + 1, r, a + 0.1f * next());
      t->Set(kXVars + 2, r, b - 0.5f * a + 0.1f * next());
    }
    set_ = makeSet("s", {}, {});
  }
  // Options and transforms are held by a local reference while the entry works with them and
  // dropped afterwards. A refused run returns null and is not recorded, so the caller must check
  // the id.
  AlgResultID* run(ULONG factors, VALIDATING validation = VALIDATING_NONE) {
    auto* o = new CALOptions;
    o->AddRef();
    o->Init();
    o->SetComponents(factors);
    o->SetValidation(validation);
    o->SetScaling(SCALING_MEAN_CENTER);
    o->SetProbThreshold(0.95f);
    o->SetPredProbLimit(0.95f);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  // Needs the id of a successful run and must come before predict(). The fixture has room for one
  // model, the one TearDown releases, so call this once in a test.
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
  // The answer is held before the cast, so one that is not a matrix is still released at TearDown
  // although the caller sees null.
  Matrix* verb(AlgResultID* id, ULONG v, ULONG a, ULONG b = 0) {
    DataType* d = driver_->DoAlgVerb(v, id, a, b);
    if (d) held_.push_back(Counted<DataType>::Hold(d));
    return dynamic_cast<Matrix*>(d);
  }
  // Sub-results are addressed by their number as text, so y = 2 looks under "2". Availability is
  // asked first, and a missing item gives null. No reference is taken here.
  Matrix* item(AlgResultID* id, const char* name, ULONG y) {
    const std::string sub = std::to_string(y);
    return qemAlgResAvailable(id, name, sub.c_str()) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, sub.c_str()))
                                                     : nullptr;
  }
  // Takes a reference until TearDown on a matrix obtained directly from the driver; null passes
  // through.
  Matrix* keep(Matrix* m) {
    if (m) held_.push_back(Counted<DataType>::Hold(m));
    return m;
  }
  // The enumeration belongs to the caller and is deleted here; an unknown set or a missing
  // enumeration counts as 0.
  ULONG resultsInSet() {
    Exclude* s = qemXSMGet(set_);
    MvEnum* handles = s ? s->EnumAlgResHandles() : nullptr;
    const ULONG n = handles ? handles->Size() : 0;
    delete handles;
    return n;
  }
  // Searches depth first through the descendants; the data of the starting node itself is not
  // examined, and a null node gives false.
  static bool hasPlot(Datum* node, const std::string& name) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if ((p && name == p->GetDisplayName()) || hasPlot(node->Child(k), name)) return true;
    }
    return false;
  }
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
    // The largest difference is measured against b's largest element, with a floor of 1: at
    // tolerance 1e-5 a peak of 200 allows 0.002, while a matrix of small values is held to an
    // absolute 1e-5. Pass the reference as b.
    EXPECT_LE(diff, tolerance * std::max(1.0, size)) << what;
  }

  // Tests that do not call this run without preferences from the fixture. TearDown clears the
  // library's pointer before dropping the reference taken here.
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
  // Obtained from the registry and not released here, so it must not be used once the registry is
  // gone.
  Alg* entry_ = nullptr;
  Model* model_ = nullptr;
  ULONG set_ = 0;
  std::vector<AlgResultID*> ids_;
  std::vector<Counted<DataType>> held_;
};

}  // namespace calibtest
