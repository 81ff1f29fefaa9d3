// The HCA server as the driver reaches it: created by class id, given a run-options node of the
// data store, and answering the merge list in its wire form.
#include "interfaces/algservers/hca.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "testing/run_tree.h"
#include "components/algservers/hca/tests/naive_agglomeration.h"
#include "platform/com/error_info.h"
#include "shared/run_options_tr.h"
#include "testing/declared_errors.h"
#include "testing/error_store_test.h"
#include "testing/server_errors.h"
#include "velmar/com/com_access.h"

namespace {

// Iris as samples by its four measurements; the class column is dropped.
Eigen::MatrixXd Iris() {
  std::ifstream in(std::string(SOLVARINE_SOURCE_DIR) + "/examples/data/iris.csv");
  std::string line;
  std::getline(in, line);
  std::vector<double> values;
  while (std::getline(in, line)) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::istringstream row(line);
    double c = 0, v = 0;
    row >> c;
    for (int k = 0; k < 4 && row >> v; ++k) values.push_back(v);
  }
  Eigen::MatrixXd x(values.size() / 4, 4);
  for (Eigen::Index i = 0; i < x.rows(); ++i)
    for (int k = 0; k < 4; ++k) x(i, k) = values[static_cast<size_t>(i * 4 + k)];
  return x;
}

// Mean-centred and divided by the standard deviation (n - 1), written out plainly.
Eigen::MatrixXd Autoscaled(const Eigen::MatrixXd& x) {
  Eigen::MatrixXd out = x;
  for (Eigen::Index c = 0; c < x.cols(); ++c) {
    double mean = 0, ss = 0;
    for (Eigen::Index r = 0; r < x.rows(); ++r) mean += x(r, c);
    mean /= static_cast<double>(x.rows());
    for (Eigen::Index r = 0; r < x.rows(); ++r) ss += (x(r, c) - mean) * (x(r, c) - mean);
    const double sd = std::sqrt(ss / static_cast<double>(x.rows() - 1));
    for (Eigen::Index r = 0; r < x.rows(); ++r) out(r, c) = (x(r, c) - mean) / sd;
  }
  return out;
}

struct Wire {
  float dmax = 0;
  std::vector<naive::Record> merges;  // heights from the values: (1 - value) dmax
  std::vector<float> values;
};

class HcaServerTest : public testkit::ErrorStoreTest {
 protected:
  void SetUp() override {
    ErrorStoreTest::SetUp();
    configureLog();
    sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    ASSERT_NE(sv, nullptr);
    server = static_cast<IHCARun*>(GetCOMInterface(CLSID_HCARun, IID_IHCARun, false));
    ASSERT_NE(server, nullptr);
  }
  void TearDown() override {
    if (server) {
      EXPECT_EQ(server->Release(), 0u);
    }
    if (sv) sv->Release();
    ReleaseSvInterface();
    ErrorStoreTest::TearDown();
  }

  // Runs samples-by-variables data (as single precision, the store's) and deletes the tree.
  HRESULT Run(const Eigen::MatrixXd& x, uint32_t scaling, uint32_t linkage, uint32_t distance, int16_t samples,
              NMark* sampleMarks = nullptr, TransformOptionsTR* transforms = nullptr) {
    auto* block = new NVectorFloat(2, static_cast<ULONG>(x.cols()), static_cast<ULONG>(x.rows()));
    for (Eigen::Index j = 0; j < x.rows(); ++j)
      for (Eigen::Index v = 0; v < x.cols(); ++v)
        block->Set(static_cast<float>(x(j, v)), static_cast<ULONG>(v), static_cast<ULONG>(j));
    auto* options = new RunOptionsHCA;
    options->m_uScaling = scaling, options->m_uLinkage = linkage, options->m_uDistance = distance;
    options->m_iSampleVectors = samples;
    options->TrnOpts_Share(transforms ? transforms : new TransformOptionsTR);
    RunTree t = PushRunTree(sv, block, nullptr, nullptr, sampleMarks, nullptr, options);
    EXPECT_NE(t.options, 0u);
    const HRESULT hr = server->RunNode(t.options, 0);
    sv->DeleteNode(t.root);
    return hr;
  }
  Wire List() {
    Wire w;
    ULONG m = 0;
    SAFEARRAY* a = nullptr;
    EXPECT_EQ(server->GetClusters(&w.dmax, &m, &a), S_OK);
    ULONG bytes = 0;
    EXPECT_TRUE(a && platform::SafeArrayIsVectorOf(a, VT_UI1, &bytes));
    EXPECT_EQ(bytes, 16 * m);
    unsigned char* data = nullptr;
    if (!a || FAILED(SafeArrayAccessData(a, reinterpret_cast<void**>(&data)))) return w;
    auto u32 = [&](size_t at) {
      return uint32_t(data[at]) | uint32_t(data[at + 1]) << 8 | uint32_t(data[at + 2]) << 16 | uint32_t(data[at + 3]) << 24;
    };
    for (ULONG k = 0; k < m && 16 * k < bytes; ++k) {
      const uint32_t bits = u32(16 * k + 12);
      float value = 0;
      std::memcpy(&value, &bits, 4);
      w.values.push_back(value);
      w.merges.push_back({u32(16 * k), u32(16 * k + 4), u32(16 * k + 8), (1.0 - value) * w.dmax});
    }
    SafeArrayUnaccessData(a);
    SafeArrayDestroy(a);
    return w;
  }

