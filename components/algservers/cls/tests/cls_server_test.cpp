// The CLS servers through their class ids: a run on the included columns and Ys, its reload from
// the stored arrays, and a model made from the run that predicts new mixtures, with the name
// match deciding which Ys get an error analysis.
#include <gtest/gtest.h>

#include <random>

#include <Eigen/Dense>

#include "components/algservers/cls/tests/cls_test_data.h"
#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "interfaces/algservers/cls.h"
#include "shared/model_cls.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// rows by cols as a (cols, rows) record.
NVectorFloat* Record(const Eigen::MatrixXd& x) {
  // The first index of the record is the variable and the second the sample, so a 12 by 52 matrix
  // becomes a (52, 12) record. Values are narrowed to float on the way.
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) b->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return b;
}

// No scaling and a 0.95 confidence level; the tests vary just the validation kind.
RunOptionsCLS* Options(VALIDATING validation) {
  auto* o = new RunOptionsCLS;
  o->Init(SCALING_NONE, 0.95f, validation, 1);
  return o;
}

// Rounds through float and back, so that expected values equal what Record stores and comparisons
// don't measure the narrowing.
Eigen::MatrixXd Single(const Eigen::MatrixXd& m) { return m.cast<float>().cast<double>(); }

// Largest absolute difference relative to the largest entry of b: a difference of 0.001 against a
// maximum of 2 gives 5e-4. Mismatched or empty matrices give 1e300, so a result that Get could not
// fetch fails an upper bound instead of passing it.
double Apart(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
  if (a.rows() != b.rows() || a.cols() != b.cols() || a.size() == 0) return 1e300;
  return (a - b).cwiseAbs().maxCoeff() / std::max(1e-12, b.cwiseAbs().maxCoeff());
}

