// The KNN run server through its class id: leave-one-out runs of wine against a brute force,
// class fit and thresholds, the reload of a run's arrays, and refused input.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "testing/run_tree.h"
#include "components/algservers/knn/tests/knn_brute_force.h"
#include "interfaces/algservers/knn.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"
#include "velmar/numerics/distributions.h"

namespace {

// Variables form the first dimension and samples the second. Wine() has already passed its values
// through float, so storing them here loses nothing further.
NVectorFloat* Block(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) b->Set(float(x(j, v)), ULONG(v), ULONG(j));
  return b;
}

// kmax is wider than the BYTE used for k elsewhere, so that a test can ask for 256. The new object
// is handed to the run tree and not deleted here.
RunOptionsKNN* Options(SCALING scaling, uint32_t kmax) {
  auto* o = new RunOptionsKNN;
  o->Init(scaling, kmax);
  return o;
}

// Each test gets its own run server and the whole wine table. Push stores data, classes and
// options as a tree, RunNode is given the options node of that tree, and Get, Vector and their
// callers turn the returned arrays into matrices.
class KnnRunServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    run = NewServer();
    ASSERT_NE(run, nullptr);
    x = knntest::Wine(classes);
  }
  // Runs even if SetUp stopped at a failed assertion, so each pointer is checked. The trees are
  // deleted while the store reference is still held.
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // The caller owns the returned reference and must release it; the reload test uses this for its
  // second server.
  static IUKNNRun* NewServer() { return static_cast<IUKNNRun*>(GetCOMInterface(CLSID_KNNRun, IID_IUKNNRun, false)); }

  RunTree Push(const Eigen::MatrixXd& data, const Eigen::VectorXd& cls, RunOptionsKNN* options) {
    RunTree t = PushRunTree(sv, Block(data), Block(cls), nullptr, nullptr, ExclusionMarks(ULONG(data.cols()), {}),
                            options);
    roots.push_back(t.root);
    return t;
  }

  // The server is a parameter so that a run and its reload can be read the same way. k matters for
  // the confusion table, where 0 means the optimal k. A refusal gives an empty matrix and leaves
  // the error text to be read from the server.
  Eigen::MatrixXd Get(IUKNNRun* server, BYTE which, BYTE k = 0) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(server->GetResultMatrix(which, k, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // Takes over the array and destroys it. The length comes from the array's own bound, as the
  // vector calls return no counts.
  Eigen::VectorXd Vector(SAFEARRAY* a) {
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, 1, a ? ULONG(a->rgsabound[0].cElements) : 0, m, error), S_OK) << error;
    if (a) SafeArrayDestroy(a);
    return m.col(0);
  }
  Eigen::VectorXd Thresholds(IUKNNRun* server, float p) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(server->GetClassFitThresholds(p, &a), S_OK);
    return Vector(a);
  }
  Eigen::VectorXd RunVector(BYTE which) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultVector(which, &a), S_OK);
    return Vector(a);
  }
  // A failed assertion here leaves only this helper; the calling test still goes on to its own
  // checks.
  void RunWine(SCALING scaling, uint32_t kmax) {
    RunTree t = Push(x, classes, Options(scaling, kmax));
    ASSERT_EQ(run->RunNode(t.options, 1, 0), S_OK);
  }

  IShareData* sv = nullptr;
  IUKNNRun* run = nullptr;
  std::vector<STOR_VANE_ID> roots;
  Eigen::MatrixXd x;
  Eigen::VectorXd classes;
};

TEST_F(KnnRunServerTest, WineLeaveOneOutVotesAndMissesAreTheBruteForces) {
  RunWine(SCALING_AUTOSCALE, 10);
  const Eigen::MatrixXd brute = knntest::LooVotes(knntest::Scale(x, 1), classes, 10);
  Eigen::VectorXd misses(10);
  // Column k holds the votes of k + 1 neighbours, so misses(0) belongs to one neighbour.
  for (int k = 0; k < 10; ++k) misses(k) = double((brute.col(k).array() != classes.array()).count());
  Eigen::VectorXd published(10);
  published << 8, 8, 8, 7, 5, 6, 6, 7, 6, 6;
  // Checks the reference against fixed counts first, so that a mistake in the helpers is not taken
  // for one in the server.
  EXPECT_EQ(misses, published) << "the brute force itself";
  EXPECT_EQ(Get(run, KNN_MAT_MISSES), Eigen::MatrixXd(misses));
  EXPECT_EQ(Get(run, KNN_MAT_VOTES), brute);
  BYTE best = 0;
  ASSERT_EQ(run->GetOptimalNeighbors(&best), S_OK);
  // The fewest misses, 5, occur once, at the fifth place of the list, so k = 5 is the clear
  // optimum.
  EXPECT_EQ(best, 5);
  const Eigen::MatrixXd table = Get(run, KNN_MAT_CONFUSION, 5);
  ASSERT_EQ(table.rows(), 3);
  ASSERT_EQ(table.cols(), 3);
  EXPECT_EQ(table.sum(), 178);
  // Right votes lie on the diagonal: 178 samples less the 5 misses at k = 5 leave 173.
  EXPECT_EQ(table.trace(), 173);
  EXPECT_EQ(Get(run, KNN_MAT_CONFUSION, 0), table) << "0 asks for the optimal k";
  Eigen::MatrixXd info(3, 2);
  info << 1, 59, 2, 71, 3, 48;
  EXPECT_EQ(Get(run, KNN_MAT_CLASS_INFO), info);
  EXPECT_EQ(Get(run, KNN_MAT_CLASS_VALUES), Eigen::MatrixXd(classes));
  EXPECT_LT((Get(run, KNN_MAT_TRANSFORMED_X) - x).cwiseAbs().maxCoeff(), 1e-4);
  EXPECT_LT((Get(run, KNN_MAT_PREPROCESSED_X) - knntest::Scale(x, 1)).cwiseAbs().maxCoeff(), 1e-5);
  EXPECT_LT((RunVector(KNN_VEC_OFFSET).transpose() - x.colwise().mean()).cwiseAbs().maxCoeff(), 1e-3);
  EXPECT_EQ(RunVector(KNN_VEC_FACTOR).size(), 13);
  // The run went up to 10 neighbours, so a table for 11 must be refused.
  EXPECT_EQ(Get(run, KNN_MAT_CONFUSION, 11).size(), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUKNNRun).find("exceeds"), std::string::npos);
}

