/*
 * Checks the registry of algorithms and the way an entry puts the table into the data store for a
 * run. The registry tests create the entries from a table of maker functions, look them up by id
 * and by name, and make one maker fail. The store tests call AddToSv directly and walk the nodes
 * it made, or take the store away and read the declared error. The registry lives in the library
 * state, so the fixture removes it after each test.
 */
#include "qem/algorithms/alg_set_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interfaces/storvane.h"
#include "qem/algorithms/algorithm_server.h"
#include "qem/tests/driver_makers.h"
#include "qem/tests/table_fixture.h"
#include "qem/workspace/result_functions.h"
#include "shared/n_mark.h"
#include "shared/subset_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_names.h"

namespace {

// Takes over the caller's reference and releases it once the names are copied; a null list gives
// an empty vector.
std::vector<std::string> texts(MvNames* names) {
  std::vector<std::string> out;
  for (ULONG k = 0; names && k < names->Size(); ++k) out.push_back(names->Ref(names->GetBaseIndex() + k));
  if (names) names->Release();
  return out;
}

AlgorithmServer* makeDriver() { return new AlgorithmServer; }
AlgorithmServer* refuse() { return nullptr; }

class AlgRegistryTest : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
  }
  void TearDown() override {
    LibraryState& s = qemLibraryState();
    if (s.algorithms) s.algorithms->Release();
    // Cleared so that the next test does not find the registry just released.
    s.algorithms = nullptr;
    TableFixture::TearDown();
  }
  qemtest::ScopedDriverMakers makers_{makeDriver};
};

TEST_F(AlgRegistryTest, TwelveEntriesByIdNameAndOrder) {
  ASSERT_TRUE(qemASMCreate());
  // Id 8 belongs to no entry although ids go up to 12, so an id is not a position in the list.
  EXPECT_EQ(qemASMGet(static_cast<ALGO_ID>(8)), nullptr);
  // Lookup by name is case sensitive.
  EXPECT_EQ(qemASMGet("pls"), nullptr);
  ASSERT_NE(qemASMGet("PLS"), nullptr);
  EXPECT_EQ(qemASMGet(static_cast<ALGO_ID>(12))->GetName(), std::string("PLS-DA"));
  EXPECT_EQ(qemASMCountAvailNames(), 12u);
  std::vector<std::string> menu = texts(qemASMEnumAvailNames());
  ASSERT_EQ(menu.size(), 12u);
  // The menu has an order of its own: XFORM and LWR come first there, while the registry itself
  // starts with HCA.
  EXPECT_EQ(menu.front(), "XFORM");
  EXPECT_EQ(menu[1], "LWR");
  EXPECT_EQ(menu.back(), "HCA");
  EXPECT_EQ(texts(qemLibraryState().algorithms->EnumElements()),
            (std::vector<std::string>{"HCA", "PCA", "KNN", "SIMCA", "PLS", "PCR", "XFORM", "CLS", "MCR", "ALS",
                                      "PLS-DA", "LWR"}));
}

TEST_F(AlgRegistryTest, ADriverThatCannotBeMadeStopsTheStartUp) {
  // Position 4 counts from 0, so HCA, PCA, KNN and SIMCA are made before the failure, which gives
  // the four names expected below.
  qemASMTable()[4].maker = refuse;  // PLS
  EXPECT_FALSE(qemASMCreate());
  std::string source, text;
  EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
  EXPECT_EQ(source, "qemASMCreate");
  EXPECT_NE(text.find("FATAL ERROR Algorithm creation failed!"), std::string::npos);
  EXPECT_EQ(testkit::NewestError(), 0u);
  EXPECT_EQ(qemASMCountAvailNames(), 4u);  // the entries before it stay
  EXPECT_NE(qemASMGet("SIMCA"), nullptr);
}

// The run input in the data store.
class RunInputTest : public AlgRegistryTest {};

