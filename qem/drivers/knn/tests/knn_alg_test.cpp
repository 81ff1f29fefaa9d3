// The KNN driver over the real workspace, data store and KNN server: the items of a run, the
// class-fit items only when every class has four samples or more, the transfer order, the
// reload of a stored result, and the suggested number of neighbours.
#include "qem/drivers/knn/knn_alg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/knn/knn_options.h"
#include "qem/drivers/knn/knn_results.h"
#include "qem/models/knn_model.h"
#include "platform/kernel/ini_file.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/views/view_info.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/expression.h"
#include "qem/workspace/workspace_functions.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/com/com_access.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/transform_options.h"
#include "velmar/data/ulong.h"
#include "grafon/plot/ref_line_table.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

namespace {

// Walks the tree depth first and appends each descriptor before those below it. The pointers stay
// owned by the tree, and a null node adds nothing.
void descriptors(Datum* node, std::vector<PlotDescriptor*>& out) {
  for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
    Datum* child = node->Child(k);
    if (auto* p = dynamic_cast<PlotDescriptor*>(child->GetData())) out.push_back(p);
    descriptors(child, out);
  }
}

// Whether the plot's data node computes the given verb.
bool computes(PlotDescriptor* p, const char* verb) {
  // A missing plot, a missing node or a node without an expression gives false, so the caller's
  // expectation fails instead of the test crashing.
  Datum* node = p ? qemDSMGet(p->GetDataHandle()) : nullptr;
  return node && node->GetExpression() && node->GetExpression()->IsEqual(verb);
}

// Uses up the caller's reference: the list is released after its names are copied, so pass a
// freshly generated one and do not touch it afterwards. Names are read from the list's own base
// index. A null list gives an empty vector.
std::vector<std::string> namesOf(MvNames* names) {
  std::vector<std::string> out;
  for (ULONG k = 0; names && k < names->Size(); ++k) out.push_back(names->Ref(names->GetBaseIndex() + k));
  if (names) names->Release();
  return out;
}

