// The PCA run server through its class id: a run on a pushed tree, and the reloads that rebind
// a run's stored arrays to the same data.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "testing/pca_test_data.h"
#include "components/algservers/xform/apply_transforms.h"
#include "interfaces/algservers/pca.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// The record's first dimension is the variable and its second the sample, the reverse of the
// matrix's (row, column) order.
NVectorFloat* Block(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) b->Set(float(x(j, v)), ULONG(v), ULONG(j));
  return b;
}

// Autoscaling with no validation and no rotation; q switches the Q limits on through the last
// argument of Init.
RunOptionsPCA* Options(uint32_t factors, bool q) {
  auto* o = new RunOptionsPCA;
  o->Init(SCALING_AUTOSCALE, factors, 0.95f, VALIDATING_NONE, 0, ROTATING_NONE, 0, RunOptionsPCA::kExtensionMarker, 1,
          q ? 1 : 0);
  return o;
}

// Each test pushes a tree, runs it on run and reads matrices back through Get. The reload tests
// also call RunWine, which keeps the run's results as SAFEARRAYs, and hand these to a reload
// interface together with a data node. They end with DestroyArrays, because TearDown frees only
// the nodes and the server pointers.
class PcaRunServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    run = NewServer();
    ASSERT_NE(run, nullptr);
  }
  void TearDown() override {
    // Deleting a root needs sv, so this precedes its release. If sv was never obtained, roots is
    // empty and the loop does nothing.
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  static IPcaRun* NewServer() { return static_cast<IPcaRun*>(GetCOMInterface(CLSID_PcaRun, IID_IPcaRun, false)); }

  // Exclusions are zero-based column numbers: {1} leaves out the second variable. An empty list
  // keeps them all.
  RunTree Push(const Eigen::MatrixXd& x, RunOptionsPCA* options, std::initializer_list<ULONG> excludedVars = {}) {
    RunTree t = PushRunTree(sv, Block(x), nullptr, nullptr, nullptr, ExclusionMarks(ULONG(x.cols()), excludedVars),
                            options);
    roots.push_back(t.root);
    return t;
  }

  // Matrix which at k as rows by columns; empty on a failure.
  Eigen::MatrixXd Get(IPcaRun* server, BYTE which, BYTE k) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(server->GetResultMatrix(which, k, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // Unlike Get, this hands the server's array on without copying it, so the caller must destroy
  // it.
  SAFEARRAY* Stored(BYTE which) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultMatrix(which, 0, &cols, &rows, &a), S_OK) << int(which);
    return a;
  }
  SAFEARRAY* StoredVector(BYTE which) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultVector(which, &a), S_OK) << int(which);
    return a;
  }

  // A run of wine with five factors and Q limits, and its stored arrays.
  void RunWine() {
    RunTree t = Push(pcatest::Wine(), Options(5, true));
    ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
    // The order follows the arguments of ReloadResults, so the tests can pass &arrays[0] onwards.
    // Slot 3 stays null until the error column is cut out below.
    arrays = {Stored(PCA_MAT_EIGENVALUES), Stored(PCA_MAT_LOADINGS), Stored(PCA_MAT_SCORES), nullptr,
              StoredVector(PCA_VEC_OFFSET), StoredVector(PCA_VEC_FACTOR), Stored(PCA_MAT_THETA)};
    const Eigen::MatrixXd error = Get(run, PCA_MAT_ERROR, 0);
    ULONG cols = 0, rows = 0;
    // A reload takes only the first column of the error matrix, so a separate array is built from
    // it.
    arrays[3] = MatrixToSafeArray(error.col(0), &cols, &rows);
  }
  // Works on references, so each slot is null once freed and a second call does nothing.
  void DestroyArrays() {
    for (SAFEARRAY*& a : arrays)
      if (a) SafeArrayDestroy(a), a = nullptr;
  }

  IShareData* sv = nullptr;
  IPcaRun* run = nullptr;
  std::vector<STOR_VANE_ID> roots;
  // eigenvalues, loadings, scores, error column, offset, factor, theta
  std::vector<SAFEARRAY*> arrays;
};

