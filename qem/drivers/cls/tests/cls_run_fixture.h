#pragma once
// A CLS driver in a registry of its own over mixtures written plainly: three Gaussian bands on
// 50 variables, 18 samples whose three Ys are their concentrations (samples 1-12 calibrate,
// 13-18 are for prediction), with an optional per-sample offset, linear drift or noise; the CLS
// run and prediction servers; runs of it and its model.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "interfaces/algservers/cls.h"
#include "platform/com/safearray.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/counted.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/cls/cls_results.h"
#include "platform/kernel/ini_file.h"
#include "qem/library/library_state.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/models/cls_model.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/selection_set_manager.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"

namespace qemtest {

class ClsRunFixture : public qemtest::ChartFixture {
 protected:
  static constexpr ULONG kVars = 50, kYs = 3, kSamples = 18, kCalibration = 12;

  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    // Preferences of the test's own, as the predictions read their tolerance from them.
    std::filesystem::create_directory(root_ / "prefs");
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    qemLibraryState().prefs = new UserPref;
    qemLibraryState().prefs->AddRef();
    qemLibraryState().selections = new SelectionSetManager;  // the chosen-baseline store
    qemLibraryState().selections->AddRef();
    makeTable(kVars, 0, kYs, kSamples);
    fill(0, 0, 0);
    calibration_ = makeSet("cal", {}, {13, 14, 15, 16, 17, 18});
    test_ = makeSet("test", {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    driver_ = new CLSAlg;
    name_ = new MvName("CLS", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(9, name_, driver_, 1), 0);
    entry_ = state.algorithms->Get(ALGO_ID(9));
    ASSERT_NE(entry_, nullptr);
  }
  void TearDown() override {
    if (model_) model_->Release();
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    state.selections->Release();
    state.selections = nullptr;
    name_->Release();
    qemCSDestroy();
    qemLibraryState().prefs->Release();
    qemLibraryState().prefs = nullptr;
    ChartFixture::TearDown();
  }

  // Band a (0-2) at variable j (1-50).
  static double pure(int a, ULONG j) {
    const double centre[] = {15, 25, 34}, width[] = {5, 6, 4};
    const double d = (double(j) - centre[a]) / width[a];
    return std::exp(-0.5 * d * d);
  }
  // Concentration of Y a (0-2) in sample s (1-18), between 0.1 and 1.
  static double concentration(int a, ULONG s) {
    const double u = std::sin(12.9898 * double(s) + 78.233 * double(a + 1)) * 43758.5453;
    return 0.1 + 0.9 * (u - std::floor(u));
  }
  // Each sample's spectrum plus offset_s + slope_s (j - 25) and a little deterministic noise.
  void fill(double offset, double slope, double noise) {
    Matrix* m = table()->GetMatrix();
    for (ULONG s = 1; s <= kSamples; ++s) {
      const double scale = 0.5 + 0.07 * double(s % 15);
      for (ULONG j = 1; j <= kVars; ++j) {
        double x = offset * scale + slope * scale * (double(j) - 25) + noise * std::sin(7.1 * double(s) + 3.3 * double(j));
        for (int a = 0; a < int(kYs); ++a) x += concentration(a, s) * pure(a, j);
        m->Set(j, s, float(x));
      }
      for (int a = 0; a < int(kYs); ++a) m->Set(kVars + ULONG(a) + 1, s, float(concentration(a, s)));
    }
  }

  AlgResultID* run(VALIDATING validation = VALIDATING_NONE, ULONG leaveOut = 1, ULONG set = 0) {
    auto* o = new CLSOptions;
    o->AddRef();
    o->SetValidation(validation);
    o->SetLeaveOut(leaveOut);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set ? set : calibration_, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  CLSResTR* record(AlgResultID* id) { return dynamic_cast<CLSSETRes*>(id->GetBaseRes())->GetResTR(); }
  // What a verb answers, held by the test.
  Counted<DataType> verb(ULONG number, AlgResultID* id, ULONG index = 0) {
    return Counted<DataType>::Hold(driver_->DoAlgVerb(number, id, index, 0));
  }
  Matrix* verbMatrix(Counted<DataType>& held) { return dynamic_cast<Matrix*>(held.get()); }
  Matrix* item(AlgResultID* id, const char* name) {
    return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
  }
  // A model of the run, read from the run's record as the model manager does.
  void modelOf(AlgResultID* id) {
    auto* described = new CLSSETRes(false, record(id));
    described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
    ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "CLS", described, nullptr, true));
    model_ = new ClsModel("m", nullptr);
    model_->AddRef();
    model_->SetAlgResultSource(id->GetAlgResRootHDtm());
    ASSERT_TRUE(model_->UpdateAlgLinked());
  }
  AlgResultID* predict(ULONG set = 0) {
    AlgResultID* id = entry_->AlgPredict(set ? set : test_, model_);
    if (id) ids_.push_back(id);
    return id;
  }

  CLSAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  ClsModel* model_ = nullptr;
  ULONG calibration_ = 0, test_ = 0;
  std::vector<AlgResultID*> ids_;
};

}  // namespace qemtest