// Two X variables and one class variable on 13 samples: classes 1, 2 and 3 of four samples each
// around (0, 0), (5, 0) and (0, 5), and a 13th sample of class 3.
class KnnAlgTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    makeTable(2, 1, 0, 13);
    Matrix* m = table()->GetMatrix();
    // Four offsets are reused in every class, stretched a little by the class index so that the
    // groups are not exact copies of each other. Row 6 has c = 1 and offset 1, so it lies at x = 5
    // + 0.5 * 1.1 = 5.55 and y = -0.3 * 1.2 = -0.36.
    const float dx[] = {0, 0.5f, -0.4f, 0.2f};
    const float dy[] = {0.1f, -0.3f, 0.4f, 0.6f};
    for (ULONG r = 1; r <= 13; ++r) {
      // Integer division puts rows 1 to 4, 5 to 8 and 9 to 12 into indexes 0, 1 and 2. Row 13
      // would give 3, so it is put into index 2 by hand.
      const ULONG c = r == 13 ? 2 : (r - 1) / 4;
      m->Set(1, r, (c == 1 ? 5.0f : 0.0f) + dx[(r - 1) % 4] * (1 + 0.1f * c));
      m->Set(2, r, (c == 2 ? 5.0f : 0.0f) + dy[(r - 1) % 4] * (1 + 0.2f * c));
      m->Set(3, r, float(c + 1));
    }
    // Class variables count from 1 here; 0 means that none is active, which the dialog test uses.
    table()->SetActiveClass(1);
    driver_ = new KNNAlg;
    name_ = new MvName("KNN", 0);
    name_->AddRef();
    LibraryState& state = qemLibraryState();
    state.algorithms = new AlgSetManager;
    state.algorithms->AddRef();
    // The algorithm is registered under id 3, and the same id fetches the entry through which the
    // tests run and predict.
    ASSERT_GE(state.algorithms->Add(3, name_, driver_, 3), 0);
    entry_ = state.algorithms->Get(ALGO_ID(3));
    ASSERT_NE(entry_, nullptr);
  }
  // The results go first, then the manager that holds the algorithm, and the base fixture last,
  // since the results were computed from its table.
  void TearDown() override {
    for (AlgResultID* id : ids_) id->Release();
    LibraryState& state = qemLibraryState();
    if (state.algorithms) state.algorithms->Release();
    state.algorithms = nullptr;
    name_->Release();
    ChartFixture::TearDown();
  }
  // Runs with scaling 1 on the given exclusion set. The returned id belongs to ids_, which
  // TearDown releases, so a test must not release it. A refused run gives null and is not kept.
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
  // Null means either that the item is not available or that it is not a Matrix; tests that only
  // ask for presence call qemAlgResAvailable directly.
  static Matrix* item(AlgResultID* id, const char* name) {
    return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
  }

  // Returns the first plot in tree order whose display name matches exactly, so "Class Fit" does
  // not find "Class Fit Thresholds".
  static PlotDescriptor* plot(AlgResultID* id, const std::string& name) {
    std::vector<PlotDescriptor*> all;
    descriptors(id->GetAlgResRootDatum(), all);
    for (PlotDescriptor* p : all)
      if (name == p->GetDisplayName()) return p;
    return nullptr;
  }
  // The model reads the run's record from an item named after the algorithm.
  void describe(AlgResultID* id, KnnModel& model) {
    // The new result shares the run's record instead of copying it, and takes the run's exclusion
    // set as well. The item must be in the tree before the model is pointed at the root and
    // updated, because the update looks for it there.
    auto* described = new KNNRes(false, dynamic_cast<KNNRes*>(id->GetBaseRes())->GetAlgResTR());
    described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
    ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "KNN", described, nullptr, true));
    model.SetAlgResultSource(id->GetAlgResRootHDtm());
    ASSERT_TRUE(model.UpdateAlgLinked());
  }
  // Loads the default options before predicting, so options that a test has set on the driver do
  // not survive this call. If the prediction fails, the newest declared error becomes the failure
  // text.
  AlgResultID* predict(ULONG set, KnnModel& model) {
    driver_->LoadDefaultOptions();
    AlgResultID* predicted = entry_->AlgPredict(set, &model);
    std::string why;
    testkit::NewestError(nullptr, &why);
    EXPECT_NE(predicted, nullptr) << why;
    if (predicted) ids_.push_back(predicted);
    return predicted;
  }

  KNNAlg* driver_ = nullptr;
  MvName* name_ = nullptr;
  Alg* entry_ = nullptr;
  std::vector<AlgResultID*> ids_;
};

// With nothing excluded the classes hold 4, 4 and 5 samples, so even the smallest just reaches the
// four that the class fit needs.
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
  // Matrix access is column first, then row. Row 1 holds one sample number per class, counted from
  // 1, and that number is looked up in column 3 of the table to check that the sample belongs to
  // the class of its column.
  for (ULONG c = 1; c <= 3; ++c) {
    const float s = order->Get(c, 1);
    EXPECT_GE(s, 1.0f);
    EXPECT_EQ(table()->GetMatrix()->Get(3, ULONG(s)), float(c)) << "a sample of its own class";
  }
  KNNResTR* r = dynamic_cast<KNNRes*>(id->GetBaseRes())->GetAlgResTR();
  EXPECT_EQ(r->GetNumClasses(), 3u);
  EXPECT_EQ(r->GetComponents(), 5u);
  EXPECT_EQ(r->GetThingySetting(), 1u) << "well separated classes: k = 1 misses none";
  EXPECT_EQ(r->GetClassVarIndex(), 1u);
  EXPECT_TRUE(entry_->CanSaveObject()) << "a run can be stored as a model";
  Matrix* table = dynamic_cast<Matrix*>(driver_->DoAlgVerb(0, id, 0, 0));
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetCols(), 3u);
  // Taking and dropping one reference frees a matrix that nobody else holds.
  table->AddRef(), table->Release();
  MvNames* names = driver_->GenClassNames(id);
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->Size(), 3u);
  // The third name stands at the base index plus 2 and is built from the class value 3.
  EXPECT_STREQ(names->Ref(names->GetBaseIndex() + 2), "Class3");
  names->Release();
}

