/*
 * Checks how view data reads a matrix of curves together with a host record that says which curves
 * show. Tests share a record first and then set the Y data, since limits, the missing value map
 * and the size check all depend on the record's traces map. The last test follows the tags by
 * which host and view data keep one record alive independently.
 */
#include "ondrel/views/view_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/declared_error_test.h"
#include "testing/scratch_log.h"

namespace ondrel {
namespace {

// A host record whose curve traces map (the row map, in the default orientation) has the given
// entries, held by the host's tag.
struct HostRecord {
  // A zero entry hides its curve and a nonzero one shows it; entry 0 of the map stands for curve
  // 1. Passing false leaves the record unmarked as original data.
  explicit HostRecord(const std::vector<int>& map, bool original = true) {
    record = new ViewDataTR;
    hostTag = record->Tag();
    auto* traces = new NVectorInt(1, static_cast<ULONG>(map.size()));
    for (size_t i = 0; i < map.size(); ++i) traces->Set(map[i], static_cast<ULONG>(i));
    record->TracesMapRowLineP_Share(traces);
    if (original) record->OriginalDataMark();
  }
  ~HostRecord() {
    if (hostTag) record->UnTag(hostTag);
  }
  ViewDataTR* record;
  ULONG hostTag;
};

// Columns are curves.
Matrix* curves(const std::vector<std::vector<float>>& columns) {
  // The first column sets the number of rows, so there must be at least one column and none may be
  // longer than the first.
  auto* m = new Matrix(static_cast<ULONG>(columns.size()), static_cast<ULONG>(columns[0].size()));
  for (ULONG c = 0; c < columns.size(); ++c)
    for (ULONG r = 0; r < columns[c].size(); ++r) m->Set(c + 1, r + 1, columns[c][r]);
  return m;
}

constexpr float kMissing = 1e38f;

class ViewDataTest : public testkit::DeclaredErrorTest {
 protected:
  ViewData* data = new ViewData;
  void SetUp() override {
    DeclaredErrorTest::SetUp();
    // A new ViewData starts with no references, so the fixture takes the one that TearDown gives
    // back.
    data->IncRef();
  }
  void TearDown() override {
    data->Release();
    DeclaredErrorTest::TearDown();
  }
};

TEST_F(ViewDataTest, CurvesAreColumnsAndPointsRows) {
  HostRecord host({1, 2});
  data->ViewInfoShare(host.record);
  Matrix* y = curves({{1, 2, 3}, {4, 5, 6}});
  y->IncRef();
  data->SetYData(y);
  EXPECT_EQ(y->GetRefCount(), 2);
  EXPECT_EQ(data->GetMaxNumCurves(), 2u);
  EXPECT_EQ(data->GetPointTotal(), 3u);
  // The point comes first and the curve second, the reverse of Matrix::Set: point 3 of curve 1 is
  // 3.
  EXPECT_EQ(data->GetPointYCoord(3, 1), 3);
  EXPECT_EQ(data->GetPointYCoord(1, 2), 4);
  data->SetYData(nullptr);
  EXPECT_EQ(y->GetRefCount(), 1) << "the old matrix is released";
  EXPECT_EQ(data->GetMaxNumCurves(), 0u);
  y->Release();
}

TEST_F(ViewDataTest, LimitsCoverShownCurvesOnlyReachZeroAndTakeTheMargin) {
  struct Case {
    std::vector<int> map;
    std::vector<std::vector<float>> columns;
    float percent;
    float low, high, margin;
  };
  const Case cases[] = {
      {{1, 2}, {{1, 5}, {3, 9}}, 0, 1, 9, 0},
      {{1, 2}, {{-4, -2}, {-3, -1}}, 0, -4, 0, 0},            // all negative: the maximum stays 0
      {{1, 0}, {{1, 5}, {-50, 90}}, 0, 1, 5, 0},              // the hidden curve counts for nothing
      {{1, 2}, {{2, kMissing}, {-6, 4}}, 10, -7, 5, 1},      // missing values skipped; 10 % of 10
      {{0, 0}, {{1, 5}, {3, 9}}, 10, 0, 0, 0},               // nothing shown: 0..0, not 1e38..0
      {{1, 1}, {{kMissing}, {kMissing}}, 10, 0, 0, 0},       // everything missing
  };
  for (const Case& c : cases) {
    HostRecord host(c.map);
    data->ViewInfoShare(host.record);
    data->SetYData(curves(c.columns));
    // Starting from -1 shows that the call writes both limits even when they come out as 0.
    float low = -1, high = -1;
    EXPECT_FLOAT_EQ(data->GetYLimits(low, high, c.percent), c.margin);
    EXPECT_FLOAT_EQ(low, c.low);
    EXPECT_FLOAT_EQ(high, c.high);
    // The view data lives through all the cases but each host record ends with its own, so the
    // share is dropped first.
    data->ViewInfoShare(nullptr);
  }
}

TEST_F(ViewDataTest, MissingValueMapMarksShownCurvesOfOriginalDataOnly) {
  HostRecord host({1, 0, 3});
  data->ViewInfoShare(host.record);
  data->SetYData(curves({{1, kMissing}, {kMissing, 2}, {3, 4}}));
  ASSERT_NE(data->GetMissingValMap(), nullptr);
  EXPECT_TRUE(data->HasMissingValues());
  Vector* map = data->GetMissingValMap();
  ASSERT_EQ(map->Size(), 3u);
  EXPECT_EQ(map->Get(1), 1);
  EXPECT_EQ(map->Get(2), 0) << "a hidden curve is never marked";
  EXPECT_EQ(map->Get(3), 0);

  // New Y data rebuilds the map. Only hidden curve 2 lacks a value now, so the map exists but
  // marks nothing.
  data->SetYData(curves({{1, 2}, {kMissing, 2}, {3, 4}}));
  ASSERT_NE(data->GetMissingValMap(), nullptr);
  EXPECT_FALSE(data->HasMissingValues());

  HostRecord derived({1, 1, 1}, false);
  data->ViewInfoShare(derived.record);
  // The record is not marked as original, so gaps in shown curves produce no map at all, not a map
  // of zeros.
  data->SetYData(curves({{1, kMissing}, {kMissing, 2}, {3, 4}}));
  EXPECT_EQ(data->GetMissingValMap(), nullptr);
  EXPECT_FALSE(data->HasMissingValues());
  EXPECT_FALSE(data->IsOriginalData());
}

TEST_F(ViewDataTest, MoreColumnsThanTheTracesMapArePostedAndKept) {
  testkit::ScratchLog log;
  HostRecord host({1, 1});
  data->ViewInfoShare(host.record);
  data->SetYData(curves({{1}, {2}, {3}}));
  EXPECT_EQ(data->GetMaxNumCurves(), 3u);
  EXPECT_NE(log.Text().find("m_pData->GetCols:3 TracesMapSize:2"), std::string::npos) << log.Text();
  float low, high;
  // The third column holds 3, but the map has only two entries, so the maximum comes from curve 2.
  data->GetYLimits(low, high, 0);
  EXPECT_EQ(high, 2) << "the curve past the map's end is not shown";
}

TEST_F(ViewDataTest, CurveLabelsComeFromTheTraceNames) {
  HostRecord host({1, 1});
  auto* names = new NStringChar(1, 2);
  // Names are stored from index 0 but labels are asked for from 1; 0 and 3 fall outside and give
  // null.
  names->Set("first", 0);
  names->Set("second", 1);
  host.record->TraceNamesLineP_Share(names);
  EXPECT_EQ(data->GetCurveLabel(1), nullptr) << "no record yet";
  data->ViewInfoShare(host.record);
  EXPECT_STREQ(data->GetCurveLabel(1), "first");
  EXPECT_STREQ(data->GetCurveLabel(2), "second");
  EXPECT_EQ(data->GetCurveLabel(3), nullptr);
  EXPECT_EQ(data->GetCurveLabel(0), nullptr);
}

// Tags count from 1 and fill 32-bit words: tag 33 is bit 0 of word 1. Tag 0 must not be passed, as
// the subtraction would wrap.
bool tagged(TagRef* r, ULONG tag) { return (r->m_pTagBits[(tag - 1) / 32] >> ((tag - 1) % 32)) & 1; }

TEST_F(ViewDataTest, SharedRecordOutlivesTheHostAndIsUntaggedWhenTheViewDataGoes) {
  ViewDataTR* record = new ViewDataTR;
  ULONG hostTag = record->Tag();
  auto* view = new ViewData;
  view->IncRef();
  view->ViewInfoShare(record);
  // The view's tag is not returned, so it is read from the counter right after the share, before
  // another Tag call moves it on.
  ULONG viewTag = record->m_uRefCount;
  // A third tag keeps the record alive so its bits can be read after the host and the view have
  // let go.
  ULONG witness = record->Tag();
  record->UnTag(hostTag);
  EXPECT_TRUE(tagged(record, viewTag)) << "the host's release leaves the view's tag";
  EXPECT_EQ(view->ViewInfoRef(), record);
  view->ViewInfoShare(record);  // sharing the record held keeps it
  // Sharing again takes a new tag and gives the old one back, so the view still holds just one.
  ULONG again = record->m_uRefCount;
  EXPECT_TRUE(tagged(record, again));
  EXPECT_FALSE(tagged(record, viewTag));
  view->Release();
  EXPECT_FALSE(tagged(record, again)) << "the view data gives its tag back";
  EXPECT_TRUE(tagged(record, witness));
  record->UnTag(witness);
}

}  // namespace
}  // namespace ondrel
