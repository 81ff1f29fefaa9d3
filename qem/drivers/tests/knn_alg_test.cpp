// The KNN driver over the real workspace, data store and KNN server: the items of a run, the
// class-fit items only when every class has four samples or more, the transfer order, the
// reload of a stored result, and the suggested number of neighbours.
#include "qem/drivers/knn_alg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/knn_opts.h"
#include "qem/drivers/knn_res.h"
#include "qem/models/knn_model.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Two X variables and one class variable on 13 samples: classes 1, 2 and 3 of four samples each
// around (0, 0), (5, 0) and (0, 5), and a 13th sample of class 3.
class KnnAlgTest : public qemtest::ChartFixture {
 protected:
  // The active class variable must be set before a run, because the class sizes come from it. The
  // driver is then registered under the name and number that the entry is looked up by.
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    makeTable(2, 1, 0, 13);
    Matrix* m = table()->GetMatrix();
    const float dx[] = {0, 0.5f, -0.4f, 0.2f};
    const float dy[] = {0.1f, -0.3f, 0.4f, 0.6f};
    for (ULONG r = 1; r <= 13; ++r) {
      // Sample 13 would fall into a fourth group by the division, so it is put in the third. Its
      // offsets are those of sample 9, which makes the two identical at (0, 5.14).
      const ULONG c = r == 13 ? 2 : (r - 1) / 4;
      // The offsets grow with the class, so the groups differ in spread as well as in centre: 0.5
      // stays 0.5 in class 1 and becomes 0.55 in class 2.
      m->Set(1, r, (c == 1 ? 5.0f : 0.0f) + dx[(r - 1) % 4] * (1 + 0.1f * c));
      m->Set(2, r, (c == 2 ? 5.0f : 0.0f) + dy[(r - 1) % 4] * (1 + 0.2f * c));
      m->Set(3, r, float(c + 1));
    }
    table()->SetActiveClass(1);
    driver_ = new KNNAlg;
    name_ = new MvName("KNN", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    ASSERT_GE(state.algorithms->Add(3, name_, driver_, 3), 0);
    entry_ = state.algorithms->Get(ALGO_ID(3));
    ASSERT_NE(entry_, nullptr);
  }
  // Results are released before the registry, and the global pointer is cleared so that a later
  // test does not find a released registry.
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    ChartFixture::TearDown();
  }
  // Sends new options through the registry entry and runs the set. The result is null when the
  // server refuses, and only a real result is kept for release in TearDown.
  AlgResultID* run(ULONG set, ULONG neighbors, int storeAdjust) {
    auto* o = new KNNOptions;
    o->AddRef();
    o->SetScaling(static_cast<SCALING>(1));
    o->SetComponents(neighbors);
    o->SetStoreAdjustInfo(storeAdjust);
    EXPECT_NE(entry_->GetAlgObjectPtr(), nullptr);
    EXPECT_TRUE(entry_->SetOptions(o));
    o->Release();
    auto* transforms = new TransformOptions;
    transforms->AddRef();
    AlgResultID* id = entry_->AlgRun(set, nullptr, transforms);
    transforms->Release();
    if (id) ids_.push_back(id);
    return id;
  }
  // Asks for availability first, so an absent item gives null, which the tests below use to prove
  // that an item was not made.
  static Matrix* item(AlgResultID* id, const char* name) {
    return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
  }

  KNNAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  std::vector<AlgResultID*> ids_;
};