TEST_F(KnnRunServerTest, ClassFitIsTheNearestWithinClassDistanceStandardised) {
  RunWine(SCALING_AUTOSCALE, 5);
  const Eigen::MatrixXd s = knntest::Scale(x, 1);
  const double values[] = {1, 2, 3};
  Eigen::MatrixXd near(178, 3), stats(3, 2);
  for (int c = 0; c < 3; ++c) {
    std::vector<double> own;
    for (Eigen::Index i = 0; i < 178; ++i) {
      // Distances are taken to all three classes. Skipping i matters only for the sample's own
      // class, where it would otherwise find itself at distance 0.
      near(i, c) = knntest::NearestOfClass(s, classes, values[c], s, i, i);
      // Mean and deviation use members of the class only, while the fit below standardises every
      // sample against every class.
      if (classes(i) == values[c]) own.push_back(near(i, c));
    }
    double mean = 0, ss = 0;
    for (double d : own) mean += d / double(own.size());
    for (double d : own) ss += (d - mean) * (d - mean);
    stats(c, 0) = mean, stats(c, 1) = std::sqrt(ss / double(own.size() - 1));
  }
  const Eigen::MatrixXd got = Get(run, KNN_MAT_NEAR_DISTANCES);
  EXPECT_LT((got - stats).cwiseAbs().maxCoeff(), 1e-5);
  Eigen::MatrixXd fit(178, 3);
  for (int c = 0; c < 3; ++c) fit.col(c) = (near.col(c).array() - stats(c, 0)) / stats(c, 1);
  EXPECT_LT((Get(run, KNN_MAT_CLASS_FIT) - fit).cwiseAbs().maxCoeff(), 1e-4);

  const int counts[] = {59, 71, 48};
  // Read before the next RunWine, because from then on the same server answers for the Pareto run.
  const Eigen::VectorXd autoscaled = Thresholds(run, 0.95f);
  RunWine(SCALING_PARETO, 5);
  const Eigen::VectorXd pareto = Thresholds(run, 0.95f);
  ASSERT_EQ(autoscaled.size(), 3);
  ASSERT_EQ(pareto.size(), 3);
  for (int c = 0; c < 3; ++c) {
    // The first argument depends on the scaling: the class count less one for autoscale, the full
    // count for Pareto. Class 1 with 59 samples is looked up at 58 and at 59.
    EXPECT_FLOAT_EQ(float(autoscaled(c)), float(Ttabl(unsigned(counts[c] - 1), 0.95f)));
    EXPECT_FLOAT_EQ(float(pareto(c)), float(Ttabl(unsigned(counts[c]), 0.95f)));
  }
}

