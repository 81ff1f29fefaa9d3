// The contract every algorithm server speaks, through the echo server created by class id.
#include "components/algservers/common/tests/echo_server.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <filesystem>

#include "testing/run_tree.h"
#include "platform/com/error_info.h"
#include "shared/report_path.h"
#include "shared/tests/record_probe.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"
#include "velmar/data/data_value_type.h"

namespace {

// Each test starts with one reference to the store and one to a new echo server, so no run carries
// over from another test. TearDown gives both back, and a test that has given up its server
// reference must set echo to null first.
class EchoServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    // The counter lives outside the fixture and would otherwise carry over from an earlier test.
    DeletedRecords() = 0;
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    echo = static_cast<IEchoRun*>(GetCOMInterface(CLSID_EchoRun, IID_IEchoRun, false));
    ASSERT_NE(echo, nullptr);
  }
  void TearDown() override {
    // Either pointer may be null here, as TearDown also runs after a failed assertion in SetUp.
    if (echo) echo->Release();
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // Item 0 or 1 as rows by columns.
  Eigen::MatrixXd Item(BYTE item) {
    ULONG cols = 0, rows = 0;
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(echo->GetMatrix(item, &cols, &rows, &a), S_OK);
    Eigen::MatrixXd m(rows, cols);
    float* data = nullptr;
    // An empty matrix on failure makes the caller's comparison fail without reading through a null
    // pointer.
    if (!a || FAILED(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)))) return Eigen::MatrixXd();
    for (ULONG c = 0; c < cols; ++c)
      for (ULONG r = 0; r < rows; ++r) m(r, c) = data[c * rows + r];
    SafeArrayUnaccessData(a);
    SafeArrayDestroy(a);
    return m;
  }

  IShareData* sv = nullptr;
  IEchoRun* echo = nullptr;
};

TEST_F(EchoServerTest, TheIncludedBlockOutlivesTheTreeAndTheKeptServerItsCaller) {
  // Four variables by five samples, with the value 10 * variable + sample. Sample 1 and variable 2
  // are excluded below.
  NVectorFloat* x = CountingBlock(4, 5);
  // Only the X block gets the counting destructor, so deleting the tree must raise the count to
  // exactly 1.
  x->Destructor = CountedDestructor<NVDestructor>;
  auto* options = new RunOptionsPCA;
  auto* xfm = new TransformOptionsTR;
  const ULONG methods[] = {XFM_SNV};
  // A transform is selected, yet the values expected below are the plain ones: the server hands
  // out X as stored.
  xfm->SetUsedMethods(1, methods);
  options->TrnOpts_Share(xfm);
  RunTree t = PushRunTree(sv, x, CountingBlock(1, 5), CountingBlock(2, 5), ExclusionMarks(5, {1}),
                          ExclusionMarks(4, {2}), options);
  ASSERT_NE(t.options, 0u);
  ASSERT_EQ(echo->RunNode(t.options), S_OK);
  // The tree goes before any item is read, so the items can come only from the server's own copy.
  ASSERT_EQ(sv->DeleteNode(t.root), S_OK);
  EXPECT_EQ(DeletedRecords(), 1) << "the tree's records are gone";
  EXPECT_FALSE(std::filesystem::exists(ReportFilePath("TagReport.txt"))) << "no record was left tagged";

  Eigen::MatrixXd want(4, 3);  // samples 0, 2, 3, 4 by variables 0, 1, 3
  for (int i = 0; i < 4; ++i) {
    // Steps over the excluded sample 1: i = 0, 1, 2, 3 gives j = 0, 2, 3, 4.
    const int j = i == 0 ? 0 : i + 1;
    want.row(i) << j, 10 + j, 30 + j;
  }
  // Exact equality holds because small whole numbers pass through single precision unchanged. The
  // column means are 2.25, 12.25 and 32.25.
  EXPECT_EQ(Item(0), want);
  EXPECT_TRUE(Item(1).isApprox(Eigen::MatrixXd(want.colwise().mean())));

  auto* kept = new DataValueType(static_cast<IUnknown*>(echo));
  kept->AddRef();
  // A second pointer without a reference of its own. Once echo is released, the value's reference
  // is the only one left, so AddRef must answer 2.
  IEchoRun* held = echo;
  echo->Release();
  echo = nullptr;
  EXPECT_EQ(held->AddRef(), 2u) << "the value holds the server";
  held->Release();
  // Put back only because Item reads through echo. It is cleared again afterwards, or TearDown
  // would release a reference that belongs to the value.
  echo = held;
  EXPECT_EQ(Item(0).rows(), 4);
  echo = nullptr;
  EXPECT_EQ(kept->Release(), 0);
}

TEST_F(EchoServerTest, EachClassTheLibraryRegistersIsServed) {
  auto* second = static_cast<IEchoRun*>(GetCOMInterface(CLSID_EchoPredict, IID_IEchoRun, false));
  ASSERT_NE(second, nullptr);
  ISupportErrorInfo* info = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IEchoRun), S_OK);
  // A real interface, but not one that the server lists.
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IShareData), S_FALSE);
  info->Release();
  // Reaching 0 shows that the count is shared by both interfaces: 1 from creation, 2 after
  // QueryInterface, 1 after info is released.
  EXPECT_EQ(second->Release(), 0u);
}

