/*
 * Checks the frame that the base driver puts around a driver's own steps. A scripted driver
 * supplies the run and the extraction as functions, and the tests read what the frame returns,
 * which errors are on the list afterwards and how many identities are still alive. A failure must
 * leave a record of its own, an older warning must not count as one, and an identity must not
 * outlive a failed step. The last two tests cover verb lookup, component limits and the base test
 * for cell ranges.
 */
#include "qem/algorithms/algorithm_server.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/tests/qem_fixture.h"
#include "qem/tests/table_fixture.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/errors/error_manager.h"

namespace {

// Counts the identities alive, so a test sees the frame let go of what it was handed.
struct CountedID : AlgResultID {
  CountedID() : AlgResultID(nullptr, kNoHandle, kNoHandle) { ++alive(); }
  ~CountedID() override { --alive(); }
  // Kept in a function so that no separate definition is needed; SetUp sets it to 0 because it
  // outlasts a single test.
  static int& alive() {
    static int n = 0;
    return n;
  }
};

// The reference taken here passes to the frame, or on success to the test, which then releases it.
AlgResultID* newID() {
  AlgResultID* id = new CountedID;
  id->AddRef();
  return id;
}

// Each step does what the test tells it.
struct Scripted : AlgorithmServer {
  Scripted() : AlgorithmServer(3) {
    VerbList()->Set(0, "Scores");
    VerbList()->Set(1, "BuildFacSel");
    VerbList()->Set(2, "Loadings");
  }
  // With no function set the step returns null and declares nothing, which is a silent failure.
  AlgResultID* Run(AlgContext*) override { return run ? run() : nullptr; }
  // With no function set the run's identity is passed on as the result.
  AlgResultID* ExtractResults(AlgResultID* id, AlgContext*) override { return extract ? extract(id) : id; }
  AlgResultID* Predict(AlgContext*) override { return run ? run() : nullptr; }
  const char* ShortName() override { return "PCA"; }
  // Adding 100 makes the verb's position visible: verb 1 gives 101, which cannot be confused with
  // the 0 for an unknown name.
  DataType* DoAlgVerb(ULONG verb, AlgResultID*, ULONG, ULONG) override { return new Ulong(100 + verb); }
  ULONG MaxComponentsAllowed(ULONG samples) override { return samples / 2; }
  void MaxComponentsForValidation(int, ULONG, int* limit, int* reduction, void*) override {
    *limit = m;
    *reduction = k;
  }
  std::function<AlgResultID*()> run;
  std::function<AlgResultID*(AlgResultID*)> extract;
  int m = 0, k = 0;
};

void declare(ULONG severity, ULONG code) { err_Declare("step", severity, code, 0); }

ULONG severityOfNewest() {
  ULONG s = 0;
  err_GetSeverity(err_IsError(), s);
  return s;
}

// The list runs from the newest error to the oldest, so the expected vectors start with the latest
// code.
std::vector<ULONG> codes() {
  std::vector<ULONG> out;
  for (void* e = err_IsError(); e; e = err_NextError(e)) {
    ULONG c = 0;
    err_GetCode(e, c);
    out.push_back(c);
  }
  return out;
}

class FrameTest : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    driver_ = new Scripted;
    driver_->AddRef();
    CountedID::alive() = 0;
  }
  void TearDown() override {
    driver_->Release();
    TableFixture::TearDown();
  }
  Scripted* driver_ = nullptr;
  AlgContext context_;
};

TEST_F(FrameTest, ARunThatFailsSilentlyGetsOneGenericRecord) {
  EXPECT_EQ(driver_->RunAndSaveAlg(&context_), nullptr);
  EXPECT_EQ(codes(), std::vector<ULONG>{kAlgFailedMessage});
  EXPECT_EQ(severityOfNewest(), 2u);
}

// The warning stays at the end of the list throughout. A silent failure of the run adds one
// general record, and a silent failure of the extraction adds another, although an earlier general
// record is already there.
TEST_F(FrameTest, AnOlderWarningNeitherStopsARunNorStandsInForItsFailure) {
  declare(1, 777);
  driver_->run = [] { return newID(); };
  AlgResultID* id = driver_->RunAndSaveAlg(&context_);
  ASSERT_NE(id, nullptr);
  id->Release();
  driver_->run = nullptr;
  EXPECT_EQ(driver_->RunAndSaveAlg(&context_), nullptr);
  EXPECT_EQ(codes(), (std::vector<ULONG>{kAlgFailedMessage, 777}));
  driver_->run = [] { return newID(); };
  driver_->extract = [](AlgResultID*) { return nullptr; };
  EXPECT_EQ(driver_->RunAndSaveAlg(&context_), nullptr);
  EXPECT_EQ(codes(), (std::vector<ULONG>{kAlgFailedMessage, kAlgFailedMessage, 777}));
  EXPECT_EQ(CountedID::alive(), 0);
}

