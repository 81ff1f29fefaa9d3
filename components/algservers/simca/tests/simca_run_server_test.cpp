// The SIMCA run server as the driver reaches it: created by class id, run on a pushed tree with
// the class variable, and answering through its numbered methods; refusals as declared errors.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "testing/pca_test_data.h"
#include "interfaces/algservers/simca.h"
#include "platform/com/error_info.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// Turns a samples-by-variables matrix into the store's block, where the variable is the first
// index and the sample the second. The values are narrowed to float, which is why the tests
// compare with tolerances.
NVectorFloat* Block(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) b->Set(float(x(j, v)), ULONG(v), ULONG(j));
  return b;
}

class SimcaRunServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    server = static_cast<ISimcaRun*>(GetCOMInterface(CLSID_SimcaRun, IID_ISimcaRun, false));
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    if (server) {
      // A count of 0 shows that neither the tests nor the server's own calls left a reference
      // behind.
      EXPECT_EQ(server->Release(), 0u);
    }
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // x with the class values in the second column of a two-column class block.
  HRESULT Run(const Eigen::MatrixXd& x, const Eigen::VectorXd& classes, SCALING scaling, uint32_t factors, SCOPE scope,
              LONG classVariable = 2) {
    Eigen::MatrixXd block(x.rows(), 2);
    // The first column is a decoy: if the server read it instead of the second, it would find a
    // single class 9.
    block.col(0).setConstant(9);
    block.col(1) = classes;
    auto* options = new RunOptionsSIMCA;
    options->Init(scaling, factors, 0.95f, scope);
    options->TrnOpts_Share(new TransformOptionsTR);
    RunTree t = PushRunTree(sv, Block(x), Block(block), nullptr, nullptr, nullptr, options);
    EXPECT_NE(t.options, 0u);
    const HRESULT hr = server->RunNode(t.options, classVariable, 0);
    // The tree is deleted as soon as the run returns, so the requests that follow must be answered
    // from what the server keeps itself.
    sv->DeleteNode(t.root);
    return hr;
  }
  Eigen::MatrixXd Matrix(BYTE item, BYTE c, std::vector<float> counts) {
    // An empty list is sent as a null pointer, which leaves the factor counts to the server;
    // otherwise they travel as a single-precision vector, the type GetMatrix insists on.
    SAFEARRAY* param = nullptr;
    if (!counts.empty()) {
      param = SafeArrayCreateVector(VT_R4, 0, ULONG(counts.size()));
      float* data = nullptr;
      SafeArrayAccessData(param, reinterpret_cast<void**>(&data));
      for (size_t i = 0; i < counts.size(); ++i) data[i] = counts[i];
      SafeArrayUnaccessData(param);
    }
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    const HRESULT hr = server->GetMatrix(item, c, param, &cols, &rows, &a);
    if (param) SafeArrayDestroy(param);
    return Read(hr, a, cols, rows);
  }
  static Eigen::MatrixXd Read(HRESULT hr, SAFEARRAY* a, ULONG cols, ULONG rows) {
    // After a failure the out array isn't touched, and the empty matrix makes the size checks of
    // the caller fail.
    if (FAILED(hr)) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // The vector a call leaves in its out argument.
  template <class Call>
  static Eigen::VectorXd Got(Call call) {
    SAFEARRAY* a = nullptr;
    const HRESULT hr = call(&a);
    return Vec(hr, a);
  }
  static Eigen::VectorXd Vec(HRESULT hr, SAFEARRAY* a) {
    ULONG count = 0;
    // The element type is checked here, so an array of anything but single-precision numbers comes
    // back empty and fails the caller's size assertion.
    if (FAILED(hr) || !platform::SafeArrayIsVectorOf(a, VT_R4, &count)) return Eigen::VectorXd();
    // A vector is read as one column with count rows.
    return Read(hr, a, 1, count).col(0);
  }

  IShareData* sv = nullptr;
  ISimcaRun* server = nullptr;
};