// Class 3 owns samples 9 to 13, so leaving out 12 and 13 keeps 9, 10 and 11. One class below four
// is enough to take the class-fit items away from all classes, while the votes remain.
TEST_F(KnnAlgTest, AClassOfThreeGivesNoClassFitItems) {
  AlgResultID* id = run(makeSet("short", {}, {12, 13}), 3, 0);  // class 3 keeps three samples
  ASSERT_NE(id, nullptr);
  for (const char* name : {"ClassFitAkaGoodness", "ClassFitThresholds", "BestOrderOfSamples"})
    EXPECT_EQ(item(id, name), nullptr) << name;
  EXPECT_FALSE(qemAlgResAvailable(id, "ModelNearDistMean", nullptr));
  EXPECT_NE(item(id, "VoteM"), nullptr);
}

// A sample cannot be its own neighbour, so 13 samples allow 12 at most. The run returns null, and
// the declared error, taken here so that it does not linger, names the refused count.
TEST_F(KnnAlgTest, AServerRefusalLeavesNoResult) {
  EXPECT_EQ(run(makeSet("all", {}, {}), 13, 0), nullptr) << "13 neighbours of 13 samples";
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), kComponentErrorMessage);
  EXPECT_NE(text.find("maximum number of neighbors (13)"), std::string::npos) << text;
}

TEST_F(KnnAlgTest, TheDialogShowsTheSuggestionAndTheRangeAndTakesTheTypedCount) {
  driver_->LoadDefaultOptions();
  ASSERT_NE(driver_->Current(), nullptr);
  EXPECT_EQ(driver_->GetOptionsDlgNumCtrls(), 7u);
  EXPECT_EQ(driver_->GetOptionsDlgCtrlList()[8], 304u);
  AlgContext seven;
  seven.hXcl = makeSet("seven", {}, {1, 2, 5, 6, 9, 10});  // 7 samples, classes 2, 2 and 3 samples
  // The driver hands over the control data, so the text is copied out before the data is deleted.
  // The control must also be reported as enabled.
  auto text = [&](ULONG control, AlgContext* context) {
    int enabled = 0;
    DlgCtrlData* d = driver_->GetOptionsDlgCtrlData(control, &enabled, context);
    EXPECT_EQ(enabled, 1);
    std::string t = d ? d->text : "<none>";
    delete d;
    return t;
  };
  // The upper end is the number of included samples less one: 7 samples give 6.
  EXPECT_EQ(text(305, &seven), "(1-6)");
  EXPECT_EQ(text(304, &seven), "3") << "the smallest class of 2 suggests 3";
  AlgContext one;
  // Only sample 1 is left, so there is no neighbour to choose and the lower end drops to 0 as
  // well.
  one.hXcl = makeSet("one", {}, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
  EXPECT_EQ(text(305, &one), "(0-0)");
  table()->SetActiveClass(0);
  EXPECT_EQ(text(304, &seven), "1") << "without an active class variable: the stored maximum";

  // Typing is checked for being a number, not for its range: 40 is stored although the seven
  // samples above allow only 6. Text such as "4x" is refused and leaves the stored 40 as it was.
  DlgCtrlData typed;
  typed.text = "40";
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(304, &typed)) << "above S - 1 is accepted as typed";
  EXPECT_EQ(driver_->Current()->GetComponents(), 40u);
  typed.text = "4x";
  EXPECT_FALSE(driver_->SetOptionsDlgCtrlData(304, &typed));
  EXPECT_EQ(driver_->Current()->GetComponents(), 40u);
  DlgCtrlData check;
  check.check = 1;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(306, &check));
  EXPECT_EQ(driver_->Current()->GetStoreAdjustInfo(), 1);
}

