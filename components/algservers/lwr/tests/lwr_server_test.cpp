// The LWR prediction server through its class id: a model node with the training data, a data
// node with the targets, the items of a prediction, and a global PLS fit by the PLS run server
// that the local models equal when every training sample is a neighbour.
#include <gtest/gtest.h>

#include <random>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "interfaces/algservers/lwr.h"
#include "interfaces/algservers/pcr.h"
#include "interfaces/algservers/pls.h"
#include "shared/model_lwr.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// rows by cols as a (cols, rows) record.
NVectorFloat* Record(const Eigen::MatrixXd& x) {
  // Dimension 0 counts the columns and dimension 1 the rows, so a 30 by 9 matrix becomes a (9, 30)
  // record. The values narrow from double to float on the way in.
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) b->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return b;
}

// A round trip through float leaves each value at what a float record can hold, so a matrix kept
// in the test equals the one read back from the server.
Eigen::MatrixXd Single(const Eigen::MatrixXd& m) { return m.cast<float>().cast<double>(); }

// Each test gets its own store, a prediction server and 30 samples of nine X variables with one Y.
// PushModel and PushData write nodes into the store, the server is called with their ids, and Item
// reads a result back as a matrix. The roots of the pushed trees collect in roots for TearDown.
class LwrServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    server = static_cast<IULWRPredict*>(GetCOMInterface(CLSID_LWRPredict, IID_IULWRPredict, false));
    ASSERT_NE(server, nullptr);
    // A fixed seed repeats the same sequence of numbers for each test, so one test's outcome does
    // not depend on another having run.
    std::mt19937 gen(55);
    std::normal_distribution<double> z(0, 1);
    x.resize(30, 9);
    y.resize(30);
    for (Eigen::Index i = 0; i < x.size(); ++i) x(i) = 2 + z(gen);
    // The product of columns 2 and 3 makes Y non-linear in X, so the choice of neighbours matters
    // to a linear fit. Columns 0 and 4 to 8 do not enter Y.
    for (Eigen::Index i = 0; i < 30; ++i) y(i) = 3 * x(i, 1) - x(i, 2) * x(i, 3) + 0.1 * z(gen);
    // Rounded only after Y has been computed from X; from here on the matrices and the records
    // made from them hold the same numbers.
    x = Single(x);
    y = Single(y);
  }
  // The nodes go first, while the store interface is still held. The null checks matter because a
  // failed ASSERT in SetUp returns early and leaves the later pointers null.
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (server) server->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // A model over all nine columns, or over columns 1..8 with column 0 marked out.
  STOR_VANE_ID PushModel(SCALING scaling, ULONG factors, ULONG neighbours, ULONG method, bool dropFirst = false) {
    auto* m = new ModelLWR("Curve:LWR1");
    m->SetFromAlgResult(true);
    m->SetNumSamples(30);
    m->SetXVarsTotal(9);
    m->SetXVarsIncl(dropFirst ? 8 : 9);
    m->SetScaling(scaling);
    m->m_uBestFactors = factors;
    m->m_uBestNeighbors = neighbours;
    m->m_uRegressionAlgoID = method;
    // The X record keeps all nine columns even when dropFirst is set; the included count of 8 and
    // the bitmap below are what leave column 0 out.
    m->SetMember(kLwrXData, Record(x));
    m->SetMember(kLwrYData, Record(y));
    if (dropFirst) m->SetColumnBitmap(ExclusionMarks(9, {0}));
    // Only the parent node is noted for TearDown; the model node is added beneath it and its id is
    // what LoadModel takes.
    const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
    roots.push_back(root);
    return AddNode(sv, root, 9, m);
  }
  // Targets with Y columns whose marks exclude the positions given.
  RunTree PushData(const Eigen::MatrixXd& targets, const Eigen::MatrixXd& ys, std::initializer_list<ULONG> yOut,
                   TagRef* options = nullptr) {
    // An empty ys gives a tree without a Y record. No X column is marked out here, so a model that
    // drops a column has to pick its own from the full targets.
    RunTree t = PushRunTree(sv, Record(targets), nullptr, ys.size() ? Record(ys) : nullptr, nullptr,
                            ExclusionMarks(ULONG(targets.cols()), {}), options);
    roots.push_back(t.root);
    TagRef* record = nullptr;
    // The Y marks are attached once the tree exists, as dimension 3 of its subset record; without
    // Y there is nothing to mark.
    if (ys.size() && SUCCEEDED(sv->GetRecord(t.subset, &record)))
      static_cast<SubsetTR*>(record)->SetDimRef(3, ExclusionMarks(ULONG(ys.cols()), yOut));
    return t;
  }
  // A refused item comes back as an empty matrix, so a test can check for size 0 and then read the
  // server's error text. The array belongs to the caller and is destroyed once its values are
  // copied.
  Eigen::MatrixXd Item(ULONG which) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(server->GetItem(which, 0, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }

  IShareData* sv = nullptr;
  IULWRPredict* server = nullptr;
  Eigen::MatrixXd x;
  Eigen::VectorXd y;
  std::vector<STOR_VANE_ID> roots;
};