// Follows the tree from the subset node up to its root and down again through the children, then
// reads the subset's marks.
TEST_F(RunInputTest, TheTableGoesIntoTheStoreAndLeavesWithTheRun) {
  useRecordingStore();
  makeTable(3, 0, 1, 6);
  ULONG h = makeSet("s", {2, 4}, {1, 5});
  Alg entry(2, nullptr, new AlgorithmServer, 2);
  STOR_VANE_ID node = 0;
  ASSERT_TRUE(entry.AddToSv(h, node, 3));
  ASSERT_NE(node, 0u);
  IShareData* sv = realStore();
  ULONG type = 0;
  ASSERT_EQ(sv->GetNodeType(node, &type), S_OK);
  EXPECT_EQ(type, 7u);
  STOR_VANE_ID root = 0;
  ASSERT_EQ(sv->GetParent(node, &root), S_OK);
  ASSERT_EQ(sv->GetNodeType(root, &type), S_OK);
  EXPECT_EQ(type, 1u);
  std::vector<ULONG> kids;
  STOR_VANE_ID child = 0;
  for (HRESULT hr = sv->FirstChild(root, &child); SUCCEEDED(hr) && child; hr = sv->NextSibling(child, &child)) {
    sv->GetNodeType(child, &type);
    kids.push_back(type);
  }
  // The subset node that the caller gets back is the last child, behind the two data nodes.
  EXPECT_EQ(kids, (std::vector<ULONG>{2, 3, 7}));
  TagRef* record = nullptr;
  ASSERT_EQ(sv->GetRecord(node, &record), S_OK);
  SubsetTR* subset = static_cast<SubsetTR*>(record);
  EXPECT_NE(subset->GetDataRef(1), nullptr);
  EXPECT_EQ(subset->GetDataRef(2), nullptr);  // no class block
  EXPECT_NE(subset->GetDataRef(3), nullptr);
  NMark* rows = subset->GetDimRef(0);
  NMark* x = subset->GetDimRef(1);
  NMark* y = subset->GetDimRef(3);
  ASSERT_TRUE(rows && x && y);
  // The marks count from 0 and the set from 1, so excluded samples 1 and 5 are found at 0 and 4. A
  // nonzero mark means left out.
  for (ULONG r = 0; r < 6; ++r) EXPECT_EQ(rows->Get(r) != 0, r == 0 || r == 4) << r;
  for (ULONG c = 0; c < 3; ++c) EXPECT_EQ(x->Get(c) != 0, c == 1) << c;
  EXPECT_NE(y->Get(0), 0);  // column 4 is the Y variable
  // Building marks that count from 0 must not shift the set's own bitmap, which still counts from
  // 1.
  EXPECT_EQ(qemXSMColBitmap(h)->GetBaseIndex(), 1u);
  // AddToSv leaves the tree to its caller; removing the root clears away what this test put in.
  sv->DeleteNode(root);
}

TEST_F(RunInputTest, NoSamplesPushNothing) {
  useRecordingStore();
  // no table, so no samples
  Alg entry(2, nullptr, new AlgorithmServer, 2);
  STOR_VANE_ID node = 77;
  // Having no samples is a success with nothing to do, so the node variable keeps its 77. A caller
  // cannot tell from true alone that a node was made.
  EXPECT_TRUE(entry.AddToSv(qemXSMFullData(), node, 3));
  EXPECT_EQ(node, 77u);
}

TEST_F(RunInputTest, ARefusingStoreIsDeclaredUnlessTheStepSaidSo) {
  noDataStore();
  makeTable(3, 0, 1, 6);
  ULONG h = makeSet("s", {}, {});
  Alg entry(2, nullptr, new AlgorithmServer, 2);
  std::string source, text;
  EXPECT_EQ(entry.AlgRun(h, nullptr, nullptr), nullptr);
  EXPECT_EQ(testkit::TakeError(&source, &text), 20000u);
  EXPECT_EQ(source, "Alg::AlgRun");
  EXPECT_NE(text.find("Could not populate the Storvane"), std::string::npos);
  EXPECT_EQ(entry.AlgPredict(h, nullptr), nullptr);
  EXPECT_EQ(testkit::TakeError(&source), 20000u);
  EXPECT_EQ(source, "Alg::AlgPredict");
}

}  // namespace