TEST_F(KnnRunServerTest, AReloadOfTheRunsArraysAnswersAsTheRun) {
  RunWine(SCALING_AUTOSCALE, 10);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* values = nullptr, *info = nullptr, *votes = nullptr, *offset = nullptr, *factor = nullptr;
  ASSERT_EQ(run->GetResultMatrix(KNN_MAT_CLASS_VALUES, 0, &cols, &rows, &values), S_OK);
  ASSERT_EQ(run->GetResultMatrix(KNN_MAT_CLASS_INFO, 0, &cols, &rows, &info), S_OK);
  ASSERT_EQ(run->GetResultMatrix(KNN_MAT_VOTES, 0, &cols, &rows, &votes), S_OK);
  ASSERT_EQ(run->GetResultVector(KNN_VEC_OFFSET, &offset), S_OK);
  ASSERT_EQ(run->GetResultVector(KNN_VEC_FACTOR, &factor), S_OK);

  IUKNNRun* second = NewServer();
  ASSERT_NE(second, nullptr);
  IUKNNReload* reload = nullptr;
  // A second interface of the same object: the reload goes in through it and the results are read
  // through second. Each holds its own reference, and both are released at the end.
  ASSERT_EQ(second->QueryInterface(IID_IUKNNReload, reinterpret_cast<void**>(&reload)), S_OK);
  RunTree data = Push(x, classes, Options(SCALING_AUTOSCALE, 10));
  // The last two arguments are the number of classes and the chosen k. Misses, confusion tables,
  // class fit and near distances are not passed in, so the second server has to derive them from
  // the data and these arrays.
  EXPECT_EQ(reload->ReloadResults(data.options, &values, &info, &votes, &offset, &factor, 3, 5), S_OK);
  for (BYTE k = 0; k <= 10; ++k) EXPECT_EQ(Get(second, KNN_MAT_CONFUSION, k), Get(run, KNN_MAT_CONFUSION, k)) << int(k);
  for (BYTE which : {KNN_MAT_MISSES, KNN_MAT_VOTES, KNN_MAT_CLASS_FIT, KNN_MAT_CLASS_INFO, KNN_MAT_NEAR_DISTANCES,
                     KNN_MAT_TRANSFORMED_X, KNN_MAT_PREPROCESSED_X})
    EXPECT_EQ(Get(second, which), Get(run, which)) << int(which);
  EXPECT_EQ(Thresholds(second, 0.95f), Thresholds(run, 0.95f));
  BYTE best = 0;
  EXPECT_EQ(second->GetOptimalNeighbors(&best), S_OK);
  EXPECT_EQ(best, 5);

  // A class table that does not fit the values is refused; the reloaded run stays.
  EXPECT_LT(reload->ReloadResults(data.options, &values, &info, &votes, &offset, &factor, 2, 5), 0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IUKNNReload).find("class table"), std::string::npos);
  // The votes array has columns for 1 to 10 neighbours, so 11 cannot have been chosen.
  EXPECT_LT(reload->ReloadResults(data.options, &values, &info, &votes, &offset, &factor, 3, 11), 0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IUKNNReload).find("chosen number of neighbors (11)"), std::string::npos);
  EXPECT_LT(reload->ReloadResults(data.options, nullptr, &info, &votes, &offset, &factor, 3, 5), 0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IUKNNReload).find("class values"), std::string::npos);
  // After three refusals the server still answers from the one good reload.
  EXPECT_EQ(Get(second, KNN_MAT_VOTES), Get(run, KNN_MAT_VOTES));
  // The test owns these arrays throughout; they are destroyed only now because every reload above
  // was given them again.
  for (SAFEARRAY* a : {values, info, votes, offset, factor}) SafeArrayDestroy(a);
  reload->Release();
  second->Release();
}

TEST_F(KnnRunServerTest, BadInputIsRefusedWithATextNamingIt) {
  Eigen::VectorXd missing = classes;
  // Index 7 is reported as "Sample 8", since the messages count from 1.
  missing(7) = 1e38;
  const struct {
    uint32_t kmax;
    bool missingClass;
    ULONG classVar;
    // Part of the expected error text. With leave-one-out, 178 samples offer each one only 177
    // neighbours, so 178 is the first maximum that is too large, and 0 lies below the range. The
    // tree has a single class column, so class variable 2 does not exist.
    const char* text;
  } cases[] = {{5, true, 1, "Sample 8"},
               {0, false, 1, "maximum number of neighbors (0)"},
               {178, false, 1, "maximum number of neighbors (178)"},
               {5, false, 2, "class variable 2"}};
  for (const auto& c : cases) {
    RunTree t = Push(x, c.missingClass ? missing : classes, Options(SCALING_AUTOSCALE, c.kmax));
    EXPECT_LT(run->RunNode(t.options, c.classVar, 0), 0) << c.text;
    EXPECT_NE(testkit::ServerErrorText(run, IID_IUKNNRun).find(c.text), std::string::npos) << c.text;
  }
  BYTE best = 0;
  // Every run above was refused and this server had none before, so there is no optimum to return.
  EXPECT_LT(run->GetOptimalNeighbors(&best), 0) << "nothing was run";
  // 255 is the byte's limit even with more samples.
  Eigen::MatrixXd big(300, 2);
  Eigen::VectorXd bigClasses(300);
  // With 300 samples 256 neighbours would be available, and the classes alternate between the
  // valid values 1 and 2, so only the limit of 255 can cause the refusal.
  for (int i = 0; i < 300; ++i) big(i, 0) = i % 7, big(i, 1) = (i * 13) % 11, bigClasses(i) = i % 2 + 1;
  RunTree t = Push(big, bigClasses, Options(SCALING_AUTOSCALE, 256));
  EXPECT_LT(run->RunNode(t.options, 1, 0), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUKNNRun).find("1 to 255"), std::string::npos);
}

}  // namespace