TEST_F(KnnAlgTest, MissClassCountsActualByPredictedWithUnmodeledLastAndSkipsForeignVotes) {
  Matrix info(2, 2);
  info.Set(1, 1, 1.0f), info.Set(2, 1, 4.0f), info.Set(1, 2, 2.0f), info.Set(2, 2, 4.0f);
  // The pairs of actual and predicted class are (1,1), (1,2), (2,2), (2,2), (7,1) and (2,9). Class
  // 7 is not in the model, so its sample counts in the last row under predicted class 1.
  // Prediction 9 has no column, so that pair is dropped and the table adds up to 5, not 6.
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

// The model predicts the very samples it was made from, so the right answers are known: each vote
// must equal the class value in column 3 of the table.
TEST_F(KnnAlgTest, AModelOfTheRunPredictsTheSamplesClassesWithMissClass) {
  const ULONG all = makeSet("all", {}, {});
  AlgResultID* id = run(all, 3, 0);
  ASSERT_NE(id, nullptr);
  KnnModel model("m", nullptr);
  describe(id, model);
  AlgResultID* predicted = predict(all, model);
  ASSERT_NE(predicted, nullptr);
  Matrix* votes = item(predicted, "TestVote");
  ASSERT_NE(votes, nullptr);
  ASSERT_EQ(votes->GetRows(), 13u);
  for (ULONG r = 1; r <= 13; ++r) EXPECT_EQ(votes->Get(1, r), table()->GetMatrix()->Get(3, r)) << r;
  EXPECT_NE(item(predicted, "ClassFitAkaGoodness"), nullptr);
  Matrix* miss = item(predicted, "MissClass");
  // The misclassification table needs a model of version 270 or later that knows its class
  // variable. Both are checked before the table itself, so that a failure shows which condition
  // was not met.
  ASSERT_TRUE(model.IsAtOrAfterVersion(270));
  ASSERT_NE(model.GetClassVarName(), nullptr);
  ASSERT_NE(miss, nullptr);
  EXPECT_EQ(miss->GetRows(), 4u) << "three classes and Unmodeled";
  EXPECT_EQ(miss->GetCols(), 3u);
  // Class 3 has five samples, the 13th included. The diagonal of 4 + 4 + 5 = 13 accounts for every
  // sample, so none is misclassified.
  EXPECT_EQ(miss->Get(3, 3), 5.0f);
  EXPECT_EQ(miss->Get(1, 1) + miss->Get(2, 2) + miss->Get(3, 3), 13.0f);
  ASSERT_NE(dynamic_cast<KNNRes*>(predicted->GetBaseRes())->GetPdtCVarName(), nullptr);
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(predicted, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::string(info->Text()).find("KNN Predict"), std::string::npos) << info->Text();
  // The prediction carries on the neighbour count chosen by the run, not the maximum of 3 that the
  // run was given.
  EXPECT_EQ(dynamic_cast<KNNRes*>(predicted->GetBaseRes())->GetAlgResTR()->GetThingySetting(), 1u);

  PlotDescriptor* classes = plot(predicted, "Class Predicted");
  ASSERT_NE(classes, nullptr);
  EXPECT_STREQ(classes->GetBitmapID(), "OM_VECTOR");
  EXPECT_TRUE(computes(classes, "BuildPdtClassPredicted"));
  PlotDescriptor* table = plot(predicted, "Misclassifications");
  ASSERT_NE(table, nullptr);
  // Rows are actual classes and columns are predicted ones. Only the rows have "Unmodeled", since
  // a prediction can name only a class of the model.
  EXPECT_EQ(namesOf(table->GetViewInfo()->AxisNamesYGenRef()),
            (std::vector<std::string>{"ActualCS1", "ActualCS2", "ActualCS3", "Unmodeled"}));
  EXPECT_EQ(namesOf(table->GetViewInfo()->AxisNamesXGenRef()),
            (std::vector<std::string>{"PredCS1", "PredCS2", "PredCS3"}));
  PlotDescriptor* fit = plot(predicted, "Class Fit");
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit->GetViewID(), 3u) << "three classes: a multiplot";
  EXPECT_TRUE(computes(fit, "BuildPdtClassFitAkaGoodness"));
  ASSERT_NE(fit->GetRefLines(), nullptr);
  EXPECT_EQ(fit->GetRefLines()->Count(), 3u);
  EXPECT_NE(plot(predicted, "Class Fit Thresholds"), nullptr);
}

