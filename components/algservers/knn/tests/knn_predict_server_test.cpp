// The KNN prediction server through its class id: a model of two thirds of wine classifies the
// rest as a brute force does, an additive adjustment undoes a shifted instrument, and a model
// record that does not hold together is refused.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "components/algservers/knn/tests/knn_brute_force.h"
#include "interfaces/algservers/knn.h"
#include "shared/model_knn.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// rows by cols as a (cols, rows) record.
NVectorFloat* Record(const Eigen::MatrixXd& x) {
  // Dimensions are given variable first, so a 119 by 13 matrix becomes a (13, 119) block and a
  // class vector becomes (1, 119). Values narrow to float here, so anything compared closely with
  // the server's answer must carry the same rounding. The caller hands the new block on; nothing
  // in these tests deletes it.
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index c = 0; c < x.cols(); ++c)
    for (Eigen::Index r = 0; r < x.rows(); ++r) b->Set(float(x(r, c)), ULONG(c), ULONG(r));
  return b;
}

// Every third row (i = 2, 5, 8, ...) is held out: of wine's 178 rows 119 train and 59 test. The
// choice depends on the position alone, so splitting the variables and the class column separately
// keeps their rows aligned.
Eigen::MatrixXd Rows(const Eigen::MatrixXd& x, bool train) {
  // Starts with no rows but the full column count, because the resize below changes only the rows.
  Eigen::MatrixXd out(0, x.cols());
  for (Eigen::Index i = 0; i < x.rows(); ++i)
    if ((i % 3 != 2) == train) out.conservativeResize(out.rows() + 1, Eigen::NoChange), out.row(out.rows() - 1) = x.row(i);
  return out;
}

