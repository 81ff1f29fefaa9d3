// The PCR driver over the real workspace, data store, PCR run server and PCR prediction server:
// the registry row, the items of every Y, the regression vectors against a decomposition
// computed here, the variance column names, the completion of stored results with its checks,
// and predictions of the calibration set through a model of the run.
#include "qem/drivers/pcr/pcr_alg.h"
#include "qem/tests/reference_svd.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "interfaces/algservers/pcr.h"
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
#include "qem/models/pcr_model.h"
#include "qem/prefs/pref_functions.h"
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
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

using namespace calibtest;

// The shared calibration fixture is bound to PCRAlg as the driver and PcrModel as its model. Run,
// item, verb, table and predict are shared helpers, so a change to the shared table or its sizes
// also changes the reference values that the numeric tests compute from it.
class PcrAlgTest : public CalibrationDriverFixture<PCRAlg, PcrModel> {};

// The row at index 5 holds the driver whose algorithm ID is 6, so here the table position is one
// below the ID. Moving the row breaks this test even when the driver itself is unchanged.
TEST_F(PcrAlgTest, TheRegistryRowMakesThisDriver) {
  AlgTableRow* rows = qemASMTable();
  ASSERT_NE(rows[5].maker, nullptr);
  EXPECT_STREQ(rows[5].name, "PCR");
  AlgorithmServer* made = rows[5].maker();
  // The maker returns the base type, so only the cast proves which driver the row really builds.
  ASSERT_NE(dynamic_cast<PCRAlg*>(made), nullptr);
  EXPECT_EQ(made->GetAlgoID(), 6u);
  EXPECT_STREQ(made->ShortName(), "PCR");
  EXPECT_STREQ(made->GetOptionsDlgName(), "PCR_OPTIONS_DLG");
  EXPECT_EQ(made->VerbList()->Size(), 30u);
  delete made;
}