// The table has a single class variable, so 1 is the only valid index; 0 and 2 are its neighbours
// on either side. The index is changed in the run's own record, which is what CompleteLoading then
// works from.
TEST_F(KnnAlgTest, CompletionRefusesAClassIndexBeyondTheClassBlock) {
  AlgResultID* id = run(makeSet("all", {}, {}), 3, 0);
  ASSERT_NE(id, nullptr);
  KNNResTR* r = dynamic_cast<KNNRes*>(id->GetBaseRes())->GetAlgResTR();
  AlgContext context;
  context.hXcl = id->GetBaseRes()->GetXclHandle();
  context.hResult = id->GetAlgResRootHDtm();
  for (ULONG index : {0u, 2u}) {
    r->SetClassVarIndex(index);
    EXPECT_FALSE(driver_->CompleteLoading(id, &context)) << index;
  }
}

// The run's plots: votes per k, the misclassification table named by class value, the misses
// per k, the class fit with one threshold line per class and the thresholds table.
TEST_F(KnnAlgTest, ARunOfThreeClassesHasEveryPlotWithThresholdLines) {
  AlgResultID* id = run(makeSet("all", {}, {}), 5, 0);
  ASSERT_NE(id, nullptr);
  for (const char* name : {"X Preprocessed", "Votes", "Misclassifications", "Total Misses", "Class Fit",
                           "Class Fit Thresholds"})
    EXPECT_NE(plot(id, name), nullptr) << name;
  PlotDescriptor* votes = plot(id, "Votes");
  ASSERT_NE(votes, nullptr);
  EXPECT_EQ(votes->GetViewID(), 6u);
  EXPECT_TRUE(votes->GetViewInfo()->IntegerDisplay());
  // One column for each k from 1 up to the five neighbours asked for.
  EXPECT_EQ(namesOf(votes->GetViewInfo()->AxisNamesXGenRef()),
            (std::vector<std::string>{"K=1", "K=2", "K=3", "K=4", "K=5"}));
  EXPECT_EQ(namesOf(votes->GetViewInfo()->AxisNamesYGenRef()).size(), 13u) << "the included samples";
  PlotDescriptor* table = plot(id, "Misclassifications");
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(computes(table, "BuildMisClass"));
  EXPECT_EQ(namesOf(table->GetViewInfo()->AxisNamesXGenRef()),
            (std::vector<std::string>{"PredCS1", "PredCS2", "PredCS3"}));
  // Unlike the table of a prediction, the run's own table has no "Unmodeled" row, because its
  // classes are those of the samples it was built from.
  EXPECT_EQ(namesOf(table->GetViewInfo()->AxisNamesYGenRef()),
            (std::vector<std::string>{"ActualCS1", "ActualCS2", "ActualCS3"}));
  PlotDescriptor* misses = plot(id, "Total Misses");
  ASSERT_NE(misses, nullptr);
  // The misses form a single column with one row per k, so the last row name is that of the
  // largest k.
  EXPECT_EQ(namesOf(misses->GetViewInfo()->AxisNamesXGenRef()), (std::vector<std::string>{"Misses"}));
  EXPECT_EQ(namesOf(misses->GetViewInfo()->AxisNamesYGenRef()).back(), "K=5");
  PlotDescriptor* fit = plot(id, "Class Fit");
  ASSERT_NE(fit, nullptr);
  EXPECT_EQ(fit->GetViewID(), 3u);
  EXPECT_TRUE(computes(fit, "BuildClassFitAkaGoodness"));
  EXPECT_EQ(namesOf(fit->GetViewInfo()->AxisNamesXGenRef()),
            (std::vector<std::string>{"Class1", "Class2", "Class3"}));
  Matrix* thresholds = item(id, "ClassFitThresholds");
  RefLineTable* lines = fit->GetRefLines();
  ASSERT_NE(lines, nullptr);
  ASSERT_NE(thresholds, nullptr);
  ASSERT_EQ(lines->Count(), 3u);
  // Lines count from 0 but matrix columns from 1, so line c belongs to column c + 1. Its x value
  // is the threshold of that class. It is tied to that class's x column but to any y column, so it
  // appears wherever the class is on the x axis.
  for (UINT c = 0; c < 3; ++c) {
    float x = 0, y = 0;
    lines->At(c)->GetRefPoint(x, y);
    EXPECT_FLOAT_EQ(x, thresholds->Get(c + 1, 1)) << c;
    EXPECT_EQ(lines->At(c)->GetXColumn(), c + 1);
    EXPECT_EQ(lines->At(c)->GetYColumn(), kAnyColumn);
  }
}