// SetUp splits wine and works out the training scaling; PushModel and PushData put records into
// the store, and Get reads the server's answers back for comparison with the knntest arithmetic.
class KnnPredictServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    server = static_cast<IUKNNPredict*>(GetCOMInterface(CLSID_KNNPredict, IID_IUKNNPredict, false));
    ASSERT_NE(server, nullptr);
    Eigen::VectorXd all;
    const Eigen::MatrixXd x = knntest::Wine(all);
    train = Rows(x, true), test = Rows(x, false);
    trainClasses = Rows(all, true).col(0), testClasses = Rows(all, false).col(0);
    // Centre and spread come from the training rows only; the test rows are later scaled with
    // these same values.
    offset = train.colwise().mean();
    factor.resize(train.cols());
    for (Eigen::Index j = 0; j < train.cols(); ++j)
      factor(j) = std::sqrt((train.col(j).array() - offset(j)).square().sum() / double(train.rows() - 1));
    // The model record holds floats, so the reference rounds its own copies too and both sides
    // scale with the same numbers.
    offset = offset.cast<float>().cast<double>(), factor = factor.cast<float>().cast<double>();
  }
  // Also runs when an assertion in SetUp has failed, hence the null checks; roots is still empty
  // if sv was never obtained. Nodes go before the store reference they are deleted through.
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (server) server->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  Eigen::MatrixXd Scaled(const Eigen::MatrixXd& x) const {
    return (x.rowwise() - offset).array().rowwise() / factor.array();
  }

  // The model record of the training rows at k = 5 with class fit, the first three samples of
  // every class kept for adjustment.
  STOR_VANE_ID PushModel(bool brokenTable = false) {
    auto* m = new ModelKNN("Wine:KNN1");
    m->SetFromAlgResult(true);
    m->SetModelVersion(500);
    m->SetNumSamples(ULONG(train.rows()));
    m->SetXVarsTotal(13);
    m->SetXVarsIncl(13);
    m->SetScaling(SCALING_AUTOSCALE);
    m->SetK(5);
    m->SetMember(kKnnOffset, Record(offset.transpose()));
    m->SetMember(kKnnFactor, Record(factor.transpose()));
    // The training rows are stored unscaled, beside the offset and factor that scale them.
    m->SetMember(kKnnTrainSet, Record(train));
    m->SetMember(kKnnClassIndices, Record(trainClasses));
    // One row of info per class: its value and its sample count. Each column of order lists a
    // class's kept samples by 1-based number, so 0 can mark an unused place; the fourth row stays
    // 0.
    Eigen::MatrixXd info(3, 2), order = Eigen::MatrixXd::Zero(4, 3);
    const Eigen::MatrixXd s = Scaled(train);
    for (int c = 0; c < 3; ++c) {
      info(c, 0) = c + 1, info(c, 1) = double((trainClasses.array() == c + 1).count());
      std::vector<double> own;
      for (Eigen::Index i = 0, kept = 0; i < train.rows(); ++i)
        if (trainClasses(i) == c + 1) {
          // Sample i is skipped in its own search; otherwise each of these distances would be 0.
          own.push_back(knntest::NearestOfClass(s, trainClasses, c + 1, s, i, i));
          if (kept < 3) order(kept++, c) = double(i + 1);
        }
      double mean = 0, ss = 0;
      for (double d : own) mean += d / double(own.size());
      for (double d : own) ss += (d - mean) * (d - mean);
      // Kept as floats because the record stores them so, and the test standardises its expected
      // class fit with the same rounded values.
      nearMean.push_back(float(mean)), nearSd.push_back(float(std::sqrt(ss / double(own.size() - 1))));
    }
    // Class 2 is now listed as 7 while the class column still says 2, so table and samples
    // disagree.
    if (brokenTable) info(1, 0) = 7;
    m->SetMember(kKnnClassInfo, Record(info));
    m->SetMember(kKnnBestOrderMat, Record(order));
    // A further call of PushModel appends three more values, equal to the earlier ones since the
    // training rows do not change, so mapping the first three stays right.
    m->SetMember(kKnnNearDistMean, Record(Eigen::Map<Eigen::VectorXf>(nearMean.data(), 3).cast<double>()));
    m->SetMember(kKnnNearDistStdDev, Record(Eigen::Map<Eigen::VectorXf>(nearSd.data(), 3).cast<double>()));
    const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
    // Only the root is noted for TearDown; the caller gets the id of the model node beneath it.
    roots.push_back(root);
    return AddNode(sv, root, 9, m);
  }
  // No variable is marked as excluded, and the marks are fixed at 13, so x must have all 13
  // columns.
  STOR_VANE_ID PushData(const Eigen::MatrixXd& x) {
    RunTree t = PushRunTree(sv, Record(x), nullptr, nullptr, nullptr, ExclusionMarks(13, {}), nullptr);
    roots.push_back(t.root);
    return t.subset;
  }
  Eigen::MatrixXd Get(BYTE which) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    // A refused request gives an empty matrix, which the tests recognise by its size of 0.
    if (FAILED(server->GetPredictMatrix(which, 0, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }

  IShareData* sv = nullptr;
  IUKNNPredict* server = nullptr;
  std::vector<STOR_VANE_ID> roots;
  Eigen::MatrixXd train, test;
  Eigen::VectorXd trainClasses, testClasses;
  Eigen::RowVectorXd offset, factor;
  std::vector<float> nearMean, nearSd;
};

TEST_F(KnnPredictServerTest, AModelOfTwoThirdsClassifiesTheRestAsTheBruteForce) {
  ASSERT_EQ(server->LoadModel(PushModel(), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE), S_OK);
  ASSERT_EQ(server->PredictNode(PushData(test), 0.95f), S_OK);
  const Eigen::MatrixXd st = Scaled(train), sq = Scaled(test);
  Eigen::VectorXd brute(test.rows());
  Eigen::MatrixXd fit(test.rows(), 3);
  for (Eigen::Index i = 0; i < test.rows(); ++i) {
    // Test rows are not among the reference rows, so nothing is skipped (-1).
    brute(i) = knntest::VoteOf(knntest::Ordered(st, sq, i, -1), 5, trainClasses);
    for (int c = 0; c < 3; ++c)
      fit(i, c) = (knntest::NearestOfClass(st, trainClasses, c + 1, sq, i, -1) - nearMean[c]) / nearSd[c];
  }
  EXPECT_EQ(Get(KNN_PDT_VOTES), Eigen::MatrixXd(brute));
  // More than 50 of the 59 held-out rows must get their true class, which checks the result
  // against the data and not just against the reference.
  EXPECT_GT((brute.array() == testClasses.array()).count(), 50) << "most of the held-out wines are recognised";
  EXPECT_LT((Get(KNN_PDT_CLASS_FIT) - fit).cwiseAbs().maxCoeff(), 1e-3);
  EXPECT_EQ(Get(KNN_PDT_THRESHOLDS).size(), 3);
  EXPECT_EQ(Get(KNN_PDT_ADJUSTED_X).size(), 0) << "no adjustment asked";
}

TEST_F(KnnPredictServerTest, AnAdditiveAdjustmentUndoesAShiftedInstrument) {
  ASSERT_EQ(server->LoadModel(PushModel(), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE), S_OK);
  ASSERT_EQ(server->PredictNode(PushData(test), 0.95f), S_OK);
  const Eigen::MatrixXd unshifted = Get(KNN_PDT_VOTES);
  ASSERT_EQ(server->PredictNode(PushData(test.array() + 4.0), 0.95f), S_OK);
  // Adding 4 moves column j by 4 / factor(j) after scaling, 8 units where the factor is 0.5. The
  // votes have to change here, or the adjusted case below would prove nothing.
  EXPECT_NE(Get(KNN_PDT_VOTES), unshifted) << "the shift alone changes the votes";

  // The adjustment rows: the model's kept samples measured 4 units higher.
  Eigen::MatrixXd transfer(9, 13);
  Eigen::VectorXd transferClasses(9);
  // Picks the same samples as PushModel's order table, the first three of each class, class by
  // class: r runs over 0 to 2 for class 1, 3 to 5 for class 2 and 6 to 8 for class 3.
  for (int c = 0, r = 0; c < 3; ++c)
    for (Eigen::Index i = 0, kept = 0; i < train.rows() && kept < 3; ++i)
      if (trainClasses(i) == c + 1) transfer.row(r) = train.row(i).array() + 4.0, transferClasses(r++) = c + 1, ++kept;
  // The shift is 4 for every sample and therefore for every class mean as well, so both settings
  // must bring back the unshifted votes.
  for (VARIANT_BOOL classMean : {VARIANT_FALSE, VARIANT_TRUE}) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* block = MatrixToSafeArray(transfer, &cols, &rows);
    SAFEARRAY* cls = MatrixToSafeArray(transferClasses, &cols, &rows);
    ASSERT_EQ(server->LoadModel(PushModel(), MvADJUST_ADDITIVE, 0, 1e-4f, 9, &block, &cls, classMean), S_OK);
    // The arrays are gone before PredictNode, so the server must have taken what it needs from
    // them during LoadModel.
    SafeArrayDestroy(block), SafeArrayDestroy(cls);
    ASSERT_EQ(server->PredictNode(PushData(test.array() + 4.0), 0.95f), S_OK);
    EXPECT_EQ(Get(KNN_PDT_VOTES), unshifted);
    EXPECT_EQ(Get(KNN_PDT_ADJUSTED_X).rows(), 9);
  }
}