// The classes hold 4, 4 and 5 samples, so even the smallest just reaches the four that the
// class-fit items need.
TEST_F(KnnAlgTest, ClassesOfFourOrMoreGiveTheClassFitItemsAndThresholds) {
  AlgResultID* id = run(makeSet("all", {}, {}), 5, 1);
  ASSERT_NE(id, nullptr);
  for (const char* name : {"MissV", "ClassVals", "ClassInfo", "VoteM", "TransformedXData", "ClassFitAkaGoodness"})
    EXPECT_NE(item(id, name), nullptr) << name;
  EXPECT_TRUE(qemAlgResAvailable(id, "Offset", nullptr));
  EXPECT_TRUE(qemAlgResAvailable(id, "ModelNearDistMean", nullptr));
  Matrix* thresholds = item(id, "ClassFitThresholds");
  ASSERT_NE(thresholds, nullptr);
  EXPECT_EQ(thresholds->GetRows(), 1u);
  EXPECT_EQ(thresholds->GetCols(), 3u);
  Matrix* order = item(id, "BestOrderOfSamples");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->GetCols(), 3u);
  EXPECT_GE(order->GetRows(), 1u);
  for (ULONG c = 1; c <= 3; ++c) {
    // Column c lists sample numbers counted from 1. The set excludes nothing, so a number is also
    // the table row, and column 3 of that row is the sample's class.
    const float s = order->Get(c, 1);
    EXPECT_GE(s, 1.0f);
    EXPECT_EQ(table()->GetMatrix()->Get(3, ULONG(s)), float(c)) << "a sample of its own class";
  }
  KNNResTR* r = dynamic_cast<KNNRes*>(id->GetBaseRes())->GetAlgResTR();
  EXPECT_EQ(r->GetNumClasses(), 3u);
  EXPECT_EQ(r->GetComponents(), 5u);
  // The record keeps the five neighbours asked for apart from this setting, which here is 1.
  EXPECT_EQ(r->GetThingySetting(), 1u) << "well separated classes: k = 1 misses none";
  EXPECT_EQ(r->GetClassVarIndex(), 1u);
  Matrix* table = dynamic_cast<Matrix*>(driver_->DoAlgVerb(0, id, 0, 0));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetCols(), 3u);
  // The verb's answer comes without a reference, so taking one and dropping it frees the table.
  table->AddRef(), table->Release();
  MvNames* names = driver_->GenClassNames(id);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->Size(), 3u);
  // The names are indexed from their own base, so the third is at base + 2.
  EXPECT_STREQ(names->Ref(names->GetBaseIndex() + 2), "Class3");
  names->Release();
}

// Of samples 9 to 13 in class 3, excluding 12 and 13 leaves 9, 10 and 11, one short of the four
// needed. The votes must still be there, since they do not depend on the class fit.
TEST_F(KnnAlgTest, AClassOfThreeGivesNoClassFitItems) {
  AlgResultID* id = run(makeSet("short", {}, {12, 13}), 3, 0);  // class 3 keeps three samples
  ASSERT_NE(id, nullptr);
  for (const char* name : {"ClassFitAkaGoodness", "ClassFitThresholds", "BestOrderOfSamples"})
    EXPECT_EQ(item(id, name), nullptr) << name;
  EXPECT_FALSE(qemAlgResAvailable(id, "ModelNearDistMean", nullptr));
  EXPECT_NE(item(id, "VoteM"), nullptr);
}