TEST_F(PcaRunServerTest, ARunAnswersEveryMatrixInItsShape) {
  RunWine();
  // Wine has 178 samples and 13 variables and the run keeps 5 factors, which explains the sizes. A
  // k of 3 or 2 is given where the matrix is asked for at a particular factor count.
  const struct {
    BYTE which, k;
    Eigen::Index rows, cols;
  } shapes[] = {{0, 0, 5, 3},   {1, 0, 5, 1},   {2, 0, 178, 5},  {3, 0, 13, 5},   {4, 3, 178, 5},
                {5, 3, 178, 13}, {6, 3, 178, 13}, {7, 3, 13, 1},  {11, 3, 5, 1},  {13, 0, 178, 13},
                {14, 2, 178, 13}, {15, 0, 178, 13}, {18, 3, 178, 13}, {19, 0, 5, 3}, {20, 3, 178, 13}};
  for (const auto& s : shapes) {
    const Eigen::MatrixXd m = Get(run, s.which, s.k);
    EXPECT_EQ(m.rows(), s.rows) << int(s.which);
    EXPECT_EQ(m.cols(), s.cols) << int(s.which);
  }
  BYTE best = 0;
  ASSERT_EQ(run->GetOptimalFactors(&best), S_OK);
  EXPECT_GE(best, 1);
  EXPECT_LE(best, 5);
  EXPECT_TRUE(Get(run, PCA_MAT_ROTATED_SCORES, 0).size() == 0) << "no rotation asked";
  // The text belongs to the request that has just been refused, so it is read before the next one
  // is made.
  EXPECT_NE(testkit::ServerErrorText(run, IID_IPcaRun).find("rotated scores"), std::string::npos);
  // One factor more than the five that were extracted.
  EXPECT_TRUE(Get(run, PCA_MAT_DIAGNOSTICS, 6).size() == 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IPcaRun).find("exceeds"), std::string::npos);
  DestroyArrays();
}

