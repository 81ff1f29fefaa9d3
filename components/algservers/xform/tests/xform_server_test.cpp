// The transform server through its class id, on run trees as the drivers push them.
#include "interfaces/algservers/xform.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <filesystem>
#include <string>

#include "testing/run_tree.h"
#include "shared/report_path.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// Holds one reference to the shared data store and one to the server for the length of each test.
class XFormServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    server = static_cast<IXFormRun*>(GetCOMInterface(CLSID_XFormRun, IID_IXFormRun, false));
    ASSERT_NE(server, nullptr);
  }
  // GoogleTest runs this even when an assertion stopped SetUp, so either pointer may still be
  // null. Both references go before the store itself is released.
  void TearDown() override {
    if (server) server->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // Fetches a result as a samples by variables matrix, or an empty one when the array is absent or
  // cannot be accessed.
  Eigen::MatrixXd Result(ULONG index) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    // A fatal ASSERT cannot be used in a function that returns a value, so a failure is recorded
    // and the null check below handles it.
    EXPECT_EQ(server->GetResult(index, &cols, &rows, &a), S_OK);
    float* data = nullptr;
    if (!a || FAILED(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)))) return Eigen::MatrixXd();
    Eigen::MatrixXd m(rows, cols);
    // The array runs sample by sample within each variable: with 4 rows, variable 1 of sample 2 is
    // at 1 · 4 + 2 = 6.
    for (ULONG c = 0; c < cols; ++c)
      for (ULONG r = 0; r < rows; ++r) m(r, c) = data[c * rows + r];
    SafeArrayUnaccessData(a);
    // The array belongs to the caller, and access must be ended before it is destroyed.
    SafeArrayDestroy(a);
    return m;
  }

  // Builds the options with the transform record already attached; out hands back that same
  // record, so later settings on it reach the run.
  static RunOptionsXFORM* Options(std::initializer_list<ULONG> methods, TransformOptionsTR** out = nullptr) {
    auto* options = new RunOptionsXFORM;
    auto* xfm = new TransformOptionsTR;
    const std::vector<ULONG> list(methods);
    xfm->SetUsedMethods(ULONG(list.size()), list.data());
    options->TrnOpts_Share(xfm);
    if (out) *out = xfm;
    return options;
  }

  IShareData* sv = nullptr;
  IXFormRun* server = nullptr;
};

TEST_F(XFormServerTest, ResultZeroIsEveryXVariableOfTheIncludedSamplesTransformed) {
  // Values 10 v + j: sample 1 excluded, variable 2 excluded but still transformed and returned.
  RunTree t = PushRunTree(sv, CountingBlock(4, 5), nullptr, nullptr, ExclusionMarks(5, {1}), ExclusionMarks(4, {2}),
                          Options({XFM_SNV}));
  ASSERT_EQ(server->Run(t.options), S_OK);
  // The tree goes before the result is read, so the server must answer from its own data.
  ASSERT_EQ(sv->DeleteNode(t.root), S_OK);
  const Eigen::MatrixXd got = Result(XFORM_RESULT_DATA);
  ASSERT_EQ(got.rows(), 4);
  ASSERT_EQ(got.cols(), 4);
  // Each row j is j + (0, 10, 20, 30): SNV gives (−1.5, −0.5, 0.5, 1.5)/sd with sd = sqrt(5/3).
  const double sd = std::sqrt(5.0 / 3.0);
  for (int i = 0; i < 4; ++i)
    for (int v = 0; v < 4; ++v) EXPECT_NEAR(got(i, v), (v - 1.5) / sd, 1e-6);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // No Align ran, so there are no found positions to return.
  EXPECT_LT(server->GetResult(XFORM_RESULT_ANCHORS, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IXFormRun).find("only for the Align transform"), std::string::npos);
  EXPECT_LT(server->GetResult(2, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IXFormRun).find("no result 2"), std::string::npos);
  // The refused calls must not have handed out an array.
  EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(std::filesystem::exists(ReportFilePath("TagReport.txt")));
}

