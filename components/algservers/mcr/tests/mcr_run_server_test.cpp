// The MCR run server through its class id: the eigenvalue table against Eigen's SVD, excluded
// columns dropped, the refusal of another number of sources, and the reload of a run's arrays.
#include <gtest/gtest.h>

#include <Eigen/Dense>

#include "components/algservers/common/server_arrays.h"
#include "components/algservers/common/bdc_svd.h"
#include "testing/run_tree.h"
#include "components/algservers/mcr/tests/mcr_test_data.h"
#include "interfaces/algservers/mcr.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// Variables go first in the stored block, samples second, so x(3, 7) lands at index (7, 3). Values
// narrow to single precision here, which is why SetUp rounds x the same way.
NVectorFloat* Block(const Eigen::MatrixXd& x) {
  auto* b = new NVectorFloat(2, ULONG(x.cols()), ULONG(x.rows()));
  for (Eigen::Index v = 0; v < x.cols(); ++v)
    for (Eigen::Index j = 0; j < x.rows(); ++j) b->Set(float(x(j, v)), ULONG(v), ULONG(j));
  return b;
}

// No scaling is asked for, so the server's eigenvalues can be compared with an SVD of the raw
// columns, with no centring to imitate.
RunOptionsSMCR* Options(uint32_t sources) {
  auto* o = new RunOptionsSMCR;
  o->Init(SCALING_NONE, sources);
  return o;
}

class McrRunServerTest : public testkit::ErrorStoreTest {
 protected:
  // A failed ASSERT leaves the later members null and skips the test body, but TearDown still runs
  // and has to cope with that.
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    run = NewServer();
    ASSERT_NE(run, nullptr);
    // 30 samples by 100 variables of exact rank two; the second source's share runs from 0.2 to
    // 0.8, so no sample is pure.
    x = mcrtest::Amounts(30, 0.2, 0.8) * mcrtest::OverlappingProfiles().transpose();
    // Rounding to float and back gives x exactly the values Block stores. Without it the reference
    // SVD would work on slightly different numbers than the server.
    x = x.cast<float>().cast<double>();
  }
  // The pushed trees are deleted through sv, so this must come before sv is released. The null
  // checks cover a SetUp that stopped early; roots is empty in that case, as only Push fills it.
  void TearDown() override {
    for (STOR_VANE_ID root : roots) sv->DeleteNode(root);
    if (run) run->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // The caller owns the returned reference and must release it. The reload test calls this again
  // to get a second server beside the fixture's own.
  static IUSMCRRun* NewServer() {
    return static_cast<IUSMCRRun*>(GetCOMInterface(CLSID_MCRRun, IID_IUSMCRRun, false));
  }

  // Excluded columns are zero-based indices into data. The root is remembered, so a test may push
  // several trees and leave their deletion to TearDown.
  RunTree Push(const Eigen::MatrixXd& data, RunOptionsSMCR* options, std::initializer_list<ULONG> excluded = {}) {
    RunTree t = PushRunTree(sv, Block(data), nullptr, nullptr, nullptr, ExclusionMarks(ULONG(data.cols()), excluded),
                            options);
    roots.push_back(t.root);
    return t;
  }

  // A refused request comes back as an empty matrix instead of failing here, so the caller's shape
  // check or Apart has to catch it. The array is destroyed once its values are copied out.
  Eigen::MatrixXd Get(IUSMCRRun* server, BYTE which, ULONG source = 0, ULONG count = 0) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    if (FAILED(server->GetBoundedResultMatrix(which, source, count, &cols, &rows, &a))) return Eigen::MatrixXd();
    Eigen::MatrixXd m;
    std::string error;
    EXPECT_EQ(SafeArrayToMatrix(a, cols, rows, m, error), S_OK) << error;
    SafeArrayDestroy(a);
    return m;
  }
  // Hands the raw array to the caller, who must destroy it; the reload test passes such arrays on
  // unchanged.
  SAFEARRAY* Array(BYTE which) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetBoundedResultMatrix(which, 0, 0, &cols, &rows, &a), S_OK) << int(which);
    return a;
  }
  SAFEARRAY* VectorArray(BYTE which) {
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(run->GetResultVector(which, &a), S_OK) << int(which);
    return a;
  }
  // The stored arrays are single precision, so a reload agrees with its run to that precision.
  // Residuals are measured against X, the rest against themselves.
  static double Apart(const Eigen::MatrixXd& a, const Eigen::MatrixXd& b, double scale = 0) {
    // Different shapes or empty matrices give a huge distance, so a refused Get can never pass as
    // a close match.
    if (a.rows() != b.rows() || a.cols() != b.cols() || a.size() == 0) return 1e300;
    // Largest absolute difference over the scale: a difference of 0.002 where b peaks at 4 gives
    // 0.0005. A scale of 0 means b's own peak is used.
    return (a - b).cwiseAbs().maxCoeff() / (scale > 0 ? scale : b.cwiseAbs().maxCoeff());
  }

  IShareData* sv = nullptr;
  IUSMCRRun* run = nullptr;
  Eigen::MatrixXd x;
  std::vector<STOR_VANE_ID> roots;
};

