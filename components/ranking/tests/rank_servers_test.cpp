// The two servers as callers reach them: created by class id, reading a subset node of the
// process's data store and answering positions among its included rows or columns.
#include "components/ranking/rank_servers.h"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <cstring>
#include <string>
#include <vector>

#include "components/ranking/sample_selection.h"
#include "components/ranking/variable_selection.h"
#include "interfaces/ranking.h"
#include "platform/com/com.h"
#include "shared/subset_tr.h"
#include "testing/declared_error_test.h"
#include "velmar/com/com_access.h"

namespace {

using Ints = std::vector<int>;

// Eight samples of four X variables, sample 3 and variable 2 left out; two classes in the class
// block's second column.
class RankServersTest : public testkit::DeclaredErrorTest {
 protected:
  // The base fixture is set up first and torn down last; in between, each test gets its own root
  // node and the same table.
  void SetUp() override {
    DeclaredErrorTest::SetUp();
    store_ = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(store_, nullptr);
    ASSERT_EQ(store_->CreateNode(0, 1, &root_), S_OK);
    uint32_t seed = 17;
    full_.resize(8, 4);
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 4; ++c) full_(r, c) = static_cast<float>((seed = seed * 1664525u + 1013904223u) >> 20);
  }
  void TearDown() override {
    store_->DeleteNode(root_);
    store_->Release();
    DeclaredErrorTest::TearDown();
  }

  // A subset node with the X block and, when asked, the class block (class column 2 selected).
  STOR_VANE_ID subsetNode(bool withClasses, std::vector<float> classes = {1, 1, 2, 1, 2, 2, 1, 2}) {
    auto* s = new SubsetTR;
    // The block is variables by samples, the transpose of full_, so Set takes the value, then the
    // variable, then the sample.
    auto* x = new NVectorFloat(2, 4, 8);
    for (ULONG v = 0; v < 4; ++v)
      for (ULONG j = 0; j < 8; ++j) x->Set(static_cast<float>(full_(j, v)), v, j);
    s->SetDataRef(1, x);
    // Indexes are 0-based: excluding 2 of 8 drops sample 3, and excluding 1 of 4 below drops
    // variable 2.
    s->SetDimRef(0, marks(8, 2));
    s->SetDimRef(1, marks(4, 1));
    if (withClasses) {
      auto* c = new NVectorFloat(2, 2, 8);
      // The first class column, marked out below, holds 9 for every sample. Reading it by mistake
      // would show a single class, which the weight methods refuse.
      for (ULONG j = 0; j < 8; ++j) c->Set(9.0f, 0, j), c->Set(classes[j], 1, j);
      s->SetDataRef(2, c);
      s->SetDimRef(2, marks(2, 0));
    }
    STOR_VANE_ID node = 0;
    EXPECT_EQ(store_->CreateNode(root_, 7, &node), S_OK);
    EXPECT_EQ(store_->PutRecord(node, s), S_OK);
    return node;
  }
  // The value 1 leaves an entry out and 0 keeps it, matching the IsMarked(0, v) test in the
  // reader.
  static NMark* marks(ULONG size, ULONG excluded) {
    auto* m = new NMark(1, 1, size);
    for (ULONG i = 0; i < size; ++i) m->Set(i == excluded ? 1 : 0, i);
    return m;
  }
  // The included part as the servers should see it: sample 3 and variable 2 dropped.
  Eigen::MatrixXd included() const {
    // Row i and column j advance only past kept entries, so the result has no gaps and its row
    // numbers are the ones the servers answer with.
    Eigen::MatrixXd X(7, 3);
    for (int r = 0, i = 0; r < 8; ++r) {
      if (r == 2) continue;
      for (int c = 0, j = 0; c < 4; ++c)
        if (c != 1) X(i, j++) = full_(r, c);
      ++i;
    }
    return X;
  }
  template <class Contract>
  Contract* make(const CLSID& clsid, const IID& iid) {
    // The caller holds the reference that creation gives and ends it with Release.
    Contract* server = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&server)), S_OK);
    return server;
  }
  // Checks the form PositionsArray promises, floats with lower bound 0, and returns the values as
  // integers. It destroys the array, so each result may be passed in only once.
  static Ints answer(SAFEARRAY* array) {
    Ints out;
    ULONG count = 0;
    EXPECT_TRUE(platform::SafeArrayIsVectorOf(array, VT_R4, &count));
    LONG low = -1;
    SafeArrayGetLBound(array, 1, &low);
    EXPECT_EQ(low, 0);
    for (LONG i = 0; i < static_cast<LONG>(count); ++i) {
      float f = 0;
      SafeArrayGetElement(array, &i, &f);
      out.push_back(static_cast<int>(f));
    }
    SafeArrayDestroy(array);
    return out;
  }
  // The description the caller's error handling declares from the failed call.
  static std::string described(IUnknown* server, const IID& iid) {
    // Call this straight after the failing call: the description is kept on the thread, not in the
    // server.
    EXPECT_EQ(ProcessCOMErrorBSTR(server, iid), S_OK);
    std::string text;
    testkit::TakeError(nullptr, &text);
    return text;
  }

  IShareData* store_ = nullptr;
  STOR_VANE_ID root_ = 0;
  Eigen::MatrixXd full_;
};