// Every Y gets its items; the regression vectors of 1..5 factors are V_k S_k^-1 U_k' y~ of the
// centred table values decomposed here.
TEST_F(PcrAlgTest, ARunGivesTheItemsAndTheRegressionVectorsOfTheDecomposition) {
  // The newest declared error is read straight after the run, so that a null result fails with the
  // driver's own text in the message.
  std::string why;
  AlgResultID* id = run(5);
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  for (const char* name : {"INFO", "IDoAlgRun", "xMeans", "xNorms", "yMeans", "yNorms"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  // Stored results number the Ys from 1, as sub-results named "1" and "2". The run server numbers
  // them from 0, which is why the loop over the server further down starts at 0.
  for (ULONG y = 1; y <= 2; ++y)
    for (const char* name : {"Score", "U", "V", "S", "Eigenvalues Matrix", "UY", "Errors", "OutlierDiagThresholds",
                             "ResSumSquares"})
      EXPECT_NE(item(id, name, y), nullptr) << name << y;
  // No validation was requested for this run, so the validated predictions must be absent. The
  // cross-validated run in a later test expects them.
  EXPECT_EQ(item(id, "PredVal", 1), nullptr);
  Matrix* t = table()->GetMatrix();
  Eigen::MatrixXd x(kSamples, kXVars), ys(kSamples, 2);
  for (ULONG r = 1; r <= kSamples; ++r) {
    // Matrix::Get takes the column first and then the row, both from 1, while Eigen takes the row
    // first, from 0. So x(0, 2) is filled from Get(3, 1). The Y columns follow the X columns,
    // which makes Y 1 column kXVars + 1.
    for (ULONG c = 1; c <= kXVars; ++c) x(r - 1, c - 1) = t->Get(c, r);
    for (ULONG c = 1; c <= 2; ++c) ys(r - 1, c - 1) = t->Get(kXVars + c, r);
  }
  // Both blocks are centred, so the vector wanted below has no intercept term.
  x.rowwise() -= x.colwise().mean();
  ys.rowwise() -= ys.colwise().mean();
  Eigen::BDCSVD<Eigen::MatrixXd> svd(x, Eigen::ComputeThinU | Eigen::ComputeThinV);
  auto* server = static_cast<IUPCRRun*>(driver_->GetEngineObject(id, false));
  ASSERT_NE(server, nullptr);
  for (ULONG y = 0; y < 2; ++y)
    for (ULONG k = 1; k <= 5; ++k) {
      // The sign of a singular vector pair is arbitrary, but u and v flip together, so it cancels
      // in the product. That is why regression vectors can be compared directly, where scores or
      // loadings from two decompositions could differ in sign.
      const Eigen::MatrixXd vk = svd.matrixV().leftCols(k), uk = svd.matrixU().leftCols(k);
      const Eigen::VectorXd want =
          vk * svd.singularValues().head(k).cwiseInverse().asDiagonal() * (uk.transpose() * ys.col(y));
      // The item is asked for by zero-based Y and factor count. It comes back as one column with a
      // row per X variable, hence Get(1, r) below.
      Counted<Matrix> b = Counted<Matrix>::Hold(PCRAlg::GetRunItem(server, PCR_MAT_REGRESSION, y, k));
      ASSERT_TRUE(b);
      ASSERT_EQ(b->GetRows(), kXVars);
      Eigen::VectorXd got(kXVars);
      for (ULONG r = 1; r <= kXVars; ++r) got(r - 1) = b->Get(1, r);
      // The bound is relative to the length of the wanted vector, so it holds for Ys of any size.
      // Matrix elements are single precision, which rules out a comparison at double precision.
      EXPECT_LE((got - want).norm(), 1e-4 * want.norm()) << y << " " << k;
    }
}

// At full rank the regression vector is the least-squares one; leave-one-out RMSEV of 1..5
// factors equals a refit of the decomposition on each set of the other samples.
TEST_F(PcrAlgTest, FullRankIsLeastSquaresAndLeaveOneOutMatchesARefitPerSample) {
  // With as many factors as X columns nothing is truncated, so principal component regression and
  // least squares must agree. The same run is cross-validated, which supplies the errors checked
  // in the second half.
  AlgResultID* id = run(kXVars, VALIDATING_CROSS);
  ASSERT_NE(id, nullptr);
  Matrix* t = table()->GetMatrix();
  Eigen::MatrixXd x(kSamples, kXVars);
  Eigen::VectorXd y(kSamples);
  for (ULONG r = 1; r <= kSamples; ++r) {
    for (ULONG c = 1; c <= kXVars; ++c) x(r - 1, c - 1) = t->Get(c, r);
    y(r - 1) = t->Get(kXVars + 1, r);
  }
  auto* server = static_cast<IUPCRRun*>(driver_->GetEngineObject(id, false));
  ASSERT_NE(server, nullptr);
  {
    const Eigen::MatrixXd xc = x.rowwise() - x.colwise().mean();
    const Eigen::VectorXd yc = y.array() - y.mean();
    // The reference is solved by QR instead of a singular value decomposition, so it does not
    // share the method under test. The tolerance is wider than for 1 to 5 factors because dividing
    // by the smallest singular values magnifies rounding.
    const Eigen::VectorXd want = xc.colPivHouseholderQr().solve(yc);
    Counted<Matrix> b = Counted<Matrix>::Hold(PCRAlg::GetRunItem(server, PCR_MAT_REGRESSION, 0, kXVars));
    ASSERT_TRUE(b);
    Eigen::VectorXd got(kXVars);
    for (ULONG r = 1; r <= kXVars; ++r) got(r - 1) = b->Get(1, r);
    EXPECT_LE((got - want).norm(), 1e-3 * want.norm());
  }
  // One running sum of squared prediction errors for each factor count, with k factors kept at
  // index k - 1.
  Eigen::VectorXd press = Eigen::VectorXd::Zero(5);
  for (Eigen::Index out = 0; out < Eigen::Index(kSamples); ++out) {
    Eigen::MatrixXd xt(kSamples - 1, kXVars);
    Eigen::VectorXd yt(kSamples - 1);
    // The write position k advances only for samples that are kept. With out = 1, source rows 0, 2
    // and 3 land in rows 0, 1 and 2. The increment sits in the second assignment, so X and Y use
    // the same row.
    for (Eigen::Index r = 0, k = 0; r < Eigen::Index(kSamples); ++r)
      if (r != out) xt.row(k) = x.row(r), yt(k++) = y(r);
    // The means come from the kept samples only. Centring with the means of the whole table would
    // let the left-out sample influence its own prediction, and the errors would no longer match a
    // true refit.
    const Eigen::RowVectorXd mx = xt.colwise().mean();
    const double my = yt.mean();
    xt.rowwise() -= mx;
    Eigen::BDCSVD<Eigen::MatrixXd> svd(xt, Eigen::ComputeThinU | Eigen::ComputeThinV);
    for (Eigen::Index k = 1; k <= 5; ++k) {
      const Eigen::VectorXd b = svd.matrixV().leftCols(k) * svd.singularValues().head(k).cwiseInverse().asDiagonal() *
                                (svd.matrixU().leftCols(k).transpose() * (yt.array() - my).matrix());
      // The left-out row is centred with the training means, and the training Y mean is added
      // back, so the error is in the original units of Y.
      const double e = (x.row(out) - mx).dot(b) + my - y(out);
      press(k - 1) += e * e;
    }
  }
  Matrix* errors = item(id, "Errors", 1);
  ASSERT_NE(errors, nullptr);
  for (ULONG k = 1; k <= 5; ++k) {
    // The sum is divided by the number of samples, with no correction for the factors used. A sum
    // of 0.36 over 4 samples would give the root of 0.09, which is 0.3. The stored table keeps
    // this in column 1, with row k for k factors.
    const double want = std::sqrt(press(k - 1) / double(kSamples));
    EXPECT_NEAR(errors->Get(1, k), want, 1e-4 * want) << k;
  }
}

TEST_F(PcrAlgTest, OptionsPreferencesComparisonAndInfo) {
  usePrefs();
  driver_->LoadDefaultOptions();
  CALOptions* o = driver_->Current();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->GetScaling(), static_cast<SCALING>(2));
  EXPECT_EQ(o->GetComponents(), 10u);
  EXPECT_FLOAT_EQ(o->GetProbThreshold(), 0.95f);
  // Both values differ from those just loaded or checked, so the reload below can only pass if it
  // reads what was saved: scaling goes from 2 to 1 and leave-out becomes 7.
  o->SetScaling(static_cast<SCALING>(1));
  o->SetLeaveOut(7);
  driver_->SaveOptionsAsPrefs();
  EXPECT_EQ(qemUserPrefUIntGet("PCR_Options", "PCR_LeaveOut", "1/1/100"), 7u);
  EXPECT_EQ(qemUserPrefUIntGet("PCR_Options", "PCR_Scaling", "2/0/5"), 1u);
  driver_->LoadDefaultOptions();
  EXPECT_EQ(driver_->Current()->GetScaling(), static_cast<SCALING>(1));
  EXPECT_EQ(driver_->Current()->GetLeaveOut(), 7u);

  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  AlgContext context;
  // The comparison finds the stored result through the context's handle, so this must be set
  // before CompareOptions is called.
  context.hResult = id->GetAlgResRootHDtm();
  Counted<Options> same = Counted<Options>::Hold(driver_->CopyOptions(false));
  EXPECT_TRUE(driver_->CompareOptions(same.get(), &context));
  auto* c = static_cast<CALOptions*>(same.get());
  // The edits build up on one copy. The changed probability alone must still compare equal. After
  // that, 4 components against the 3 of the run must not, so the second refusal comes from the
  // component count.
  c->SetProbThreshold(0.5f);
  EXPECT_TRUE(driver_->CompareOptions(same.get(), &context)) << "the probability is not compared";
  c->SetComponents(4);
  EXPECT_FALSE(driver_->CompareOptions(same.get(), &context));
  MvNames* info = driver_->GetAlgInfo(&context);
  ASSERT_NE(info, nullptr);
  ASSERT_GE(info->Size(), 1u);
  EXPECT_NE(std::string(info->Ref(info->GetBaseIndex())).find("PCR"), std::string::npos);
  info->Release();
}

TEST_F(PcrAlgTest, VarianceNamesCarryRScoreAfterCumulative) {
  for (ULONG kind : {0u, 1u}) {
    // The caller owns the returned list and releases it. A null result ID is enough here because
    // the names are wanted without any run.
    MvNames* names = driver_->GenVarianceColumnNames(kind, nullptr);
    ASSERT_NE(names, nullptr);
    // One name is inserted into the base's lists for kinds 0 and 1, so 9 and 13 stand for base
    // lists of 8 and 12. Other kinds pass through unchanged, as kind 3 below shows with its single
    // name.
    EXPECT_EQ(names->Size(), kind == 0 ? 9u : 13u);
    EXPECT_STREQ(names->Ref(names->GetBaseIndex() + 2), "Cumulative");
    EXPECT_STREQ(names->Ref(names->GetBaseIndex() + 3), "rScore");
    names->Release();
  }
  MvNames* rmsec = driver_->GenVarianceColumnNames(3, nullptr);
  ASSERT_NE(rmsec, nullptr);
  EXPECT_EQ(rmsec->Size(), 1u);
  rmsec->Release();
}

TEST_F(PcrAlgTest, ValidationAddsItsItemsAndTheVerbsAnswer) {
  AlgResultID* id = run(4, VALIDATING_CROSS);
  ASSERT_NE(id, nullptr);
  for (ULONG y = 1; y <= 2; ++y)
    for (const char* name : {"PredVal", "ESSValidated", "MahalDistValidated"}) EXPECT_NE(item(id, name, y), nullptr);
  // These numbers are positions in the driver's verb list, so reordering the list changes what is
  // asked here. The second group must answer null even though the run is complete and validated.
  for (ULONG v : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 8u, 10u, 13u}) EXPECT_NE(verb(id, v, 1), nullptr) << v;
  for (ULONG v : {7u, 9u, 16u, 29u}) EXPECT_EQ(verb(id, v, 1), nullptr) << v;
  EXPECT_TRUE(hasPlot(id->GetAlgResRootDatum(), "X Preprocessed"));
  EXPECT_TRUE(hasPlot(id->GetAlgResRootDatum(), "Factor Select"));
}