// A sample is not its own neighbour, so 13 samples offer at most 12.
TEST_F(KnnAlgTest, AServerRefusalLeavesNoResult) {
  EXPECT_EQ(run(makeSet("all", {}, {}), 13, 0), nullptr) << "13 neighbours of 13 samples";
  std::string text;
  // Taking the error removes it from the declared ones, so the refusal expected here is not left
  // pending.
  EXPECT_EQ(testkit::TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_NE(text.find("maximum number of neighbors (13)"), std::string::npos) << text;
}

// Control 304 holds the neighbour count, 305 shows the allowed range and 306 is the check box for
// storing the adjustment information.
TEST_F(KnnAlgTest, TheDialogShowsTheSuggestionAndTheRangeAndTakesTheTypedCount) {
  driver_->LoadDefaultOptions();
  ASSERT_NE(driver_->Current(), nullptr);
  EXPECT_EQ(driver_->GetOptionsDlgNumCtrls(), 7u);
  EXPECT_EQ(driver_->GetOptionsDlgCtrlList()[8], 304u);
  AlgContext seven;
  // The third argument lists excluded samples, which leaves 3, 4, 7, 8, 11, 12 and 13.
  seven.hXcl = makeSet("seven", {}, {1, 2, 5, 6, 9, 10});  // 7 samples, classes 2, 2 and 3 samples
  auto text = [&](ULONG control, AlgContext* context) {
    int enabled = 0;
    DlgCtrlData* d = driver_->GetOptionsDlgCtrlData(control, &enabled, context);
    EXPECT_EQ(enabled, 1);
    std::string t = d ? d->text : "<none>";
    delete d;
    return t;
  };
  // The upper end is the sample count less one, 7 - 1 = 6. With one sample left, as below, there
  // is no neighbour and both ends are 0.
  EXPECT_EQ(text(305, &seven), "(1-6)");
  EXPECT_EQ(text(304, &seven), "3") << "the smallest class of 2 suggests 3";
  AlgContext one;
  one.hXcl = makeSet("one", {}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  EXPECT_EQ(text(305, &one), "(0-0)");
  // Without an active class variable there is no smallest class to base a suggestion on.
  table()->SetActiveClass(0);
  EXPECT_EQ(text(304, &seven), "1") << "without an active class variable: the stored maximum";

  DlgCtrlData typed;
  typed.text = "40";
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(304, &typed)) << "above S - 1 is accepted as typed";
  EXPECT_EQ(driver_->Current()->GetComponents(), 40u);
  // Text with anything after the digits is refused as a whole: the leading 4 is not taken and the
  // earlier 40 stays.
  typed.text = "4x";
  EXPECT_FALSE(driver_->SetOptionsDlgCtrlData(304, &typed));
  EXPECT_EQ(driver_->Current()->GetComponents(), 40u);
  DlgCtrlData check;
  check.check = 1;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(306, &check));
  EXPECT_EQ(driver_->Current()->GetStoreAdjustInfo(), 1);
}

// Works on hand-made vectors, so the counting is checked without a run.
TEST_F(KnnAlgTest, MissClassCountsActualByPredictedWithUnmodeledLastAndSkipsForeignVotes) {
  Matrix info(2, 2);
  // Each row of the class table is a class value and its size: classes 1 and 2 with four samples
  // each.
  info.Set(1, 1, 1.0f), info.Set(2, 1, 4.0f), info.Set(1, 2, 2.0f), info.Set(2, 2, 4.0f);
  // Sample 5 has actual class 7, which the model does not know, and so counts in the last row
  // under its predicted class 1. Sample 6 is predicted as 9, which has no column, and is left out,
  // so the table sums to 5 for 6 samples.
  const float actual[] = {1, 1, 2, 2, 7, 2};
  const float predicted[] = {1, 2, 2, 2, 1, 9};  // the last is no model class
  Vector a(6, 0), p(6, 0);
  for (ULONG i = 1; i <= 6; ++i) a.Set(i, actual[i - 1]), p.Set(i, predicted[i - 1]);
  Matrix* t = KNNAlg::MissClassTable(&info, &a, &p);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->GetCols(), 2u);
  ASSERT_EQ(t->GetRows(), 3u);
  const float expected[3][2] = {{1, 1}, {0, 2}, {1, 0}};  // rows actual 1, 2, Unmodeled
  for (ULONG r = 1; r <= 3; ++r)
    for (ULONG c = 1; c <= 2; ++c) EXPECT_EQ(t->Get(c, r), expected[r - 1][c - 1]) << r << "," << c;
  t->AddRef(), t->Release();
}