TEST_F(McrRunServerTest, ARunAnswersTheSvdOfTheIncludedColumns) {
  // Excluding two of the 100 variables leaves 98, the count the shapes below expect.
  RunTree t = Push(x, Options(2), {5, 50});
  ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
  Eigen::MatrixXd kept(x.rows(), x.cols() - 2);
  // k moves on only for kept columns, closing the gaps: column 6 goes to 5 and column 51 to 49.
  for (Eigen::Index j = 0, k = 0; j < x.cols(); ++j)
    if (j != 5 && j != 50) kept.col(k++) = x.col(j);
  const Eigen::VectorXd sv2 = Eigen::BDCSVD<Eigen::MatrixXd>(kept).singularValues();
  // The sum of squares of the kept table equals the sum of its squared singular values, so it is
  // the whole against which the percentages are taken.
  const double total = kept.squaredNorm();
  const Eigen::MatrixXd table = Get(run, MCR_MAT_EIGENVALUES);
  ASSERT_EQ(table.rows(), 2);
  for (int k = 0; k < 2; ++k) {
    // The tolerance scales with the total because the table comes from single-precision data; a
    // fixed one would depend on the size of x.
    EXPECT_NEAR(table(k, 0), sv2(k) * sv2(k), 1e-5 * total) << k;
    EXPECT_NEAR(table(k, 1), 100 * sv2(k) * sv2(k) / total, 1e-4) << k;
  }
  // Column 2 accumulates column 1, so the second row holds the sum of both percentages.
  EXPECT_NEAR(table(1, 2), table(0, 1) + table(1, 1), 1e-4);
  // Results per variable have 98 rows and results per sample 30; only the residuals span both.
  const struct { BYTE which; Eigen::Index rows, cols; } shapes[] = {
      {MCR_MAT_SCORES, 30, 2},      {MCR_MAT_LOADINGS, 98, 2},   {MCR_MAT_NORMALIZED_SCORES, 30, 2},
      {MCR_MAT_BOUNDS, 4, 2},       {MCR_MAT_NORMALIZED_LOADINGS, 98, 2}, {MCR_MAT_PROFILES, 98, 2},
      {MCR_MAT_AMOUNTS, 30, 2},     {MCR_MAT_RESIDUALS, 30, 98}, {MCR_MAT_BOUND_PROFILES, 98, 2},
      {MCR_MAT_BOUND_AMOUNTS, 30, 2}};
  for (const auto& s : shapes) {
    // The bound results are asked for source 1, the others with source 0. The comparison relies on
    // the bound results having the highest numbers in this table.
    const Eigen::MatrixXd m = Get(run, s.which, s.which >= MCR_MAT_BOUND_PROFILES ? 1 : 0, 0);
    EXPECT_EQ(m.rows(), s.rows) << int(s.which);
    EXPECT_EQ(m.cols(), s.cols) << int(s.which);
  }
  ULONG position = 0;
  EXPECT_EQ(run->GetOptimalPosition(&position), S_OK);
  EXPECT_EQ(position, kMCROptimalPosition);
}