// Holds one run server and the workspace for a test. Push and PushModel record the root of each
// tree they add, and TearDown deletes those roots while sv is still held.
class ClsServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    run = static_cast<IUCLSRun*>(GetCOMInterface(CLSID_CLSRun, IID_IUCLSRun, false));
    ASSERT_NE(run, nullptr);
    // Rounded before the spectra are computed, so that the spectra are combinations of the very
    // concentrations the record will hold.
    c = Single(clstest::Concentrations(12, 21));
    // Two extra variables, 1 and 52, that the subset leaves out.
    x = Eigen::MatrixXd::Constant(12, clstest::kVariables + 2, 7.0);
    // Fills columns 1 to 50 counted from 0, leaving 0 and 51 at 7. The offset of 0.25 is scaled
    // per sample by a draw from 0.5 to 1.5, giving 0.125 to 0.375; the slope is zero.
    x.middleCols(1, clstest::kVariables) = Single(clstest::Spectra(c, 0.25, 0, 22));
  }
  // Also runs when an assertion in SetUp has failed, hence the null checks; roots is then still
  // empty, so the loop does not touch a null sv.
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  RunTree Push(const Eigen::MatrixXd& data, const Eigen::MatrixXd& y, RunOptionsCLS* options) {
    // An empty y is passed as a null record, which is how a test asks for a run without Ys. The
    // marks exclude the first and last column of whatever width the data have: 0 and 51 of 52.
    RunTree t = PushRunTree(sv, Record(data), nullptr, y.size() ? Record(y) : nullptr, nullptr,
                            ExclusionMarks(ULONG(data.cols()), {0, ULONG(data.cols() - 1)}), options);
    roots.push_back(t.root);
    return t;
  }
  // Baseline 0 asks for the server's own choice; explicit baselines count from 1, where 1 is none
  // and 2 a constant offset. The argument, where a result takes one, picks a Y counted from 1.
  template <class Server>
  Eigen::MatrixXd Get(Server* server, BYTE which, ULONG argument = 0, ULONG baseline = 0) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    // A refused result comes back as an empty matrix without failing the test, so callers can
    // check for absence by size.
    if (FAILED(server->GetResult(which, argument, baseline, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // The caller owns the array returned and must destroy it.
  SAFEARRAY* Array(const Eigen::MatrixXd& m) {
    ULONG cols = 0, rows = 0;
    return MatrixToSafeArray(m, &cols, &rows);
  }

  // The model record of the run at its best baseline, the two outer variables left out.
  STOR_VANE_ID PushModel() {
    ULONG best = 0;
    EXPECT_EQ(run->GetBestBaseline(&best), S_OK);
    auto* m = new ModelCLS("Mixtures:CLS1");
    m->SetFromAlgResult(true);
    m->SetNumSamples(12);
    m->SetXVarsTotal(ULONG(x.cols()));
    m->SetXVarsIncl(clstest::kVariables);
    m->SetNumPures(3);
    // The run counts baselines from 1 and the record from 0: best 2 is stored as 1, and the
    // prediction test reads 2 back from the server.
    m->SetBaseline(best - 1);
    m->SetMember(kClsKhat, Record(Get(run, CLS_RES_PURES)));
    m->SetMember(kClsModelResidual, Record(Get(run, CLS_RES_MODEL_RESIDUAL)));
    const Eigen::RowVectorXd means = c.colwise().mean();
    const Eigen::MatrixXd centred = c.rowwise() - means;
    m->SetMember(kClsYMeans, Record(means.transpose()));
    // The sample covariance of the 12 concentrations, hence the divisor 11.
    m->SetMember(kClsYCovariance, Record(centred.transpose() * centred / 11.0));
    m->SetColumnBitmap(ExclusionMarks(ULONG(x.cols()), {0, ULONG(x.cols() - 1)}));
    const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
    roots.push_back(root);
    return AddNode(sv, root, 9, m);
  }

  // Both stay null until SetUp obtains them, and TearDown releases them.
  IShareData* sv = nullptr;
  IUCLSRun* run = nullptr;
  // The spectra, 12 by 52, and the concentrations, 12 by 3.
  Eigen::MatrixXd x, c;
  std::vector<STOR_VANE_ID> roots;
};

// Runs with cross-validation, checks result shapes, then feeds the stored arrays to a second
// server and compares the two. The reload names baseline 3 although the run's best is 2, which
// shows that the caller's choice wins.
TEST_F(ClsServerTest, ARunFitsTheIncludedColumnsAndAReloadAnswersAsIt) {
  // A little noise, so that the diagnostics measure more than rounding.
  std::mt19937 gen(25);
  std::normal_distribution<double> noise(0, 1e-3);
  for (Eigen::Index i = 0; i < x.size(); ++i) x(i) += noise(gen);
  // The noise was added in double, so the matrix is rounded again to match its record.
  x = Single(x);
  RunTree t = Push(x, c, Options(VALIDATING_CROSS));
  ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
  ULONG best = 0;
  ASSERT_EQ(run->GetBestBaseline(&best), S_OK);
  EXPECT_EQ(best, 2u) << "a constant offset per sample";
  const struct { BYTE which; Eigen::Index rows, cols; } shapes[] = {
      {CLS_RES_PURES, 3, 50},          {CLS_RES_ERRORS, 3, 6},          {CLS_RES_X_RESIDUALS, 12, 50},
      {CLS_RES_MODEL_RESIDUAL, 5, 4},  {CLS_RES_VAL_PREDICTIONS, 12, 3}, {CLS_RES_VAL_X_RESIDUALS, 12, 50},
      {CLS_RES_Y_FIT, 12, 6},          {CLS_RES_BOUNDED_PURE, 50, 3},   {CLS_RES_OUTLIERS, 12, 4},
      {CLS_RES_THRESHOLDS, 4, 1},      {CLS_RES_REGRESSION, 50, 1},     {CLS_RES_TRANSFORMED_X, 12, 50}};
  for (const auto& s : shapes) {
    const Eigen::MatrixXd m = Get(run, s.which, 2, 0);
    EXPECT_EQ(m.rows(), s.rows) << int(s.which);
    EXPECT_EQ(m.cols(), s.cols) << int(s.which);
  }
  // Argument 1 is the first Y, so column 3 of the fit is held against the first concentration
  // column.
  const Eigen::MatrixXd fit = Get(run, CLS_RES_Y_FIT, 1, 2);
  EXPECT_LT((fit.col(3) - c.col(0)).cwiseAbs().maxCoeff(), 1e-2) << "close at the constant baseline";

  IUCLSReload* reload = nullptr;
  ASSERT_EQ(run->QueryInterface(IID_IUCLSReload, reinterpret_cast<void**>(&reload)), S_OK);
  IUCLSRun* again = static_cast<IUCLSRun*>(GetCOMInterface(CLSID_CLSRun, IID_IUCLSRun, false));
  IUCLSReload* into = nullptr;
  // again and into are two interfaces of one server, each with its own reference, so both are
  // released at the end.
  ASSERT_EQ(again->QueryInterface(IID_IUCLSReload, reinterpret_cast<void**>(&into)), S_OK);
  SAFEARRAY* pures = Array(Get(run, CLS_RES_PURES));
  SAFEARRAY* residual = Array(Get(run, CLS_RES_MODEL_RESIDUAL));
  RunTree u = Push(x, c, Options(VALIDATING_NONE));
  ASSERT_EQ(into->ReloadResults(u.options, &pures, &residual, 3), S_OK);
  // Elements 0 to 4 take the validation predictions of baselines 1 to 5, elements 5 to 9 the X
  // residuals in the same order.
  SAFEARRAY* arrays[10];
  for (int d = 0; d < 5; ++d) {
    arrays[d] = Array(Get(run, CLS_RES_VAL_PREDICTIONS, 0, ULONG(d + 1)));
    arrays[5 + d] = Array(Get(run, CLS_RES_VAL_X_RESIDUALS, 0, ULONG(d + 1)));
  }
  // The arrays have 12 rows, so 11 samples must be refused. The same arrays are then passed with
  // 12, so the refusal must leave both them and the reloaded results usable.
  EXPECT_LT(into->ReloadValidation(3, 50, 11, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5],
                                   &arrays[6], &arrays[7], &arrays[8], &arrays[9]),
            0)
      << "another sample count";
  EXPECT_NE(testkit::ServerErrorText(into, IID_IUCLSReload).find("does not fit"), std::string::npos);
  ASSERT_EQ(into->ReloadValidation(3, 50, 12, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5],
                                   &arrays[6], &arrays[7], &arrays[8], &arrays[9]),
            S_OK);
  ULONG chosen = 0;
  ASSERT_EQ(again->GetBestBaseline(&chosen), S_OK);
  EXPECT_EQ(chosen, 3u) << "the chosen baseline becomes the best";
  // Baselines are named explicitly because 0 would now mean 3 on the reloaded server and 2 on the
  // original.
  for (BYTE which : {CLS_RES_ERRORS, CLS_RES_Y_FIT, CLS_RES_OUTLIERS, CLS_RES_THRESHOLDS, CLS_RES_REGRESSION})
    for (ULONG d = 1; d <= 5; ++d) EXPECT_LT(Apart(Get(again, which, 1, d), Get(run, which, 1, d)), 1e-4) << int(which) << " " << d;
  for (SAFEARRAY* a : arrays) SafeArrayDestroy(a);
  SafeArrayDestroy(pures);
  SafeArrayDestroy(residual);
  into->Release();
  again->Release();
  reload->Release();
}