// Each answer is compared with the selection routine run directly on included(). This tests the
// reading, the mapping of options and the conversion of the answer, while the algorithms have
// their own tests.
TEST_F(RankServersTest, SamplesArePickedAmongTheIncludedRowsAndColumns) {
  auto* server = make<IRankSamples>(CLSID_RankSamples, IID_IRankSamples);
  ASSERT_NE(server, nullptr);
  const STOR_VANE_ID node = subsetNode(false);
  SAFEARRAY* out = nullptr;
  // The last field is filled with an arbitrary value, and the picks must still equal those of a
  // plain SelectKS for 4 rows.
  udtSampleSelectOptions ks{SMPSEL_KENNARD_STONE, 4, 0, 0, 0xDEADBEEF};
  ASSERT_EQ(server->Select(node, &ks, &out), S_OK);
  EXPECT_EQ(answer(out), ranking::SelectKS(included(), 4).positions);
  // The third field is the percentage flag. The share is 3.5 and is cut, where rounding would ask
  // for 4.
  udtSampleSelectOptions percent{SMPSEL_ORTHOGONAL_LEVERAGE, 50, 1, 0, 0};  // 50% of 7 is 3
  ASSERT_EQ(server->Select(node, &percent, &out), S_OK);
  EXPECT_EQ(answer(out), ranking::SelectLEV(included(), 3).positions);
  // The second field carries the calibration count and the fourth the validation count.
  udtSampleSelectOptions duplex{SMPSEL_DUPLEX, 2, 0, 2, 0};
  ASSERT_EQ(server->Select(node, &duplex, &out), S_OK);
  const Ints halves = answer(out);
  // Both lists are zero-padded to the 7 included rows, which makes 14 entries although only 4 rows
  // are picked.
  EXPECT_EQ(halves.size(), 14u);
  EXPECT_EQ(halves, ranking::SelectDuplex(included(), 2, 2).positions);
  server->Release();
}

TEST_F(RankServersTest, VariablesAreRankedWithTheSelectedClassColumn) {
  auto* server = make<IRankVariables>(CLSID_RankVariables, IID_IRankVariables);
  ASSERT_NE(server, nullptr);
  const STOR_VANE_ID node = subsetNode(true);
  SAFEARRAY* out = nullptr;
  udtVariableSelectOptions fisher{VARSEL_FISHER_WEIGHT, 2, 0, 0, 0};
  ASSERT_EQ(server->Select(node, &fisher, &out), S_OK);
  Eigen::VectorXd classes(7);
  // These are the default classes of subsetNode without the third value, since sample 3 is left
  // out.
  classes << 1, 1, 1, 2, 2, 1, 2;
  EXPECT_EQ(answer(out), ranking::SelectFeatureWeight(included(), classes, 2, 0).positions);
  udtVariableSelectOptions slatz{VARSEL_SLATZ, 3, 0, 0, 0};
  const float hi = 0.5f, lo = 0.0f;
  // The thresholds travel as the bit pattern of a float, so they are copied byte for byte, not
  // assigned.
  std::memcpy(&slatz.slatzHi, &hi, 4);
  std::memcpy(&slatz.slatzLo, &lo, 4);
  ASSERT_EQ(server->Select(node, &slatz, &out), S_OK);
  // This is the order SelectSlatz gives when no near pair is kept: all scores are 0, and equal
  // scores put the higher number first.
  EXPECT_EQ(answer(out), (Ints{3, 2, 1}));
  server->Release();
}

// Each failing call is followed at once by described, which fetches its text before the next
// failure. The comparisons with 0 work because a failing HRESULT is negative.
TEST_F(RankServersTest, FailuresAreDescribedThroughTheErrorInformation) {
  auto* variables = make<IRankVariables>(CLSID_RankVariables, IID_IRankVariables);
  auto* samples = make<IRankSamples>(CLSID_RankSamples, IID_IRankSamples);
  ASSERT_TRUE(variables && samples);
  SAFEARRAY* out = nullptr;
  udtVariableSelectOptions fisher{VARSEL_FISHER_WEIGHT, 2, 0, 0, 0};
  // Eight equal class values leave one class, too few for a Fisher weight.
  EXPECT_LT(variables->Select(subsetNode(true, std::vector<float>(8, 1.0f)), &fisher, &out), 0);
  EXPECT_EQ(out, nullptr);
  EXPECT_NE(described(variables, IID_IRankVariables).find("The number of classes"), std::string::npos);
  // One calibration row is below the minimum of 2 that SelectDuplex demands.
  udtSampleSelectOptions duplex{SMPSEL_DUPLEX, 1, 0, 2, 0};
  EXPECT_LT(samples->Select(subsetNode(false), &duplex, &out), 0);
  EXPECT_NE(described(samples, IID_IRankSamples).find("at least 2 cal & 2 val"), std::string::npos);
  udtSampleSelectOptions ks{SMPSEL_KENNARD_STONE, 2, 0, 0, 0};
  EXPECT_LT(samples->Select(root_, &ks, &out), 0);  // a node without a data subset
  EXPECT_NE(described(samples, IID_IRankSamples).find("no data subset"), std::string::npos);
  // The node would fail by itself with E_FAIL, so E_POINTER shows that the missing options are
  // noticed first.
  EXPECT_EQ(samples->Select(root_, nullptr, &out), E_POINTER);
  variables->Release();
  samples->Release();
}

}  // namespace