TEST_F(McrRunServerTest, AnotherNumberOfSourcesIsRefusedAndTheRunKept) {
  RunTree good = Push(x, Options(2));
  ASSERT_EQ(run->RunNode(good.options, 0), S_OK);
  const Eigen::MatrixXd before = Get(run, MCR_MAT_SCORES);
  RunTree three = Push(x, Options(3));
  // A failed HRESULT is negative, so this accepts any failure code and leaves the exact reason to
  // the text check.
  EXPECT_LT(run->RunNode(three.options, 0), 0);
  EXPECT_EQ(testkit::ServerErrorText(run, IID_IUSMCRRun), "MCR resolves two sources; 3 were asked");
  // Exact equality is meant: the refused run must leave the earlier scores untouched, not compute
  // similar ones.
  EXPECT_EQ(Get(run, MCR_MAT_SCORES), before);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // 22 is just past the last position the reload test reads, 21. The output pointer must stay null
  // on refusal, so there is nothing to destroy.
  EXPECT_LT(run->GetBoundedResultMatrix(MCR_MAT_PROFILES, 0, 22, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(run, IID_IUSMCRRun).find("position 22"), std::string::npos);
  EXPECT_EQ(a, nullptr);
}

TEST_F(McrRunServerTest, AReloadOfTheRunsArraysAnswersAsTheRun) {
  RunTree t = Push(x, Options(2), {7});
  ASSERT_EQ(run->RunNode(t.options, 0), S_OK);
  // The order is that of the ReloadResults parameters, so the index of an array here is its place
  // in the call.
  SAFEARRAY* arrays[8] = {VectorArray(MCR_VEC_OFFSET),         VectorArray(MCR_VEC_FACTOR),
                          Array(MCR_MAT_EIGENVALUES),          Array(MCR_MAT_LOADINGS),
                          Array(MCR_MAT_SCORES),               Array(MCR_MAT_NORMALIZED_LOADINGS),
                          Array(MCR_MAT_NORMALIZED_SCORES),    Array(MCR_MAT_BOUNDS)};
  IUSMCRRun* second = NewServer();
  ASSERT_NE(second, nullptr);
  IUSMCRReload* reload = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_IUSMCRReload, reinterpret_cast<void**>(&reload)), S_OK);
  // The same column is excluded as in the run, so the 99 included variables match the length of
  // the arrays.
  RunTree data = Push(x, Options(2), {7});
  const ULONG q = 5;
  ASSERT_EQ(reload->ReloadResults(data.options, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                  &arrays[5], &arrays[6], &arrays[7], q),
            S_OK);
  // Count 0 on the reloaded server means the position given at reload, so it is compared with the
  // run at 5. The data have rank two, so residuals are little more than rounding; scaled by their
  // own peak they would differ wildly, hence the scale from x.
  for (BYTE which : {MCR_MAT_PROFILES, MCR_MAT_AMOUNTS, MCR_MAT_RESIDUALS})
    for (ULONG count : {0ul, 1ul, 11ul, 21ul})
      EXPECT_LT(Apart(Get(second, which, 0, count), Get(run, which, 0, count == 0 ? q : count),
                      which == MCR_MAT_RESIDUALS ? x.cwiseAbs().maxCoeff() : 0.0),
                1e-5)
          << int(which) << " " << count;
  for (BYTE which : {MCR_MAT_BOUND_PROFILES, MCR_MAT_BOUND_AMOUNTS})
    for (ULONG source : {1ul, 2ul})
      EXPECT_LT(Apart(Get(second, which, source), Get(run, which, source)), 1e-5) << int(which);
  // These tables were themselves handed in, so they must come back bit for bit, unlike the
  // matrices above that are compared within a tolerance.
  for (BYTE which : {MCR_MAT_EIGENVALUES, MCR_MAT_SCORES, MCR_MAT_BOUNDS})
    EXPECT_EQ(Get(second, which), Get(run, which)) << int(which);
  ULONG position = 0;
  EXPECT_EQ(second->GetOptimalPosition(&position), S_OK);
  EXPECT_EQ(position, q);

  // Arrays that do not fit are refused with their name; the reloaded run stays.
  RunTree wider = Push(x, Options(2));
  // Nothing is excluded in this tree, so it has 100 variables against arrays made for 99.
  EXPECT_LT(reload->ReloadResults(wider.options, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                  &arrays[5], &arrays[6], &arrays[7], q),
            0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IUSMCRReload).find("offsets"), std::string::npos);
  EXPECT_LT(reload->ReloadResults(data.options, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                  &arrays[5], &arrays[6], nullptr, q),
            0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IUSMCRReload).find("no bounds"), std::string::npos);
  EXPECT_LT(reload->ReloadResults(data.options, &arrays[0], &arrays[1], &arrays[2], &arrays[3], &arrays[4],
                                  &arrays[5], &arrays[6], &arrays[7], 22),
            0);
  EXPECT_NE(testkit::ServerErrorText(second, IID_IUSMCRReload).find("position 22"), std::string::npos);
  // After three refusals the position is still 5, which shows that none of them replaced the
  // reloaded state.
  EXPECT_EQ(second->GetOptimalPosition(&position), S_OK);
  EXPECT_EQ(position, q);
  // The test still owns the arrays: the same ones were passed to several reload calls and are
  // freed only here.
  for (SAFEARRAY* a : arrays) SafeArrayDestroy(a);
  // QueryInterface added its own reference, so reload and second are each released once.
  reload->Release();
  second->Release();
}

}  // namespace