  IShareData* sv = nullptr;
  IHCARun* server = nullptr;
};

TEST_F(HcaServerTest, FourPointsGiveTheirSimilaritiesAndLargestDistance) {
  Eigen::MatrixXd x(4, 1);
  x << 0, 1, 3, 7;
  struct Case {
    uint32_t linkage;
    float dmax, v1, v2;
  };
  for (const Case& c : {Case{0, 4, 0.75f, 0.5f}, Case{2, 7, 1 - 1 / 7.0f, 1 - 3 / 7.0f}}) {
    ASSERT_EQ(Run(x, 0, c.linkage, 0, -1), S_OK);
    const Wire w = List();
    EXPECT_FLOAT_EQ(w.dmax, c.dmax);
    ASSERT_EQ(w.merges.size(), 3u);
    const uint32_t ids[3][3] = {{2, 1, 2}, {3, 1, 3}, {4, 1, 4}};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(w.merges[k].high, ids[k][0]);
      EXPECT_EQ(w.merges[k].low, ids[k][1]);
      EXPECT_EQ(w.merges[k].size, ids[k][2]);
    }
    EXPECT_FLOAT_EQ(w.values[0], c.v1);
    EXPECT_FLOAT_EQ(w.values[1], c.v2);
    EXPECT_EQ(w.values[2], 0.0f);
  }
}

// The run's transforms come before the distances: the points multiplied by 2 lie twice as far apart.
TEST_F(HcaServerTest, TheRunsTransformsAreAppliedFirst) {
  Eigen::MatrixXd x(4, 1);
  x << 0, 1, 3, 7;
  auto* doubled = new TransformOptionsTR;
  TransformOpts opts{};
  opts.MultiplyValue = 2;
  opts.MultiplyChoice = MULT_ByValue;
  const ULONG multiply[] = {XFM_Multiply};
  ASSERT_TRUE(doubled->SetUsedMethods(1, multiply));
  doubled->SetFromTransformOptionsStruct(&opts);  // sets the values of the methods in use
  ASSERT_EQ(Run(x, 0, 0, 0, -1, nullptr, doubled), S_OK);
  const Wire w = List();
  EXPECT_FLOAT_EQ(w.dmax, 8);  // single linkage: the largest gap, 3 to 7, doubled
  ASSERT_EQ(w.merges.size(), 3u);
  EXPECT_FLOAT_EQ(w.values[0], 0.75f);
}

// Merge by merge against the naive agglomeration on the autoscaled data: two independent runs'
// sorted heights are not stable on iris for complete, median and flexible (a 1e-7 change of the
// data moves them by several percent), so only single linkage's are compared as well.
TEST_F(HcaServerTest, IrisFollowsTheNaiveAgglomerationForEveryLinkage) {
  const Eigen::MatrixXd iris = Iris();
  ASSERT_EQ(iris.rows(), 150);
  const Eigen::MatrixXd objects = Autoscaled(iris.cast<float>().cast<double>());
  for (uint32_t l = 0; l < kHCALinkageCount; ++l) {
    SCOPED_TRACE(l);
    ASSERT_EQ(Run(iris, 1, l, 0, -1), S_OK);
    const Wire w = List();
    naive::ExpectFollows(objects, static_cast<int>(l), w.merges, w.dmax);
    EXPECT_EQ(naive::LeavesUnderRoot(w.merges), 150) << "one root over every leaf";
    if (l != 0) continue;
    std::vector<double> own = naive::OwnHeights(objects, 0), got;
    for (const auto& m : w.merges) got.push_back(m.height);
    std::sort(own.begin(), own.end()), std::sort(got.begin(), got.end());
    for (size_t k = 0; k < own.size(); ++k) EXPECT_NEAR(got[k], own[k], 1e-5 * w.dmax) << k;
  }
}