TEST_F(PcaRunServerTest, AReloadWithTheRunsArraysAnswersAsTheRunDid) {
  RunWine();
  // The same data in a tree of its own; a reload binds the stored arrays to this subset node and
  // runs nothing.
  RunTree data = Push(pcatest::Wine(), Options(5, true));
  IPcaRun* second = NewServer();
  ASSERT_NE(second, nullptr);
  IPcaReloadTheta* reload = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_IPcaReloadTheta, reinterpret_cast<void**>(&reload)), S_OK);
  // The last argument, 3, is the chosen number of factors, which may differ from the optimum the
  // first run found.
  ASSERT_EQ(reload->ReloadResults(data.subset, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5],
                                  &arrays[6], 3),
            S_OK);
  BYTE best = 0;
  ASSERT_EQ(second->GetOptimalFactors(&best), S_OK);
  EXPECT_EQ(best, 3) << "the chosen count becomes the optimum";
  for (BYTE which : {PCA_MAT_DIAGNOSTICS, PCA_MAT_RESIDUALS, PCA_MAT_THRESHOLDS}) {
    // The first server is asked for 3 factors outright and the second for 0, which must resolve to
    // the 3 given at the reload.
    const Eigen::MatrixXd a = Get(run, which, 3), b = Get(second, which, 0);
    ASSERT_EQ(a.rows(), b.rows()) << int(which);
    ASSERT_EQ(a.cols(), b.cols()) << int(which);
    EXPECT_LT((a - b).norm() / a.norm(), 1e-4) << int(which);
  }
  EXPECT_GT(Get(second, PCA_MAT_THRESHOLDS, 3)(4), 0.0) << "a Q limit from the given theta";
  reload->Release();

  IPcaReload* plain = nullptr;
  // The same server object through its other reload interface, which has no theta argument. The
  // results of this second reload replace the earlier ones, theta included.
  ASSERT_EQ(second->QueryInterface(IID_IPcaReload, reinterpret_cast<void**>(&plain)), S_OK);
  ASSERT_EQ(plain->ReloadResults(data.subset, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5], 3),
            S_OK);
  const Eigen::MatrixXd withoutTheta = Get(second, PCA_MAT_THRESHOLDS, 3), withTheta = Get(run, PCA_MAT_THRESHOLDS, 3);
  EXPECT_EQ(withoutTheta(4), 0.0) << "without theta the Q limit is 0";
  // Only the fifth threshold, the Q limit, depends on theta; the first four must still agree with
  // the run.
  EXPECT_LT((withoutTheta.topRows(4) - withTheta.topRows(4)).norm() / withTheta.norm(), 1e-4);
  EXPECT_TRUE(Get(second, PCA_MAT_THETA, 0).size() == 0);
  // Takes the text of the refused theta request before further failures are provoked.
  testkit::ServerErrorText(second, IID_IPcaRun);

  // A null array is taken; a later request needing it fails with a text.
  ASSERT_EQ(plain->ReloadResults(data.subset, &arrays[0], nullptr, &arrays[2], &arrays[3], &arrays[4], &arrays[5], 3),
            S_OK);
  EXPECT_EQ(Get(second, PCA_MAT_SCORES, 0).rows(), 178);
  // Scores can be answered as stored, but residuals are rebuilt from scores and loadings, and the
  // loadings were null.
  EXPECT_TRUE(Get(second, PCA_MAT_RESIDUALS, 3).size() == 0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IPcaRun).find("loadings"), std::string::npos);
  // Without an offset X cannot be preprocessed: the transformed X is kept, the rest refused.
  ASSERT_EQ(plain->ReloadResults(data.subset, &arrays[0], &arrays[1], &arrays[2], &arrays[3], nullptr, &arrays[5], 3),
            S_OK);
  // The bound lies just above the relative rounding of a float, about 6e-8, so X must come back
  // untouched but for its storage.
  EXPECT_LT((Get(second, PCA_MAT_TRANSFORMED_X, 0) - pcatest::Wine()).norm() / pcatest::Wine().norm(), 1e-7);
  EXPECT_TRUE(Get(second, PCA_MAT_PREPROCESSED_X, 0).size() == 0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IPcaRun).find("preprocessed X"), std::string::npos);
  plain->Release();
  second->Release();
  DestroyArrays();
}

TEST_F(PcaRunServerTest, AReloadRefusesIntakeThatDoesNotFitWithAText) {
  RunWine();
  const Eigen::MatrixXd wine = pcatest::Wine();
  Eigen::MatrixXd missing = wine;
  missing(7, 2) = 1e38;
  RunTree good = Push(wine, Options(5, false));
  RunTree withMissing = Push(missing, Options(5, false));
  // Excludes all 13 wine columns, so no variable is left to work on.
  std::initializer_list<ULONG> all = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  RunTree noVariable = Push(wine, Options(5, false), all);
  // Five factors by three columns need 15 eigenvalue entries, so 14 is one short.
  SAFEARRAY* shortOne = SafeArrayCreateVector(VT_R4, 0, 14);
  // Fifteen values, as five by three would hold, but declared with two dimensions.
  SAFEARRAY* twoDimensional = SafeArrayCreateVector(VT_R4, 0, 15);
  twoDimensional->cDims = 2;
  const struct {
    const char* name;
    STOR_VANE_ID node;
    SAFEARRAY* eigenvalues;
  } cases[] = {{"short", good.subset, shortOne},
               {"two-dimensional", good.subset, twoDimensional},
               {"missing value", withMissing.subset, arrays[0]},
               {"no included variable", noVariable.subset, arrays[0]}};
  IPcaReload* plain = nullptr;
  ASSERT_EQ(run->QueryInterface(IID_IPcaReload, reinterpret_cast<void**>(&plain)), S_OK);
  // The other arrays fit in each case, so a refusal can come only from the defect that the case
  // names.
  for (const auto& c : cases) {
    // A local copy, since the call takes the address of the pointer and the case is const.
    SAFEARRAY* eigen = c.eigenvalues;
    EXPECT_LT(plain->ReloadResults(c.node, &eigen, &arrays[1], &arrays[2], &arrays[3], &arrays[4], &arrays[5], 3), 0)
        << c.name;
    EXPECT_FALSE(testkit::ServerErrorText(run, IID_IPcaReload).empty()) << c.name;
  }
  // The reloads were tried on the server that ran wine, so its five score columns must still be
  // there.
  EXPECT_EQ(Get(run, PCA_MAT_SCORES, 0).cols(), 5) << "a refused reload keeps the run";
  plain->Release();
  SafeArrayDestroy(shortOne);
  // The array was created with one dimension, so the count is put back before SafeArrayDestroy
  // reads the descriptor.
  twoDimensional->cDims = 1;
  SafeArrayDestroy(twoDimensional);
  DestroyArrays();
}