// Because the extraction declared its own error, the general record is not added and 4242 stands
// alone. The identity from the run has to be released by the frame, as the extraction returned
// null in its place.
TEST_F(FrameTest, AFailedExtractionKeepsItsOwnSeverityAndTheProcessLives) {
  driver_->run = [] { return newID(); };
  driver_->extract = [](AlgResultID*) {
    declare(2, 4242);
    return nullptr;
  };
  EXPECT_EQ(driver_->RunAndSaveAlg(&context_), nullptr);
  EXPECT_EQ(codes(), std::vector<ULONG>{4242});
  EXPECT_EQ(severityOfNewest(), 2u);
  EXPECT_TRUE(exits().empty());
  EXPECT_EQ(CountedID::alive(), 0);  // no result left behind
}

TEST_F(FrameTest, SeverityThreeIsReportedAtOnce) {
  driver_->run = [] {
    declare(3, 5151);
    return nullptr;
  };
  EXPECT_EQ(driver_->RunAndSaveAlg(&context_), nullptr);
  EXPECT_FALSE(exits().empty());
  exits().clear();
  // This step declares severity 3 and still returns an identity. The prediction must answer null
  // all the same and release that identity, or the count below would not be 0.
  driver_->run = [] {
    declare(3, 5152);
    return newID();
  };
  EXPECT_EQ(driver_->DoPredict(&context_), nullptr);
  EXPECT_FALSE(exits().empty());
  EXPECT_EQ(CountedID::alive(), 0);
}

TEST_F(FrameTest, VerbsByNameAndComponentLimits) {
  // The name is matched without regard to case: "buildfacsel" finds the verb at position 1.
  DataType* found = driver_->DoAlgVerbByName("buildfacsel", nullptr, 0, 0);
  ASSERT_NE(dynamic_cast<Ulong*>(found), nullptr);
  EXPECT_EQ(static_cast<Ulong*>(found)->Get(), 101u);
  delete found;
  // An unknown name gives a value object holding 0, not null, so the caller has something to
  // delete here too.
  DataType* none = driver_->DoAlgVerbByName("Nothing", nullptr, 0, 0);
  ASSERT_NE(dynamic_cast<Ulong*>(none), nullptr);
  EXPECT_EQ(static_cast<Ulong*>(none)->Get(), 0u);
  delete none;

  struct Limit { ULONG requested, after; };
  // Ten samples allow 10 / 2 = 5 components. A request of 0 or of 6 lies outside 1 to 5 and
  // becomes 1, not the nearest limit; 3 and 5 are kept.
  for (Limit c : {Limit{0, 1}, Limit{6, 1}, Limit{5, 5}, Limit{3, 3}}) {
    ULONG n = c.requested;
    EXPECT_EQ(driver_->LimitComponents(10, &n), 5u);
    EXPECT_EQ(n, c.after) << c.requested;
  }

  struct Suggest { int m, k; ULONG out; };
  for (Suggest c : {Suggest{3, 1, 2}, Suggest{8, 0, 3}, Suggest{8, 6, 2}, Suggest{30, 0, 9}, Suggest{30, 8, 2},
                    Suggest{2, 0, 2}}) {
    driver_->m = c.m;
    driver_->k = c.k;
    // Starts at 99, which none of the rows expects, so a call that wrote nothing would fail.
    ULONG out = 99;
    driver_->SuggestComponents(20, 5, &out, nullptr);
    EXPECT_EQ(out, c.out) << c.m << "," << c.k;
  }
}

TEST_F(FrameTest, TheBaseRangeTestReadsTheSetsBitmaps) {
  makeTable(3, 0, 0, 3);
  ULONG h = makeSet("s", {2}, {1});
  AlgResultID id(nullptr, kNoHandle, h);
  struct Rect { ULONG c1, r1, c2, r2; bool used; };
  // Column 2 and row 1 are left out, and a range counts as used when it holds an included column
  // and an included row. The range 0,0 to 1,2 is read as column 1, rows 1 to 2, where row 2 is
  // included.
  const Rect cases[] = {
      {2, 2, 2, 3, false},  // only the excluded column
      {1, 1, 1, 1, false},  // only the excluded row
      {0, 0, 1, 1, false},  // first 0 read as 1
      {0, 0, 1, 2, true},   {3, 3, 3, 3, true},
      {2, 1, 4, 1, false},  // a column beyond the bitmap still needs an included row
      {4, 2, 5, 2, true},   // a column beyond the bitmap counts as included
      {1, 4, 3, 5, false},  // rows beyond the bitmap are not read
  };
  for (const Rect& r : cases)
    EXPECT_EQ(driver_->AlgResultUsesValuesInRange(&id, nullptr, r.c1, r.r1, r.c2, r.r2), r.used)
        << r.c1 << "," << r.r1 << "," << r.c2 << "," << r.r2;
  // The test reads the set's bitmap in place and must leave its base index at 1.
  EXPECT_EQ(qemXSMColBitmap(h)->GetBaseIndex(), 1u);
}

}  // namespace