TEST_F(HcaServerTest, TheSamplesFlagZeroClustersTheVariables) {
  const Eigen::MatrixXd iris = Iris();
  ASSERT_EQ(Run(iris, 1, 5, 0, 0), S_OK);
  const Wire w = List();
  ASSERT_EQ(w.merges.size(), 3u);
  naive::ExpectFollows(Autoscaled(iris.cast<float>().cast<double>()).transpose(), 5, w.merges, w.dmax);
}

TEST_F(HcaServerTest, DistanceOneClustersWithoutColumnPreprocessing) {
  Eigen::MatrixXd x(3, 2);
  x << 0, 0, 0, 100, 1, 0;  // autoscaling would make the two gaps alike
  ASSERT_EQ(Run(x, 1, 0, 1, -1), S_OK);
  const Wire w = List();
  EXPECT_FLOAT_EQ(w.dmax, 100);
  EXPECT_EQ(w.merges[0].high, 3u);
  EXPECT_FLOAT_EQ(w.values[0], 0.99f);
}

TEST_F(HcaServerTest, IdenticalObjectsMergeAtSimilarityOne) {
  Eigen::MatrixXd x = Eigen::MatrixXd::Constant(5, 3, 2.5);
  ASSERT_EQ(Run(x, 2, 3, 0, -1), S_OK);
  const Wire w = List();
  EXPECT_EQ(w.dmax, 0.0f);
  ASSERT_EQ(w.values.size(), 4u);
  for (float v : w.values) EXPECT_EQ(v, 1.0f);
  EXPECT_EQ(naive::LeavesUnderRoot(w.merges), 5);
}

// Each refusal declares a text naming what was wrong and keeps the previous run's list.
TEST_F(HcaServerTest, BadRunsAreRefusedWithTheirValueAndKeepThePreviousList) {
  Eigen::MatrixXd x(4, 1);
  x << 0, 1, 3, 7;
  ASSERT_EQ(Run(x, 0, 0, 0, -1), S_OK);
  struct Case {
    uint32_t linkage, distance;
    bool oneSample;
    const char* text;
  };
  const Case cases[] = {{7, 0, false, "linkage method 7"},
                        {9, 0, false, "linkage method 9"},
                        {0, 2, false, "distance metric 2"},
                        {0, 0, true, "at least two objects; 1 were given"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    NMark* marks = c.oneSample ? ExclusionMarks(4, {0, 1, 2}) : nullptr;
    EXPECT_LT(Run(x, 0, c.linkage, c.distance, -1, marks), 0);
    EXPECT_NE(testkit::ServerErrorText(server, IID_IHCARun).find(c.text), std::string::npos);
    EXPECT_FLOAT_EQ(List().dmax, 4.0f) << "the list of the last good run";
  }
  x(2, 0) = 1e38;
  EXPECT_LT(Run(x, 0, 0, 0, -1), 0);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IHCARun).find("Sample 3 holds a missing value"), std::string::npos);
}

TEST_F(HcaServerTest, NoListBeforeARunAndUnusedEntriesAnswerNotImplemented) {
  float dmax = 0;
  ULONG m = 0;
  SAFEARRAY* a = nullptr;
  EXPECT_LT(server->GetClusters(&dmax, &m, &a), 0);
  EXPECT_EQ(a, nullptr);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IHCARun).find("Nothing has been clustered"), std::string::npos);
  EXPECT_EQ(server->Unused3(), E_NOTIMPL);
}

// A triangle beyond the machine's memory is refused before anything is allocated for it.
TEST_F(HcaServerTest, TooManyObjectsForTheMemoryAreADeclaredError) {
  Eigen::MatrixXd x(300000, 1);
  for (Eigen::Index i = 0; i < x.rows(); ++i) x(i, 0) = static_cast<double>(i % 977);
  EXPECT_EQ(Run(x, 0, 2, 0, -1), E_OUTOFMEMORY);
  EXPECT_NE(testkit::ServerErrorText(server, IID_IHCARun).find("No memory to cluster 300000 objects"), std::string::npos);
}

}  // namespace
