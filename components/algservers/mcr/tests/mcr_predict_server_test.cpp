// The MCR prediction server through its class id: a model made from a run's arrays predicts the
// run's own data as the run resolved it, keeps only the model columns, and a model record that
// does not hold together is refused.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "components/algservers/mcr/tests/mcr_test_data.h"
#include "interfaces/algservers/mcr.h"
#include "shared/model_smcr.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// rows by cols as a (cols, rows) record.
NVectorFloat* Record(const Eigen::MatrixXd& x) {
  // The record's first dimension is the column and its second the row, the reverse of Eigen's, so
  // the indices are swapped in Set. Values are narrowed to float.
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) b->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return b;
}

// Each test starts with a finished run on the server and an empty prediction server. Models are
// built from the run's own answers, so predictions can be compared with what the run gives.
class McrPredictServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    run = static_cast<IUSMCRRun*>(GetCOMInterface(CLSID_MCRRun, IID_IUSMCRRun, false));
    server = static_cast<IUSMCRPredict*>(GetCOMInterface(CLSID_MCRPredict, IID_IUSMCRPredict, false));
    ASSERT_NE(run, nullptr);
    ASSERT_NE(server, nullptr);
    x = mcrtest::Amounts(30, 0.2, 0.8) * mcrtest::OverlappingProfiles().transpose();
    // Records hold floats, so x is rounded the same way here and equals what the servers read.
    x = x.cast<float>().cast<double>();
    auto* o = new RunOptionsSMCR;
    o->Init(SCALING_NONE, 2);
    // Marks count from 0, so 7 and 8 leave out the eighth and ninth variables. The run then works
    // on 98 of the 100.
    ASSERT_EQ(run->RunNode(Push(x, {7, 8}, o).options, 0), S_OK);
  }
  void TearDown() override {
    // The trees are deleted while sv is still held. The null checks below matter because TearDown
    // also runs after a failed assertion in SetUp.
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (server) server->Release();
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // Without options the tree serves as data to predict. Its root is noted so that TearDown can
  // delete it.
  RunTree Push(const Eigen::MatrixXd& data, std::initializer_list<ULONG> excluded, RunOptionsSMCR* options = nullptr) {
    RunTree t = PushRunTree(sv, Record(data), nullptr, nullptr, nullptr, ExclusionMarks(ULONG(data.cols()), excluded),
                            options);
    roots.push_back(t.root);
    return t;
  }
  Eigen::MatrixXd RunMatrix(BYTE which, ULONG count = 0) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    // Source is 0 throughout, since the matrices asked for here do not depend on one.
    EXPECT_EQ(run->GetBoundedResultMatrix(which, 0, count, &cols, &rows, &a), S_OK);
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  Eigen::RowVectorXd RunVector(BYTE which) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultVector(which, &a), S_OK);
    Eigen::MatrixXd m;
    std::string error;
    // GetResultVector reports no size, so the row count is read from the array's own bound, or
    // taken as 0 when no array came back.
    EXPECT_EQ(SafeArrayToMatrix(a, 1, a ? ULONG(a->rgsabound[0].cElements) : 0, m, error), S_OK) << error;
    if (a) SafeArrayDestroy(a);
    return m.col(0).transpose();
  }

  // The model record of the run at position best, variables 8 and 9 left out.
  STOR_VANE_ID PushModel(ULONG best, ULONG sources = 2) {
    auto* m = new ModelSMCR("Bands:MCR1");
    m->SetFromAlgResult(true);
    m->SetNumSamples(30);
    m->SetXVarsTotal(100);
    m->SetXVarsIncl(98);
    m->SetComponentTotal(sources);
    m->SetScaling(SCALING_NONE);
    m->SetBestSetting(best);
    m->SetNumBestSettings(kMCRPositions);
    // The row is turned into a column to get a record with one column and a row per variable, the
    // shape in which the run hands it out.
    m->SetMember(kSmcrOffset, Record(RunVector(MCR_VEC_OFFSET).transpose()));
    m->SetMember(kSmcrFactor, Record(RunVector(MCR_VEC_FACTOR).transpose()));
    m->SetMember(kSmcrScoreBounds, Record(RunMatrix(MCR_MAT_BOUNDS)));
    m->SetMember(kSmcrV, Record(RunMatrix(MCR_MAT_NORMALIZED_LOADINGS)));
    // The bitmap spans all 100 variables while the loadings, offset and factor have 98 rows. The
    // marks must be the same as in SetUp, or the rows would belong to other variables.
    m->SetColumnBitmap(ExclusionMarks(100, {7, 8}));
    const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
    roots.push_back(root);
    return AddNode(sv, root, 9, m);
  }
  Eigen::MatrixXd Get(BYTE which, ULONG count = 0) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    // A refused request gives an empty matrix, which Apart turns into a failed comparison.
    if (FAILED(server->GetPredictMatrix(which, count, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  static double Apart(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b) {
    // Differing shapes or empty matrices count as hugely apart, so no less-than check can pass on
    // them, and the coefficient-wise difference below needs equal sizes. Otherwise the result is
    // the largest difference relative to b's largest value.
    if (a.rows() != b.rows() || a.cols() != b.cols() || a.size() == 0) return 1e300;
    return (a - b).cwiseAbs().maxCoeff() / b.cwiseAbs().maxCoeff();
  }

  IShareData* sv = nullptr;
  IUSMCRRun* run = nullptr;
  IUSMCRPredict* server = nullptr;
  Eigen::MatrixXd x;
  std::vector<STOR_VANE_ID> roots;
};

TEST_F(McrPredictServerTest, PredictingTheTrainingDataGivesTheRunsScoresAndAmounts) {
  // Position 5 is not the run's own default, so amounts asked without a count show that the
  // model's chosen position is used. Asking for 21 then shows that a count overrides it.
  ASSERT_EQ(server->LoadModel(PushModel(5)), S_OK);
  // Every variable of the data arrives; the model keeps its own 98.
  ASSERT_EQ(server->PredictNode(Push(x, {}).subset), S_OK);
  // The tolerance leaves room for the model's values having passed through float.
  EXPECT_LT(Apart(Get(MCR_PDT_NORMALIZED_SCORES), RunMatrix(MCR_MAT_NORMALIZED_SCORES)), 1e-4);
  EXPECT_LT(Apart(Get(MCR_PDT_AMOUNTS), RunMatrix(MCR_MAT_AMOUNTS, 5)), 1e-4);
  EXPECT_LT(Apart(Get(MCR_PDT_AMOUNTS, 21), RunMatrix(MCR_MAT_AMOUNTS, 21)), 1e-4);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  EXPECT_LT(server->GetPredictMatrix(MCR_PDT_AMOUNTS, 22, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUSMCRPredict).find("position 22"), std::string::npos);
  // The first request had a valid matrix with a bad position; this one has an unknown matrix
  // number.
  EXPECT_LT(server->GetPredictMatrix(2, 0, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUSMCRPredict).find("no such matrix"), std::string::npos);
}

TEST_F(McrPredictServerTest, ModelsAndDataThatDoNotFitAreRefused) {
  // The first two models miss the range 1 to 21 on either side; the third has a valid position but
  // the wrong number of sources.
  const struct { ULONG best, sources; const char* text; } models[] = {
      {0, 2, "chosen position 0"}, {22, 2, "chosen position 22"}, {11, 3, "two sources; the model holds 3"}};
  for (const auto& c : models) {
    EXPECT_LT(server->LoadModel(PushModel(c.best, c.sources)), 0) << c.text;
    EXPECT_NE(testkit::ServerErrorText(server, IID_IUSMCRPredict).find(c.text), std::string::npos) << c.text;
  }
  // This must come before the first successful LoadModel: it shows that the refused models above
  // left nothing loaded.
  EXPECT_LT(server->PredictNode(Push(x, {}).subset), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUSMCRPredict).find("No MCR model"), std::string::npos);
  // The node exists but holds data instead of a model.
  EXPECT_LT(server->LoadModel(Push(x, {}).subset), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUSMCRPredict).find("no MCR model"), std::string::npos);
  ASSERT_EQ(server->LoadModel(PushModel(11)), S_OK);
  // The model was made from 100 variables in total, so 99 cannot be matched with its column marks,
  // even though it uses just 98.
  EXPECT_LT(server->PredictNode(Push(x.leftCols(99), {}).subset), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUSMCRPredict).find("have 99 X variables"), std::string::npos);
}

}  // namespace