// What a project file does not keep: the run server, and here also the eigenvalues.
void asRead(AlgResultID* id) {
  Datum* root = id->GetAlgResRootDatum();
  // With the server gone, completion has to provide a new one from the stored items. If it stayed,
  // the later checks could be answered by the engine that made the result.
  if (Datum* server = root->GetDatum("IDoAlgRun")) root->Remove(server);
  for (ULONG i = 1; i <= 2; ++i) {
    Datum* sub = root->GetDatum(std::to_string(i).c_str());
    for (const char* name : {"Eigenvalues Matrix", "Eigenvalues Vector"})
      if (Datum* d = sub ? sub->GetDatum(name) : nullptr) sub->Remove(d);
  }
}

// A sub-result or item that is not there is passed over without a failure, so a misspelt name
// would leave the result intact and the test would not be testing the loss it describes.
void removeItem(AlgResultID* id, ULONG y, const char* name) {
  Datum* sub = id->GetAlgResRootDatum()->GetDatum(std::to_string(y).c_str());
  if (Datum* d = sub ? sub->GetDatum(name) : nullptr) sub->Remove(d);
}

TEST_F(PcrAlgTest, AStoredResultCompletesAndAnswersItsVerbsAsBefore) {
  for (VALIDATING validation : {VALIDATING_NONE, VALIDATING_CROSS}) {
    SCOPED_TRACE(validation);
    AlgResultID* id = run(4, validation);
    ASSERT_NE(id, nullptr);
    const ULONG verbs[] = {0, 1, 2, 3, 4, 5, 6, 8, 25};
    // The answers are taken while the original server is still attached, and held so that they
    // outlive its removal.
    std::vector<Counted<Matrix>> before;
    for (ULONG v : verbs) before.push_back(Counted<Matrix>::Hold(static_cast<Matrix*>(driver_->DoAlgVerb(v, id, 2, 2))));
    // This is a copy, because asRead removes the stored matrix that item returns.
    Counted<Matrix> eigen = Counted<Matrix>::Hold(new Matrix(item(id, "Eigenvalues Matrix", 1)));
    asRead(id);
    // A zero probability stands for a record without a usable one. Completion is expected to put
    // 0.95 in its place.
    FactorBasedReg::RecordOf(id->GetBaseRes())->SetProbThreshold(0);
    std::string why;
    const ULONG done = entry_->CompleteLoading(id);
    testkit::NewestError(nullptr, &why);
    ASSERT_EQ(done, 1u) << why;
    EXPECT_FLOAT_EQ(FactorBasedReg::RecordOf(id->GetBaseRes())->GetProbThreshold(), 0.95f);
    for (size_t k = 0; k < before.size(); ++k) {
      Counted<Matrix> after = Counted<Matrix>::Hold(static_cast<Matrix*>(driver_->DoAlgVerb(verbs[k], id, 2, 2)));
      expectSame(after.get(), before[k].get(), "verb " + std::to_string(verbs[k]), 1e-5);
    }
    expectSame(item(id, "Eigenvalues Matrix", 1), eigen.get(), "Eigenvalues Matrix", 1e-5);
    // Y 1's missing eigenvalues are the squares of S's diagonal: the run's first column.
    auto* values = dynamic_cast<Vector*>(qemGetAlgResult(id, "Eigenvalues Vector", "1"));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->Size(), eigen->GetRows());
    // The tolerance is relative for values above 1 and absolute below. An eigenvalue of 50 may
    // differ by 0.005 and one of 0.01 by 0.0001, so tiny eigenvalues do not fail on rounding.
    for (ULONG k = 1; k <= values->Size(); ++k)
      EXPECT_NEAR(values->Get(k), eigen->Get(1, k), 1e-4 * std::max(1.0f, eigen->Get(1, k))) << k;
  }
}