TEST_F(KnnPredictServerTest, ARecordThatDoesNotHoldTogetherIsRefused) {
  EXPECT_LT(server->LoadModel(PushModel(true), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUKNNPredict).find("class"), std::string::npos);
  // The refused load was the first on this server, so there is no earlier model to predict with.
  EXPECT_LT(server->PredictNode(PushData(test), 0.95f), 0) << "no model was loaded";
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUKNNPredict).find("No KNN model"), std::string::npos);
  // A node holding another record.
  const STOR_VANE_ID root = AddNode(sv, 0, 8, nullptr);
  roots.push_back(root);
  // A plain vector sits where the model record belongs. The search is case-sensitive: "no KNN
  // model" is this refusal, "No KNN model" the one for predicting without a loaded model.
  EXPECT_LT(server->LoadModel(AddNode(sv, root, 9, new NVectorFloat(1, 3)), 0, 0, 1e-4f, 0, nullptr, nullptr,
                              VARIANT_FALSE), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUKNNPredict).find("no KNN model"), std::string::npos);
  // Data of another width.
  ASSERT_EQ(server->LoadModel(PushModel(), 0, 0, 1e-4f, 0, nullptr, nullptr, VARIANT_FALSE), S_OK);
  // The exclusion marks are 12 wide like the data, so the tree agrees with itself and differs only
  // from the model's 13 variables.
  RunTree narrow = PushRunTree(sv, Record(test.leftCols(12)), nullptr, nullptr, nullptr, ExclusionMarks(12, {}), nullptr);
  roots.push_back(narrow.root);
  EXPECT_LT(server->PredictNode(narrow.subset, 0.95f), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IUKNNPredict).find("12 X variables"), std::string::npos);
}

}  // namespace