// With 30 neighbours out of 30 samples each local model sees the whole training set, so its
// predictions must equal one global PLS fit with the same scaling and three factors. The model's
// algorithm id is 5 here and 6 in the PCR test.
TEST_F(LwrServerTest, EveryTrainingSampleAsNeighbourGivesThePlsRunServersFit) {
  IUPLSRun* pls = static_cast<IUPLSRun*>(GetCOMInterface(CLSID_PLSRun, IID_IUPLSRun, false));
  ASSERT_NE(pls, nullptr);
  for (SCALING s : {SCALING_MEAN_CENTER, SCALING_AUTOSCALE}) {
    auto* o = new RunOptionsPLS;
    o->Init(s, 3, 0.95f, VALIDATING_NONE, 1, 0, 1e-3f);
    // The run server is given the options node of its tree, while the prediction server below is
    // given the subset node.
    ASSERT_EQ(pls->RunNode(PushData(x, y, {}, o).options, 0), S_OK);
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(pls->GetResultMatrix(PLS_MAT_Y_FIT, 0, 3, &cols, &rows, &a), S_OK);
    Eigen::MatrixXd fit;
    std::string error;
    ASSERT_EQ(SafeArrayToMatrix(a, cols, rows, fit, error), S_OK);
    SafeArrayDestroy(a);

    ASSERT_EQ(server->LoadModel(PushModel(s, 3, 30, 5)), S_OK);
    ASSERT_EQ(server->PredictNode(PushData(x, y, {}).subset, 0.95f), S_OK);
    const Eigen::MatrixXd predicted = Item(LWR_ITEM_PREDICTED);
    ASSERT_EQ(predicted.rows(), 30);
    // The bound is relative: if the largest fitted value is 20, the two servers may differ by 2e-4
    // at most. Column 1 of the run's matrix holds the fit.
    EXPECT_LT((predicted.col(0) - fit.col(1)).cwiseAbs().maxCoeff(), 1e-5 * fit.col(1).cwiseAbs().maxCoeff());
    // With the measured Y: its error figures and the five-column Y fit.
    const Eigen::MatrixXd errors = Item(LWR_ITEM_ERRORS), yfit = Item(LWR_ITEM_Y_FIT);
    ASSERT_EQ(errors.rows(), 8);
    // Row 5 repeats the number of factors the model was pushed with.
    EXPECT_EQ(errors(5, 0), 3.0);
    // Row 0 is the root mean square error, with the sum of squares divided by all 30 samples and
    // not reduced for the factors used.
    EXPECT_NEAR(errors(0, 0), std::sqrt((fit.col(1) - y).squaredNorm() / 30), 1e-4);
    ASSERT_EQ(yfit.cols(), 5);
    EXPECT_LT((yfit.col(0) - y).cwiseAbs().maxCoeff(), 1e-5);
    // Columns 3 and 4 are the upper and lower limits around the prediction in column 1, and the
    // comparison is strict for every sample.
    EXPECT_TRUE((yfit.col(3).array() > yfit.col(1).array()).all() && (yfit.col(4).array() < yfit.col(1).array()).all());
    // Outliers, reconstruction and residuals have one row per target, while the cutoffs are a
    // single row whose four columns match those of the outliers.
    const struct { ULONG item; Eigen::Index rows, cols; } shapes[] = {
        {LWR_ITEM_OUTLIERS, 30, 4}, {LWR_ITEM_CUTOFFS, 1, 4}, {LWR_ITEM_X_RECONSTRUCTED, 30, 9},
        {LWR_ITEM_X_RESIDUALS, 30, 9}};
    for (const auto& sh : shapes) {
      const Eigen::MatrixXd m = Item(sh.item);
      EXPECT_EQ(m.rows(), sh.rows) << sh.item;
      EXPECT_EQ(m.cols(), sh.cols) << sh.item;
    }
  }
  pls->Release();
}

// The same comparison for principal component regression: all 30 samples are neighbours, so only
// the regression method separates this case from the PLS one.
TEST_F(LwrServerTest, EveryTrainingSampleAsNeighbourGivesThePcrRunServersFit) {
  IUPCRRun* pcr = static_cast<IUPCRRun*>(GetCOMInterface(CLSID_PCRRun, IID_IUPCRRun, false));
  ASSERT_NE(pcr, nullptr);
  for (SCALING s : {SCALING_MEAN_CENTER, SCALING_AUTOSCALE}) {
    auto* o = new RunOptionsPCR;
    o->Init(s, 3, 0.95f, VALIDATING_NONE, 1, 0, 1e-3f);
    ASSERT_EQ(pcr->RunNode(PushData(x, y, {}, o).options, 0), S_OK);
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    ASSERT_EQ(pcr->GetResultMatrix(PCR_MAT_Y_FIT, 0, 3, &cols, &rows, &a), S_OK);
    Eigen::MatrixXd fit;
    std::string error;
    ASSERT_EQ(SafeArrayToMatrix(a, cols, rows, fit, error), S_OK);
    SafeArrayDestroy(a);
    // The last argument, 6, selects the regression that the PCR run is compared with.
    ASSERT_EQ(server->LoadModel(PushModel(s, 3, 30, 6)), S_OK);
    ASSERT_EQ(server->PredictNode(PushData(x, y, {}).subset, 0.95f), S_OK);
    const Eigen::MatrixXd predicted = Item(LWR_ITEM_PREDICTED);
    ASSERT_EQ(predicted.rows(), 30);
    EXPECT_LT((predicted.col(0) - fit.col(1)).cwiseAbs().maxCoeff(), 1e-5 * fit.col(1).cwiseAbs().maxCoeff());
  }
  pcr->Release();
}