TEST_F(PcrAlgTest, AnOldFilesSingleDecompositionIsCopiedUnlessItHasOsc) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  asRead(id);
  // Principal components depend on X alone, so without OSC the decomposition of Y 1 also serves Y
  // 2. The zero tolerance below demands an exact copy, not a recomputed decomposition.
  for (const char* name : {"V", "U", "S", "Score"}) removeItem(id, 2, name);
  ASSERT_EQ(entry_->CompleteLoading(id), 1u);
  for (const char* name : {"V", "U", "S", "Score"}) expectSame(item(id, name, 2), item(id, name, 1), name, 0);

  // A fresh run is needed, since the first has already been completed and repaired.
  AlgResultID* osc = run(3);
  ASSERT_NE(osc, nullptr);
  asRead(osc);
  for (const char* name : {"V", "U", "S", "Score"}) removeItem(osc, 2, name);
  // Only the recorded component count is changed, with no correction actually computed. The record
  // alone must be enough to make completion refuse to copy.
  FactorBasedReg::RecordOf(osc->GetBaseRes())->SetOSCComponents(1);
  // Earlier errors are cleared, so the loop below sees only those declared by this completion.
  dropErrors();
  EXPECT_EQ(entry_->CompleteLoading(osc), 0u);
  bool named = false;
  std::string why, source;
  // A refusal may declare several errors, so the queue is drained to its end. Text and source must
  // match in the same error, and a match once found is kept.
  while (testkit::TakeError(&source, &why))
    named = named || (why == "PCR results are invalid due to improper OSC implementation" && source == "FinalizeLoad");
  EXPECT_TRUE(named);
}