TEST_F(XFormServerTest, AlignAnswersTheFoundPeaksAndWritesTheTargetsBack) {
  const ULONG vars = 30, samples = 3;
  auto* x = new NVectorFloat(2, vars, samples);
  auto* y = new NVectorFloat(2, 2u, samples);
  // The 1-based peak centres of each sample, the first of height 3 and the second of height 5.
  const double centres[samples][2] = {{8, 20}, {10, 22}, {7, 19}};  // sample 0 the anchor
  for (ULONG j = 0; j < samples; ++j) {
    for (ULONG v = 0; v < vars; ++v) {
      const double p = v + 1.0;
      x->Set(float(3 * std::exp(-(p - centres[j][0]) * (p - centres[j][0]) / 2) +
                   5 * std::exp(-(p - centres[j][1]) * (p - centres[j][1]) / 2)),
             v, j);
    }
    // The given positions are off by one on purpose, to show that the peaks are searched for and
    // not just taken from Y.
    y->Set(float(centres[j][0] + 1), 0u, j);
    y->Set(float(centres[j][1] - 1), 1u, j);
  }
  TransformOptionsTR* xfm = nullptr;
  RunOptionsXFORM* options = Options({XFM_Align}, &xfm);
  xfm->SetAlignWindowSize(5);
  // The anchor record repeats sample 0, and its positions 9 and 19 are likewise one off the true 8
  // and 20.
  auto* anchorRow = new NVectorFloat(1, vars);
  for (ULONG v = 0; v < vars; ++v) anchorRow->Set(x->Get(v, 0u), v);
  auto* anchorY = new NVectorFloat(1, 2u);
  anchorY->Set(9.0f, 0u);
  anchorY->Set(19.0f, 1u);
  xfm->MemberShare(8, anchorRow);
  xfm->MemberShare(11, anchorY);
  RunTree t = PushRunTree(sv, x, nullptr, y, ExclusionMarks(samples, {}), nullptr, options);
  // Run is given the subset node here, while the other tests pass the options node.
  ASSERT_EQ(server->Run(t.subset), S_OK);
  // The record lives in the tree, so the positions written back must be read before the root is
  // deleted.
  auto* anchors = static_cast<NVectorFloat*>(xfm->MemberRef(kXfmRoleAlignAnchor));
  ASSERT_NE(anchors, nullptr) << "role 12 of the node's record";
  EXPECT_NEAR(anchors->Get(0u), 8.0, 1e-5);
  EXPECT_NEAR(anchors->Get(1u), 20.0, 1e-5);
  ASSERT_EQ(sv->DeleteNode(t.root), S_OK);

  // Positions as they were before the warp, one row per sample, the anchor included.
  Eigen::MatrixXd found(3, 2);
  found << 8, 20, 10, 22, 7, 19;
  EXPECT_TRUE(Result(XFORM_RESULT_ANCHORS).isApprox(found, 1e-6));
  const Eigen::MatrixXd data = Result(XFORM_RESULT_DATA);
  // Indices 7 and 19 are positions 8 and 20: each sample's peaks now stand where the anchor has
  // them, at their own heights.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(data(i, 7), 3.0, 1e-5) << "sample " << i;
    EXPECT_NEAR(data(i, 19), 5.0, 1e-5) << "sample " << i;
  }
}

TEST_F(XFormServerTest, ARefusalNamesTheDataSampleAndKeepsTheEarlierResults) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Before any run, asking for a result is an error and not an empty answer.
  EXPECT_LT(server->GetResult(XFORM_RESULT_DATA, &cols, &rows, &a), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IXFormRun).find("No transforms have been run."), std::string::npos);
  RunTree t = PushRunTree(sv, CountingBlock(3, 4), nullptr, nullptr, nullptr, nullptr, Options({XFM_Log10}));
  ASSERT_EQ(server->Run(t.options), S_OK);
  sv->DeleteNode(t.root);

  NVectorFloat* x = CountingBlock(3, 4);
  x->Set(1e38f, 1u, 2u);  // data sample 3, second of the included ones
  // With sample 0 excluded, the bad cell sits in the second row the server works on, yet the
  // message must count in the full data and say 3.
  t = PushRunTree(sv, x, nullptr, nullptr, ExclusionMarks(4, {0}), nullptr, Options({XFM_Log10, XFM_SNV}));
  EXPECT_LT(server->Run(t.options), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IXFormRun).find("SNV: sample 3 holds a missing value."), std::string::npos);
  sv->DeleteNode(t.root);
  const Eigen::MatrixXd kept = Result(XFORM_RESULT_DATA);
  // Four rows belong to the first run; the refused one had only three included samples.
  ASSERT_EQ(kept.rows(), 4);
  EXPECT_NEAR(kept(0, 1), 1.0, 1e-6) << "log10 of 10 from the first run";
  // Neighbouring floats near 1e38 are about 1e31 apart, so the tolerance has to be this wide.
  EXPECT_NEAR(kept(0, 0), 1e38, 1e32) << "log10 of 0 is missing";

  EXPECT_LT(server->Reserved3(), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IXFormRun).find("does not serve"), std::string::npos);
}

}  // namespace
