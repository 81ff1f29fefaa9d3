// PLS predictions and the completion of stored PLS results over the real workspace, data store,
// PLS run server and PLS prediction server: a model of a run predicts its own calibration set as
// the run fitted it, with the error analysis of a perfect match; a result stripped of what a
// project file does not keep completes and answers its verbs as before; an uninstalled
// prediction server leaves no result set behind.
#include "qem/drivers/pls/pls_alg.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/algservers/pls.h"
#include "platform/com/com.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/cal_opts.h"
#include "qem/algorithms/calib_res.h"
#include "qem/algorithms/counted.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/regression/tests/calibration_driver_fixture.h"
#include "qem/models/pls_model.h"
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

namespace {

using namespace calibtest;

class PlsPredictTest : public CalibrationDriverFixture<PLSAlg, PlsModel> {};

TEST_F(PlsPredictTest, PredictingTheCalibrationSetGivesTheRunsFitAndAPerfectErrorAnalysis) {
  expectTheCalibrationSetPredictedAsFitted();
}

TEST_F(PlsPredictTest, NoMatchedYAndAnOldModelLeaveOutTheirItems) {
  expectNoMatchAndAnOldModelToLeaveOutItems();
}

// The frame's node takes the one reference of a verb's answer; an answer that came with one of its
// own would never be freed.
TEST_F(PlsPredictTest, PredictionTablesComeWithoutAReferenceOfTheirOwn) {
  AlgResultID* fitted = run(3);
  ASSERT_NE(fitted, nullptr);
  modelOf(fitted);
  AlgResultID* id = predict();
  ASSERT_NE(id, nullptr);
  constexpr ULONG kYPredAllVerb = 17;
  for (ULONG v : {kErrorAnalysisVerb, kYPredAllVerb}) {
    DataType* answer = driver_->DoAlgVerb(v, id, 0, 0);
    ASSERT_NE(answer, nullptr) << "verb " << v;
    EXPECT_EQ(answer->GetRefCount(), 0) << "verb " << v;
    Counted<DataType> held = Counted<DataType>::Hold(answer);
  }
}

TEST_F(PlsPredictTest, AnUninstalledServerLeavesNoResultSet) {
  AlgResultID* fitted = run(3);
  ASSERT_NE(fitted, nullptr);
  modelOf(fitted);
  const ULONG before = resultsInSet();
  RefusingFactory refusing;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_PLSPredict, &refusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  dropErrors();
  EXPECT_EQ(predict(), nullptr);
  CoRevokeClassObject(cookie);
  EXPECT_EQ(resultsInSet(), before);
  bool named = false;
  std::string why, source;
  while (testkit::TakeError(&source, &why))
    named = named || (why == "Could not get the IUPLSPredict interface" && source == "PLSAlg :: DoPredictions");
  EXPECT_TRUE(named);
}

// What a project file does not keep: the run server, and here also the items the completion
// makes again.
void asRead(AlgResultID* id, ULONG ys) {
  Datum* root = id->GetAlgResRootDatum();
  if (Datum* server = root->GetDatum("IDoAlgRun")) root->Remove(server);
  for (ULONG i = 1; i <= ys; ++i) {
    Datum* sub = root->GetDatum(std::to_string(i).c_str());
    for (const char* name : {"Score", "Eigenvalues Matrix", "Eigenvalues Vector"})
      if (Datum* d = sub ? sub->GetDatum(name) : nullptr) sub->Remove(d);
  }
}

TEST_F(PlsPredictTest, AStoredResultCompletesAndAnswersItsVerbsAsBefore) {
  for (VALIDATING validation : {VALIDATING_NONE, VALIDATING_CROSS}) {
    SCOPED_TRACE(validation);
    AlgResultID* id = run(4, validation);
    ASSERT_NE(id, nullptr);
    const ULONG verbs[] = {0, 1, 2, 3, 4, 5, 6, 8, 25, 29, 30};
    std::vector<Counted<Matrix>> before;
    for (ULONG v : verbs) before.push_back(Counted<Matrix>::Hold(static_cast<Matrix*>(driver_->DoAlgVerb(v, id, 2, 2))));
    Counted<Matrix> scores = Counted<Matrix>::Hold(new Matrix(item(id, "Score", 2)));
    Counted<Matrix> eigen = Counted<Matrix>::Hold(new Matrix(item(id, "Eigenvalues Matrix", 2)));
    asRead(id, 2);
    FactorBasedReg::RecordOf(id->GetBaseRes())->SetProbThreshold(0);
    ASSERT_EQ(driver_->GetEngineObject(id, false), nullptr);
    std::string why;
    const ULONG done = entry_->CompleteLoading(id);
    testkit::NewestError(nullptr, &why);
    ASSERT_EQ(done, 1u) << why;
    EXPECT_FLOAT_EQ(FactorBasedReg::RecordOf(id->GetBaseRes())->GetProbThreshold(), 0.95f);
    for (size_t k = 0; k < before.size(); ++k) {
      Counted<Matrix> after = Counted<Matrix>::Hold(static_cast<Matrix*>(driver_->DoAlgVerb(verbs[k], id, 2, 2)));
      expectSame(after.get(), before[k].get(), "verb " + std::to_string(verbs[k]), 1e-5);
    }
    expectSame(item(id, "Score", 2), scores.get(), "Score", 1e-5);
    expectSame(item(id, "Eigenvalues Matrix", 2), eigen.get(), "Eigenvalues Matrix", 1e-5);
    // A result stored without its eigenvalues gets the column sums of squares of U S.
    auto* values = dynamic_cast<Vector*>(qemGetAlgResult(id, "Eigenvalues Vector", "2"));
    Matrix* u = item(id, "U", 2);
    Matrix* sv = item(id, "S", 2);
    ASSERT_TRUE(values && u && sv);
    Eigen::MatrixXd eu(u->GetRows(), u->GetCols()), es(sv->GetRows(), sv->GetCols());
    for (ULONG c = 1; c <= u->GetCols(); ++c)
      for (ULONG r = 1; r <= u->GetRows(); ++r) eu(r - 1, c - 1) = u->Get(c, r);
    for (ULONG c = 1; c <= sv->GetCols(); ++c)
      for (ULONG r = 1; r <= sv->GetRows(); ++r) es(r - 1, c - 1) = sv->Get(c, r);
    const Eigen::VectorXd want = (eu * es).colwise().squaredNorm().transpose();
    ASSERT_EQ(values->Size(), ULONG(want.size()));
    for (ULONG k = 1; k <= values->Size(); ++k) EXPECT_NEAR(values->Get(k), want(k - 1), 1e-4 * want(k - 1)) << k;
  }
}

TEST_F(PlsPredictTest, AStoredResultWithoutWhatItNeedsIsNotCompleted) {
  for (const char* missing : {"ResSumSquares", "U"}) {
    SCOPED_TRACE(missing);
    AlgResultID* id = run(3);
    ASSERT_NE(id, nullptr);
    asRead(id, 2);
    Datum* sub = id->GetAlgResRootDatum()->GetDatum("1");
    sub->Remove(sub->GetDatum(missing));
    EXPECT_EQ(entry_->CompleteLoading(id), 0u);
  }
  dropErrors();
}

}  // namespace