TEST_F(PcrAlgTest, AStoredResultLackingWhatItNeedsIsRefusedWithItsText) {
  // A case spoils Y 1 in one way: either the named item is removed, or item is null and the Errors
  // matrix is replaced by one of the wrong width.
  struct Case {
    const char* item;
    bool fiveColumns;
    const char* text;
  } cases[] = {{"Score", false, "File lacks a PCR scores result."},
               {"ResSumSquares", false, "File lacks a PCR model residual."},
               {nullptr, true, "File contains an invalid PCR Error matrix."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    AlgResultID* id = run(3);
    ASSERT_NE(id, nullptr);
    asRead(id);
    if (c.item) removeItem(id, 1, c.item);
    if (c.fiveColumns) {
      // Columns come first, so this is 5 columns by 3 rows, with a row for each factor of the run.
      // Only the width is wrong, which keeps the refusal tied to that check.
      auto* narrow = new Matrix(5, 3);
      removeItem(id, 1, "Errors");
      ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "Errors", narrow, "1", true));
    }
    dropErrors();
    EXPECT_EQ(entry_->CompleteLoading(id), 0u);
    bool named = false;
    std::string why, source;
    while (testkit::TakeError(&source, &why)) named = named || (why == c.text && source == "AbortFileLoad");
    EXPECT_TRUE(named);
  }
}