TEST_F(EchoServerTest, AFailingItemLeavesItsTextForTheCaller) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Failure codes are negative, so this accepts any of them; the text is what tells the causes
  // apart.
  EXPECT_LT(echo->GetMatrix(0, &cols, &rows, &a), 0);
  // Read straight after the failing call, since the next failure would replace this thread's error
  // object.
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("Nothing has been run."), std::string::npos);
  // Without exclusion marks every sample and variable is included.
  RunTree t = PushRunTree(sv, CountingBlock(2, 3), nullptr, nullptr, nullptr, nullptr, new RunOptionsKNN);
  ASSERT_EQ(echo->RunNode(t.subset), S_OK) << "a data-subset node finds its run-options child";
  EXPECT_LT(echo->GetMatrix(2, &cols, &rows, &a), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("no such item"), std::string::npos);
  sv->DeleteNode(t.root);
}

TEST_F(EchoServerTest, ArraysGoOutAndBackColumnAfterColumnAndBadOnesAreRefused) {
  SAFEARRAY* in = SafeArrayCreateVector(VT_R4, 0, 6);
  float* data = nullptr;
  ASSERT_EQ(SafeArrayAccessData(in, reinterpret_cast<void**>(&data)), S_OK);
  const float values[] = {1, 2, 3, 4, 5, 6};  // columns (1 2 3) and (4 5 6)
  for (int k = 0; k < 6; ++k) data[k] = values[k];
  SafeArrayUnaccessData(in);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* out = nullptr;
  ASSERT_EQ(echo->Echo(in, 2, 3, &cols, &rows, &out), S_OK);
  EXPECT_EQ(cols, 2u);
  EXPECT_EQ(rows, 3u);
  ASSERT_EQ(SafeArrayAccessData(out, reinterpret_cast<void**>(&data)), S_OK);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(data[k], values[k]);
  SafeArrayUnaccessData(out);
  SafeArrayDestroy(out);

  // The same six values announced as 2 by 4, which would need eight.
  EXPECT_LT(echo->Echo(in, 2, 4, &cols, &rows, &out), 0);
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("columns times rows"), std::string::npos);
  SafeArrayDestroy(in);
  // Six elements as announced, so the element type is the only cause for refusal.
  SAFEARRAY* doubles = SafeArrayCreateVector(VT_R8, 0, 6);
  EXPECT_LT(echo->Echo(doubles, 2, 3, &cols, &rows, &out), 0);
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("single-precision"), std::string::npos);
  SafeArrayDestroy(doubles);
  SAFEARRAY* flat = SafeArrayCreateVector(VT_R4, 0, 6);
  // Only the descriptor is altered, and it is set back before the array is destroyed, so that it
  // is freed as it was created.
  flat->cDims = 2;  // as a two-dimensional array describes itself
  EXPECT_LT(echo->Echo(flat, 2, 3, &cols, &rows, &out), 0);
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("one-dimensional"), std::string::npos);
  flat->cDims = 1;
  SafeArrayDestroy(flat);
  SAFEARRAY* empty = SafeArrayCreateVector(VT_R4, 0, 0);
  // Any number of columns times 0 rows is 0, which matches the empty array's count, so the element
  // count check passes and the separate rule for empty arrays has to refuse it.
  EXPECT_LT(echo->Echo(empty, 0x7400044E, 0, &cols, &rows, &out), 0);  // found by fuzzing
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("neither columns nor rows"), std::string::npos);
  SafeArrayDestroy(empty);
  // The first call left a pointer to an array since destroyed; the refused calls must have cleared
  // it.
  EXPECT_EQ(out, nullptr);
}

TEST_F(EchoServerTest, NodesThatCannotBeReadAreRefusedAndNothingIsKept) {
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // Run after refusals: the server is new in this test, so item 0 stays unavailable as long as no
  // run has succeeded.
  auto nothingKept = [&] {
    EXPECT_LT(echo->GetMatrix(0, &cols, &rows, &a), 0);
    EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("Nothing has been run."), std::string::npos);
  };
  RunTree t = PushRunTree(sv, CountingBlock(2, 3), nullptr, nullptr, nullptr, nullptr, new RunOptionsKNN);
  EXPECT_LT(echo->RunNode(t.x), 0) << "an X block node";
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("type 2"), std::string::npos);
  nothingKept();

  // One record is spoilt at a time. The options record is restored before the subset record is
  // replaced, so each refusal has a single cause and its text can be told apart.
  ASSERT_EQ(sv->PutRecord(t.options, new TagRef), S_OK);
  EXPECT_LT(echo->RunNode(t.options), 0);
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("no run-options record"), std::string::npos);
  ASSERT_EQ(sv->PutRecord(t.options, new RunOptionsKNN), S_OK);
  ASSERT_EQ(sv->PutRecord(t.subset, CountingBlock(2, 3)), S_OK);
  EXPECT_LT(echo->RunNode(t.options), 0);
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("no data-subset record"), std::string::npos);
  nothingKept();
  sv->DeleteNode(t.root);

  // All three samples are excluded, so the records are readable but no row is left to run.
  t = PushRunTree(sv, CountingBlock(2, 3), nullptr, nullptr, ExclusionMarks(3, {0, 1, 2}), nullptr, new RunOptionsKNN);
  EXPECT_LT(echo->RunNode(t.options), 0);
  EXPECT_NE(testkit::ServerErrorText(echo, IID_IEchoRun).find("No sample is included."), std::string::npos);
  nothingKept();
  sv->DeleteNode(t.root);
  // The refused reads must not leave a record tagged either.
  EXPECT_FALSE(std::filesystem::exists(ReportFilePath("TagReport.txt")));
}

}  // namespace