// Uses the same exclusions as the item test above: the plots must disappear together with the
// items they would draw.
TEST_F(KnnAlgTest, AClassOfThreeGivesNoClassFitPlots) {
  AlgResultID* id = run(makeSet("short", {}, {12, 13}), 3, 0);
  ASSERT_NE(id, nullptr);
  EXPECT_NE(plot(id, "Votes"), nullptr);
  EXPECT_EQ(plot(id, "Class Fit"), nullptr);
  EXPECT_EQ(plot(id, "Class Fit Thresholds"), nullptr);
}

// Two model classes plot the class fit as a 2-D scatter; a model older than the class-variable
// name, or data whose class variable has another name, gives no misclassification table.
TEST_F(KnnAlgTest, MissClassNeedsTheModelsClassVariableAndItsVersion) {
  // Leaves out the whole of class 3, which keeps eight samples in two classes of four, still
  // enough for the class fit.
  const ULONG two = makeSet("two", {}, {9, 10, 11, 12, 13});
  AlgResultID* id = run(two, 3, 0);
  ASSERT_NE(id, nullptr);
  // A version of 0 or a null name leaves the model as describe set it up. The first case is
  // therefore the unchanged model, and each of the others spoils one condition.
  const struct {
    ULONG version;
    const char* name;
    bool missClass;
  } cases[] = {{0, nullptr, true}, {260, nullptr, false}, {0, "Other", false}};
  // Each case gets its own model, so a changed version or name does not carry over to the next.
  for (const auto& c : cases) {
    KnnModel model("m", nullptr);
    describe(id, model);
    if (c.version) model.SetModelVersion(c.version);
    if (c.name) {
      MvName other(c.name, 0);
      model.SetClassVarName(&other);
    }
    AlgResultID* predicted = predict(two, model);
    ASSERT_NE(predicted, nullptr);
    EXPECT_EQ(item(predicted, "MissClass") != nullptr, c.missClass) << c.version << " " << (c.name ? c.name : "");
    EXPECT_EQ(plot(predicted, "Misclassifications") != nullptr, c.missClass);
    PlotDescriptor* fit = plot(predicted, "Class Fit");
    ASSERT_NE(fit, nullptr);
    EXPECT_EQ(fit->GetViewID(), 4u) << "two classes: a 2-D scatter";
    // The name and the table do not go together: with "Other" the result still has a
    // class-variable name but no table. Only the model of version 260 leaves the name out too.
    EXPECT_EQ(dynamic_cast<KNNRes*>(predicted->GetBaseRes())->GetPdtCVarName() != nullptr, c.version == 0);
  }
}