TEST_F(SimcaRunServerTest, WineRunAnswersEveryMethodInSinglePrecision) {
  Eigen::VectorXd classes;
  const Eigen::MatrixXd x = pcatest::Wine(&classes);
  ASSERT_EQ(Run(x, classes, SCALING_AUTOSCALE, 5, SCOPE_LOCAL), S_OK);
  SAFEARRAY* a = nullptr;
  const Eigen::VectorXd optimal = Got([&](SAFEARRAY** out) { return server->GetOptimalFactors(out); });
  ASSERT_EQ(optimal.size(), 3);
  for (int c = 0; c < 3; ++c) EXPECT_TRUE(optimal(c) >= 1 && optimal(c) <= 5);
  const Eigen::VectorXd variance = Got([&](SAFEARRAY** out) { return server->GetClassVariances(out); });
  ASSERT_EQ(variance.size(), 3);
  // An autoscaled class block sums to (n_c - 1) m: classes of 59, 71 and 48 samples.
  EXPECT_NEAR(variance(0), 58 * 13, 1e-2);
  EXPECT_NEAR(variance(1), 70 * 13, 1e-2);
  EXPECT_NEAR(variance(2), 47 * 13, 1e-2);
  SAFEARRAY *offset = nullptr, *factor = nullptr, *loadings = nullptr;
  ULONG cols = 0, rows = 0;
  ASSERT_EQ(server->GetGlobalProjection(&offset, &factor, &cols, &rows, &loadings), S_OK);
  EXPECT_EQ(cols, 3u);
  EXPECT_EQ(rows, 13u);
  const Eigen::VectorXd mean = Vec(S_OK, offset);
  EXPECT_NEAR(mean(0), x.col(0).mean(), 1e-4);
  // The result isn't needed; the call checks the type and lets Read destroy the array.
  Vec(S_OK, factor);
  const Eigen::MatrixXd v = Read(S_OK, loadings, cols, rows);
  // The loadings must be orthonormal: the 3 by 3 product of the matrix with itself is compared
  // with the identity.
  EXPECT_NEAR((v.transpose() * v - Eigen::Matrix3d::Identity()).norm(), 0, 1e-5);

  // Here the counts hold one entry per class, 2, 3 and 2 factors, and the answer still has one
  // column per class.
  EXPECT_EQ(Matrix(SIMCA_ITEM_DISTANCES, 0, {2, 3, 2}).cols(), 3);
  EXPECT_EQ(Matrix(SIMCA_ITEM_DISTANCES, 0, {}).rows(), 178);
  // A single count is accepted too, and gives one threshold row for each of the three classes.
  EXPECT_EQ(Matrix(SIMCA_ITEM_THRESHOLDS, 0, {4}).rows(), 3);
  // Row 1 belongs to class 2, and its sum is 71 because each member is counted exactly once.
  EXPECT_EQ(Matrix(SIMCA_ITEM_MISCLASSIFIED, 0, {}).row(1).sum(), 71);
  EXPECT_EQ(Matrix(SIMCA_ITEM_U, 2, {}).rows(), 71);
  const Eigen::VectorXd classOffset = Got([&](SAFEARRAY** out) { return server->GetVector(1, SIMCA_VEC_OFFSET, out); });
  ASSERT_EQ(classOffset.size(), 13);
  EXPECT_NEAR(classOffset(0), x.topRows(59).col(0).mean(), 1e-4);  // the wine rows come sorted by class
  // Class 0 means the whole set, which has no preprocessing vectors of its own in local scope.
  EXPECT_LT(server->GetVector(0, SIMCA_VEC_OFFSET, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaRun).find("local"), std::string::npos);
}

TEST_F(SimcaRunServerTest, GlobalScopeGivesTheSetsPreprocessingToEveryClass) {
  Eigen::VectorXd classes;
  const Eigen::MatrixXd x = pcatest::Wine(&classes);
  ASSERT_EQ(Run(x, classes, SCALING_AUTOSCALE, 5, SCOPE_GLOBAL), S_OK);
  const Eigen::VectorXd set = Got([&](SAFEARRAY** out) { return server->GetVector(0, SIMCA_VEC_FACTOR, out); });
  const Eigen::VectorXd third = Got([&](SAFEARRAY** out) { return server->GetVector(3, SIMCA_VEC_FACTOR, out); });
  ASSERT_EQ(set.size(), 13);
  EXPECT_EQ(set, third);
  // The factor is the standard deviation over all 178 samples with n - 1 = 177 as divisor, not
  // that of any class.
  EXPECT_NEAR(set(0), std::sqrt((x.col(0).array() - x.col(0).mean()).square().sum() / 177), 1e-4);
}

TEST_F(SimcaRunServerTest, RefusalsAreDeclaredAndKeepThePreviousRun) {
  const Eigen::MatrixXd x = pcatest::Small();
  Eigen::VectorXd classes(10);
  classes << 1, 1, 1, 1, 1, 2, 2, 2, 2, 2;
  // This sound run has to come first: the last part of the test checks that its results survive
  // the refusals.
  ASSERT_EQ(Run(x, classes, SCALING_MEAN_CENTER, 2, SCOPE_LOCAL), S_OK);
  Eigen::VectorXd small = classes;
  // Leaves five samples of class 1, three of class 2 and one each of classes 3 and 5; the message
  // names class 3, the first with a single sample.
  small(9) = 5;
  small(8) = 3;
  EXPECT_LT(Run(x, small, SCALING_MEAN_CENTER, 2, SCOPE_LOCAL), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaRun).find("Class 3"), std::string::npos);
  Eigen::VectorXd missing = classes;
  // Index 6 is reported as sample 7, since the messages count from 1.
  missing(6) = 1e38;
  EXPECT_LT(Run(x, missing, SCALING_MEAN_CENTER, 2, SCOPE_LOCAL), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaRun).find("Sample 7"), std::string::npos);
  // The class block made by Run has two columns, so there is no variable 3.
  EXPECT_LT(Run(x, classes, SCALING_MEAN_CENTER, 2, SCOPE_LOCAL, 3), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaRun).find("class variable 3"), std::string::npos);
  EXPECT_EQ(Matrix(SIMCA_ITEM_DISTANCES, 0, {}).cols(), 2);  // the first run still answers
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // A null pointer for the column count must give an error code instead of a write through it.
  EXPECT_LT(server->GetMatrix(SIMCA_ITEM_DISTANCES, 0, nullptr, nullptr, &rows, &a), 0);
  // An integer vector has a valid length but the wrong element type for factor counts.
  SAFEARRAY* wrong = SafeArrayCreateVector(VT_I4, 0, 1);
  EXPECT_LT(server->GetMatrix(SIMCA_ITEM_DISTANCES, 0, wrong, &cols, &rows, &a), 0);
  SafeArrayDestroy(wrong);
  EXPECT_NE(testkit::ServerErrorText(server, IID_ISimcaRun).find("single-precision"), std::string::npos);
}

}  // namespace