// Predicts the very samples the model was built from, so the right answer for each is its class in
// table column 3.
TEST_F(KnnAlgTest, AModelOfTheRunPredictsTheSamplesClassesWithMissClass) {
  const ULONG all = makeSet("all", {}, {});
  AlgResultID* id = run(all, 3, 0);
  ASSERT_NE(id, nullptr);
  // The model reads the run's record from an item named after the algorithm.
  auto* described = new KNNRes(false, dynamic_cast<KNNRes*>(id->GetBaseRes())->GetAlgResTR());
  // The added record carries the run's selection handle, so that it describes the same samples as
  // the original.
  described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
  ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "KNN", described, nullptr, true));
  KnnModel model("m", nullptr);
  model.SetAlgResultSource(id->GetAlgResRootHDtm());
  ASSERT_TRUE(model.UpdateAlgLinked());
  driver_->LoadDefaultOptions();
  AlgResultID* predicted = entry_->AlgPredict(all, &model);
  std::string why;
  // The newest error is read before the assertion so that a failed prediction reports its cause.
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(predicted, nullptr) << why;
  ids_.push_back(predicted);
  Matrix* votes = item(predicted, "TestVote");
  ASSERT_NE(votes, nullptr);
  ASSERT_EQ(votes->GetRows(), 13u);
  for (ULONG r = 1; r <= 13; ++r) EXPECT_EQ(votes->Get(1, r), table()->GetMatrix()->Get(3, r)) << r;
  EXPECT_NE(item(predicted, "ClassFitAkaGoodness"), nullptr);
  Matrix* miss = item(predicted, "MissClass");
  ASSERT_TRUE(model.IsAtOrAfterVersion(270));
  ASSERT_NE(model.GetClassVarName(), nullptr);
  ASSERT_NE(miss, nullptr);
  EXPECT_EQ(miss->GetRows(), 4u) << "three classes and Unmodeled";
  EXPECT_EQ(miss->GetCols(), 3u);
  // Class 3 has five samples. The diagonal must reach 4 + 4 + 5 = 13, so no sample is counted in a
  // wrong class.
  EXPECT_EQ(miss->Get(3, 3), 5.0f);
  EXPECT_EQ(miss->Get(1, 1) + miss->Get(2, 2) + miss->Get(3, 3), 13.0f);
  ASSERT_NE(dynamic_cast<KNNRes*>(predicted->GetBaseRes())->GetPdtCVarName(), nullptr);
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(predicted, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::string(info->Text()).find("KNN Predict"), std::string::npos) << info->Text();
  // The prediction's record carries the same setting of 1 that the run on all samples showed
  // above.
  EXPECT_EQ(dynamic_cast<KNNRes*>(predicted->GetBaseRes())->GetAlgResTR()->GetThingySetting(), 1u);
}

// The table has one class variable and the index counts from 1, so 0 and 2 are the nearest values
// outside the range on either side.
TEST_F(KnnAlgTest, CompletionRefusesAClassIndexBeyondTheClassBlock) {
  AlgResultID* id = run(makeSet("all", {}, {}), 3, 0);
  ASSERT_NE(id, nullptr);
  KNNResTR* r = dynamic_cast<KNNRes*>(id->GetBaseRes())->GetAlgResTR();
  AlgContext context;
  context.hXcl = id->GetBaseRes()->GetXclHandle();
  context.hResult = id->GetAlgResRootHDtm();
  for (ULONG index : {0u, 2u}) {
    // Changes the record of the live result in place, so that completing the load meets a bad
    // index in an otherwise valid result.
    r->SetClassVarIndex(index);
    EXPECT_FALSE(driver_->CompleteLoading(id, &context)) << index;
  }
}

// Where a class size is given, the expected values agree with 2 * smallest - 1, held to 10 and to
// samples - 1: size 3 gives 5, size 6 gives 11 and so 10, and size 4 with 3 samples gives 7 and so
// 2. A smallest size of 0 stands for no class information, and a single sample still gets 1.
TEST(KnnSuggestTest, SuggestionsFollowTheSmallestClassAndTheSampleCount) {
  const struct {
    ULONG samples, smallest, expected;
  } cases[] = {{7, 3, 5}, {40, 6, 10}, {1, 0, 1}, {5, 0, 4}, {8, 0, 3}, {30, 0, 10}, {3, 4, 2}, {2, 1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(KNNAlg::SuggestNeighbors(c.samples, c.smallest), c.expected) << c.samples << " " << c.smallest;
}

}  // namespace