// A run reads the class values of its included samples: editing one invalidates it, editing an
// excluded sample's class value does not; inserting a class variable after its own keeps it.
TEST_F(KnnAlgTest, ClassEditsInvalidateOnlyThroughIncludedSamples) {
  AlgResultID* id = run(makeSet("no13", {}, {13}), 3, 0);
  ASSERT_NE(id, nullptr);
  Datum* root = id->GetAlgResRootDatum();
  // The class variable follows the two X columns. The range arguments below are first column,
  // first row, last column, last row, so (1, 4, 2, 4) covers both X values of sample 4.
  const ULONG classColumn = 3;
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, classColumn, 13, classColumn, 13), 0u) << "excluded sample";
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, classColumn, 2, classColumn, 2), 1u) << "included sample";
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, classColumn, 0, classColumn, 13), 1u) << "row 0 reads as 1";
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 1, 13, 1, 13), 0u) << "X of the excluded sample";
  EXPECT_EQ(entry_->AlgResultUsesValuesInRange(root, 1, 4, 2, 4), 1u);
  // Inserting at position 1 would push the run's class variable from 1 to 2, and its stored index
  // would then point at the new one. Position 2 lies behind it and changes nothing.
  EXPECT_EQ(entry_->AlgResOKWithCVarInsert(root, 1), 0u) << "before the run's class variable";
  EXPECT_EQ(entry_->AlgResOKWithCVarInsert(root, 2), 1u);
  AlgContext context;
  context.result = id->GetBaseRes();
  // Deleting variable 1 removes the one the run used, while deleting 2 leaves it in place. Without
  // a context there is no result to compare with, so the answer is no.
  EXPECT_FALSE(driver_->AlgResOKWithCVarDelete(1, &context));
  EXPECT_TRUE(driver_->AlgResOKWithCVarDelete(2, &context));
  EXPECT_FALSE(driver_->AlgResOKWithCVarDelete(2, nullptr));
}

TEST_F(KnnAlgTest, CompletionRefusesAResultWithoutOffset) {
  AlgResultID* id = run(makeSet("all", {}, {}), 3, 0);
  ASSERT_NE(id, nullptr);
  AlgContext context;
  context.hXcl = id->GetBaseRes()->GetXclHandle();
  context.hResult = id->GetAlgResRootHDtm();
  Datum* root = id->GetAlgResRootDatum();
  // A normal run has Offset. Once IDoAlgRun, if present, and Offset are out of the tree,
  // completing the same result must fail.
  if (Datum* server = root->GetDatum("IDoAlgRun")) root->Remove(server);
  Datum* offset = root->GetDatum("Offset");
  ASSERT_NE(offset, nullptr);
  root->Remove(offset);
  EXPECT_FALSE(driver_->CompleteLoading(id, &context));
}