// Error figures need exactly one included Y column without gaps. The prediction itself succeeds in
// each case below; what changes is whether the errors item exists and whether the Y fit has five
// columns or three.
TEST_F(LwrServerTest, OnlyASingleCompleteIncludedYIsMeasured) {
  ASSERT_EQ(server->LoadModel(PushModel(SCALING_MEAN_CENTER, 2, 8, 6, true)), S_OK);
  Eigen::MatrixXd ys(5, 3);
  ys.setRandom();
  // The middle column carries the real Y and its neighbours are random, so picking the wrong
  // column would show in the comparison of the Y fit.
  ys.col(1) = y.head(5);
  const Eigen::MatrixXd targets = x.topRows(5);
  ASSERT_EQ(server->PredictNode(PushData(targets, ys, {0, 2}).subset, 0.9f), S_OK);
  EXPECT_EQ(Item(LWR_ITEM_ERRORS).rows(), 8) << "the second Y kept";
  EXPECT_LT((Item(LWR_ITEM_Y_FIT).col(0) - y.head(5)).cwiseAbs().maxCoeff(), 1e-6);
  EXPECT_EQ(Item(LWR_ITEM_X_RESIDUALS).cols(), 8) << "the model's columns only";

  // Excluding only column 2 leaves columns 0 and 1 both included, so neither counts as the
  // measured Y.
  ASSERT_EQ(server->PredictNode(PushData(targets, ys, {2}).subset, 0.9f), S_OK);
  EXPECT_EQ(Item(LWR_ITEM_ERRORS).size(), 0) << "two included Ys measure none";
  // The text comes from the refused GetItem inside the Item call just above, so the two lines have
  // to stay in this order.
  EXPECT_NE(testkit::ServerErrorText(server, IID_IULWRPredict).find("no measured Y"), std::string::npos);
  EXPECT_EQ(Item(LWR_ITEM_Y_FIT).cols(), 3);

  // 1e38 marks a missing value. One gap in five samples is enough to drop the error figures.
  ys(2, 1) = 1e38;
  ASSERT_EQ(server->PredictNode(PushData(targets, ys, {0, 2}).subset, 0.9f), S_OK);
  EXPECT_EQ(Item(LWR_ITEM_ERRORS).size(), 0) << "a gap in the measured Y";
  ASSERT_EQ(server->PredictNode(PushData(targets, Eigen::MatrixXd(), {}).subset, 0.9f), S_OK);
  EXPECT_EQ(Item(LWR_ITEM_Y_FIT).cols(), 3);
}

// The refusals run from no model at all to an unknown item, and each text is read right after the
// call that set it. The model loaded midway has to survive the refused predictions, because the
// last prediction uses it without loading again.
TEST_F(LwrServerTest, RefusalsCarryTheirTextAndKeepTheEarlierState) {
  EXPECT_LT(server->PredictNode(PushData(x, y, {}).subset, 0.95f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IULWRPredict).find("No LWR model is loaded."), std::string::npos);
  const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
  roots.push_back(root);
  // The node exists but holds a plain float record, so the refusal rests on the record's type.
  EXPECT_LT(server->LoadModel(AddNode(sv, root, 9, Record(x))), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IULWRPredict).find("holds no LWR model"), std::string::npos);
  // One neighbour cannot carry three factors, so the model is refused when it is loaded and not at
  // the first prediction.
  EXPECT_LT(server->LoadModel(PushModel(SCALING_MEAN_CENTER, 3, 1, 5)), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IULWRPredict).find("not valid"), std::string::npos);
  ASSERT_EQ(server->LoadModel(PushModel(SCALING_MEAN_CENTER, 3, 10, 5)), S_OK);
  EXPECT_LT(server->PredictNode(PushData(x.leftCols(8), y, {}).subset, 0.95f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IULWRPredict).find("8 X variables"), std::string::npos);
  EXPECT_LT(server->PredictNode(PushData(x, y, {}).subset, 1.5f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IULWRPredict).find("between 0 and 1"), std::string::npos);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Both predictions since the load were refused, so there is still no result to hand out.
  EXPECT_LT(server->GetItem(LWR_ITEM_PREDICTED, 0, &cols, &rows, &a), 0) << "nothing predicted yet";
  ASSERT_EQ(server->PredictNode(PushData(x, y, {}).subset, 0.95f), S_OK);
  EXPECT_LT(server->GetItem(7, 0, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IULWRPredict).find("no item 7"), std::string::npos);
}

}  // namespace