TEST_F(PcaRunServerTest, TransformsRunOnTheFullRowsBeforeTheExcludedColumnIsDropped) {
  const Eigen::MatrixXd x = pcatest::Small();
  auto* options = Options(2, false);
  auto* xfm = new TransformOptionsTR;
  // SNV scales each row by its own mean and standard deviation, so dropping a column before or
  // after it gives different numbers. That is what makes the order visible.
  const ULONG methods[] = {XFM_SNV};
  xfm->SetUsedMethods(1, methods);
  options->TrnOpts_Share(xfm);
  RunTree t = Push(x, options, {1});
  ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
  // The pushed record holds floats, so the expected values start from the same rounding.
  Eigen::MatrixXd rows = x.cast<float>().cast<double>();
  TransformOutcome outcome;
  std::string error;
  ASSERT_TRUE(ApplyTransforms(*xfm, rows, Eigen::MatrixXd(), {}, outcome, error)) << error;
  Eigen::MatrixXd want(rows.rows(), 3);
  // The transform saw all four columns; only now is column 1, the excluded one, left out.
  want << rows.col(0), rows.col(2), rows.col(3);
  const Eigen::MatrixXd got = Get(run, PCA_MAT_TRANSFORMED_X, 0);
  ASSERT_EQ(got.cols(), 3);
  EXPECT_LT((got - want).norm() / want.norm(), 1e-6);
  // Guards the test itself: had the transform left X as it was, the comparison above would prove
  // nothing about the order.
  EXPECT_GT((want - x(Eigen::all, std::vector<Eigen::Index>{0, 2, 3})).norm(), 1.0) << "the transform changed X";
}

TEST_F(PcaRunServerTest, ARunThatCannotBeHadFailsWithItsText) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Comes first, while the server has not run anything yet.
  EXPECT_LT(run->GetResultMatrix(0, 0, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IPcaRun).find("Nothing has been run."), std::string::npos);
  Eigen::MatrixXd missing = pcatest::Small();
  missing(1, 1) = 1e38;
  RunTree t = Push(missing, Options(2, false));
  EXPECT_LT(run->RunNode(t.options, 0), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IPcaRun).find("missing value"), std::string::npos);
  auto* knn = new RunOptionsKNN;
  RunTree other = PushRunTree(sv, Block(pcatest::Small()), nullptr, nullptr, nullptr, nullptr, knn);
  // This tree is pushed without the fixture's Push, so its root must be noted by hand for TearDown
  // to delete it.
  roots.push_back(other.root);
  // The node holds valid run options, but for KNN; the server must tell the kind of options apart
  // and not merely find some.
  EXPECT_LT(run->RunNode(other.options, 0), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IPcaRun).find("not those of a PCA run"), std::string::npos);
}

}  // namespace