// With class means the adjustment keeps the prepared number per class in its item while the
// information text shows the number as 0 ("Mean").
TEST_F(KnnAlgTest, UseClassMeanShowsAdjustNumberZeroInTheInfo) {
  // Replaces the fixture's table, so the active class and the exclusion set have to be set up
  // again below.
  makeTable(2, 2, 0, 13);  // a second class variable: the transfer mask
  Matrix* m = table()->GetMatrix();
  for (ULONG r = 1; r <= 13; ++r) {
    const ULONG c = r == 13 ? 2 : (r - 1) / 4;
    m->Set(1, r, (c == 1 ? 5.0f : 0.0f) + 0.1f * float(r % 4));
    m->Set(2, r, (c == 2 ? 5.0f : 0.0f) - 0.1f * float(r % 3));
    m->Set(3, r, float(c + 1));
    // Rows 1, 2, 5, 6, 9, 10 and 13 get 1 and the others 0.
    m->Set(4, r, (r - 1) % 4 < 2 ? 1.0f : 0.0f);  // two mask samples per class
  }
  table()->SetActiveClass(1);
  const ULONG all = makeSet("all", {}, {});
  AlgResultID* id = run(all, 3, 1);  // the model keeps the transfer samples
  ASSERT_NE(id, nullptr);
  // The adjustment's checker holds the model by reference: it lives on the heap here.
  auto* held = new KnnModel("m", nullptr);
  held->AddRef();
  // Adopt takes over the reference just added without adding another, so the model is released
  // when the test ends, whichever way it ends.
  Counted<KnnModel> owner = Counted<KnnModel>::Adopt(held);
  KnnModel& model = *held;
  describe(id, model);
  std::filesystem::create_directory(root_ / "prefs");
  // The preferences are directed to the test's own directory before the UserPref object is made.
  WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
  auto* prefs = new UserPref;
  prefs->AddRef();
  qemLibraryState().prefs = prefs;
  driver_->LoadDefaultOptions();  // writes the prediction preferences' defaults
  MvNames* classNames = qemGenMainClassNames();
  ASSERT_NE(classNames, nullptr);
  classNames->AddRef();
  // The second class variable, the mask in column 4, has its name at the base index plus 1.
  const std::string mask = classNames->Ref(classNames->GetBaseIndex() + 1);
  classNames->Release();
  EXPECT_TRUE(qemUserPrefUIntSet("Prediction Options", "Classfication Adjust Type", "1/0/4"));
  EXPECT_TRUE(qemUserPrefStrSet("Prediction Options", "Classfication Adjust Mask Var", mask.c_str()));
  EXPECT_TRUE(qemUserPrefBoolSet("Prediction Options", "Classification Category Mean for Adjust No=0, Yes=1", true));
  // The copy is made after the preferences are written, so that it can pick them up.
  Options* copy = driver_->CopyOptions(true);  // the prediction's options, as the prediction dialog takes them
  ASSERT_NE(copy, nullptr);
  copy->AddRef();
  EXPECT_TRUE(driver_->SetOptions(copy));
  copy->Release();
  // The predict helper is not used here, because it would load the default options over the ones
  // just set.
  AlgResultID* predicted = entry_->AlgPredict(all, &model);
  if (predicted) ids_.push_back(predicted);
  std::string why;
  testkit::NewestError(nullptr, &why);
  // The global pointer is cleared before its object is released, and before the next ASSERT, whose
  // early return would otherwise leave it set.
  qemLibraryState().prefs = nullptr;
  prefs->Release();
  ASSERT_NE(predicted, nullptr) << why;
  auto* perClass = dynamic_cast<Ulong*>(qemGetAlgResult(predicted, "AdjustNumberPerClass", nullptr));
  ASSERT_NE(perClass, nullptr);
  auto* type = dynamic_cast<Ulong*>(qemGetAlgResult(predicted, "AdjustType", nullptr));
  ASSERT_NE(type, nullptr);
  EXPECT_EQ(type->Get(), 1u);
  EXPECT_GT(perClass->Get(), 0u) << "the prepared number is kept";
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(predicted, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  const std::string text = info->Text();
  EXPECT_NE(text.find(", Mean"), std::string::npos) << text;
  // If the kept number were 2, the text must not have a line ending in ", 2"; the number stays in
  // its item only.
  EXPECT_EQ(text.find(", " + std::to_string(perClass->Get()) + "\n"), std::string::npos) << text;
}

TEST(KnnSuggestTest, SuggestionsFollowTheSmallestClassAndTheSampleCount) {
  // Where the smallest class is known, the expected values fit twice its size less one, held to 10
  // and to one less than the samples: 3 gives 5, 6 gives 11 and so 10, and 4 among 3 samples gives
  // 2. With a smallest class of 0 only the sample count is left to go by, and the result does not
  // rise steadily: 5 samples give 4 but 8 give 3.
  const struct {
    ULONG samples, smallest, expected;
  } cases[] = {{7, 3, 5}, {40, 6, 10}, {1, 0, 1}, {5, 0, 4}, {8, 0, 3}, {30, 0, 10}, {3, 4, 2}, {2, 1, 1}};
  for (const auto& c : cases)
    EXPECT_EQ(KNNAlg::SuggestNeighbors(c.samples, c.smallest), c.expected) << c.samples << " " << c.smallest;
}

}  // namespace