// A good run comes first; the two refusals after it must give their reason and leave its results
// readable.
TEST_F(ClsServerTest, ARunWithoutYOrWithAGapIsRefusedAndKeepsThePreviousOne) {
  Eigen::MatrixXd gap = c;
  gap(4, 2) = 1e38;  // the workspace's missing value
  ASSERT_EQ(run->RunNode(Push(x, c, Options(VALIDATING_NONE)).options, 0), S_OK);
  EXPECT_LT(run->RunNode(Push(x, Eigen::MatrixXd(), Options(VALIDATING_NONE)).options, 0), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUCLSRun).find("CLS needs at least one included Y."), std::string::npos);
  EXPECT_LT(run->RunNode(Push(x, gap, Options(VALIDATING_NONE)).options, 0), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUCLSRun).find("Y data contains missing values."), std::string::npos);
  EXPECT_EQ(Get(run, CLS_RES_PURES).rows(), 3) << "the earlier run answers";
}

// Trains on one set of mixtures and predicts six others drawn with different seeds, measured
// against two of the three Ys in swapped order.
TEST_F(ClsServerTest, AModelPredictsNewMixturesAndAnalysesTheMatchedYs) {
  ASSERT_EQ(run->RunNode(Push(x, c, Options(VALIDATING_NONE)).options, 0), S_OK);
  IUCLSPredict* server = static_cast<IUCLSPredict*>(GetCOMInterface(CLSID_CLSPredict, IID_IUCLSPredict, false));
  ASSERT_NE(server, nullptr);
  ASSERT_EQ(server->LoadModel(PushModel(), 0, 0, 1e-4f, 0, nullptr, nullptr), S_OK);
  const Eigen::MatrixXd test = Single(clstest::Concentrations(6, 23));
  // The outer columns hold -3 here against 7 in training, so a prediction that used them would
  // show it.
  Eigen::MatrixXd data = Eigen::MatrixXd::Constant(6, clstest::kVariables + 2, -3.0);
  data.middleCols(1, clstest::kVariables) = Single(clstest::Spectra(test, 0.25, 0, 24));
  // The data hold two Ys: model Y 3 at position 1, model Y 1 at position 2; model Y 2 is absent.
  Eigen::MatrixXd measured(6, 2);
  measured << test.col(2), test.col(0);
  RunTree t = Push(data, measured, nullptr);
  // One entry per model Y, giving its position in the data from 1, or 0 when absent: Y 1 is at 2,
  // Y 2 is missing, Y 3 is at 1.
  SAFEARRAY* match = Array((Eigen::MatrixXd(3, 1) << 2, 0, 1).finished());
  ASSERT_EQ(server->PredictNode(t.subset, 0.95f, &match), S_OK);
  SafeArrayDestroy(match);
  EXPECT_LT((Get(server, CLS_PDT_PREDICTIONS) - test).cwiseAbs().maxCoeff(), 1e-4) << "at the model's baseline";
  const Eigen::MatrixXd errors = Get(server, CLS_PDT_ERRORS);
  ASSERT_EQ(errors.rows(), 8);
  ASSERT_EQ(errors.cols(), 2) << "the two matched Ys";
  EXPECT_LT(errors.row(0).maxCoeff(), 1e-4) << "RMSEP";
  EXPECT_EQ(errors(7, 0), 2.0) << "the baseline";
  EXPECT_EQ(Get(server, CLS_PDT_Y_FIT, 1).cols(), 4);
  EXPECT_EQ(Get(server, CLS_PDT_Y_FIT, 2).cols(), 2) << "predicted and SPE only";
  EXPECT_EQ(Get(server, CLS_PDT_THRESHOLDS).rows(), 4);
  // 7.815 is the 95% point, matching the 0.95 passed to PredictNode.
  EXPECT_NEAR(Get(server, CLS_PDT_THRESHOLDS)(0, 0), 7.815, 2e-3) << "chi-square with 3 degrees of freedom";
  EXPECT_EQ(Get(server, CLS_PDT_ADJUSTED_X).size(), 0) << "no adjustment";
  // Baseline 1 overrides the model's own, so the per-sample offset leaks into the predicted
  // concentrations.
  EXPECT_GT(Apart(Get(server, CLS_PDT_PREDICTIONS, 0, 1), test), 1e-3) << "no baseline leaves the offset in";

  // Twenty columns against the model's 52: the width is checked on the total, excluded columns
  // included.
  RunTree narrow = Push(data.leftCols(20), Eigen::MatrixXd(), nullptr);
  EXPECT_LT(server->PredictNode(narrow.subset, 0.95f, nullptr), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUCLSPredict).find("the model was made on 52"), std::string::npos);
  server->Release();
}

}  // namespace