TEST_F(PcrAlgTest, PredictingTheCalibrationSetGivesTheRunsFitAndAPerfectErrorAnalysis) {
  expectTheCalibrationSetPredictedAsFitted();
}

TEST_F(PcrAlgTest, NoMatchedYAndAnOldModelLeaveOutTheirItems) {
  expectNoMatchAndAnOldModelToLeaveOutItems();
}

TEST_F(PcrAlgTest, AnUninstalledServerLeavesNoResultSet) {
  AlgResultID* fitted = run(3);
  ASSERT_NE(fitted, nullptr);
  modelOf(fitted);
  // The count is taken after the fit and the model are made, so any later difference comes from
  // the failed prediction.
  const ULONG before = resultsInSet();
  RefusingFactory refusing;
  DWORD cookie = 0;
  // Registering a class object for the prediction server's class ID makes its creation in this
  // process fail without touching the installed server.
  ASSERT_EQ(CoRegisterClassObject(CLSID_PCRPredict, &refusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  dropErrors();
  EXPECT_EQ(predict(), nullptr);
  // The factory lives on the stack, so its registration must end before this scope does. Revoking
  // it also gives later tests the real server back.
  CoRevokeClassObject(cookie);
  EXPECT_EQ(resultsInSet(), before);
  bool named = false;
  std::string why, source;
  while (testkit::TakeError(&source, &why))
    named = named || (why == "Could not get the IUPCRPredict interface" && source == "PCRAlg :: DoPredictions");
  EXPECT_TRUE(named);
}

TEST_F(PcrAlgTest, PredictionsAndCompletionWithoutAResultAreRefused) {
  AlgContext context;
  // An empty context has neither a result nor a model. Prediction must answer null and completion
  // false, with at least one error declared between them.
  EXPECT_EQ(driver_->Predict(&context), nullptr);
  EXPECT_FALSE(driver_->CompleteLoading(nullptr, &context));
  EXPECT_NE(testkit::TakeError(), 0u);
  dropErrors();
}

}  // namespace
