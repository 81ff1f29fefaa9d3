// LWR runs through the registry entry: the checks of the options against the data in their
// order, the training block with and without transforms, the Y name, info and plots.
#include <gtest/gtest.h>

#include <string>

#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/charts/view_kinds.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/workspace/exclude.h"
#include "qem/drivers/lwr/tests/lwr_run_fixture.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"

namespace {

class LwrAlgRunTest : public qemtest::LwrRunFixture {
 protected:
  // The declared record of a refused run: its text (or number and parameters) and its source
  // and severity.
  struct Refusal {
    ULONG code = 0, severity = 0;
    std::string source, text;
    std::vector<unsigned> params;
  };
  Refusal refusal() {
    Refusal r;
    // The run's own record is the newest of the source; the frame may add its own after it.
    std::vector<Refusal> seen;
    while (void* e = err_IsError()) {
      Refusal x;
      x.code = testkit::NewestError(&x.source, &x.text);
      err_GetSeverity(e, x.severity);
      x.params = testkit::NewestErrorParams();
      seen.push_back(x);
      err_Clear(e);
    }
    for (const Refusal& x : seen)
      if (x.source == "LWRAlg::DoAlgRun") return x;
    return r;
  }
  static bool hasPlot(Datum* node, const std::string& name) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if ((p && name == p->GetDisplayName()) || hasPlot(node->Child(k), name)) return true;
    }
    return false;
  }
};

TEST_F(LwrAlgRunTest, TheChecksRefuseInTheirOrderWithTheirTexts) {
  // Sets by their left-out columns and rows; Y 1 has a gap in sample 5.
  table()->GetMatrix()->Set(yColumn(1), 5, 1e38f);
  std::vector<ULONG> allX8;
  for (ULONG v = 9; v <= kX; ++v) allX8.push_back(v);
  std::vector<ULONG> eightX = allX8;
  eightX.push_back(yColumn(1)), eightX.push_back(yColumn(3));
  const ULONG ten = makeSet("ten", {yColumn(1), yColumn(3)}, {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24});
  const ULONG wide = makeSet("wide", {yColumn(1), yColumn(3)}, {21, 22, 23, 24});
  const ULONG narrow = makeSet("narrow", eightX, {21, 22, 23, 24});
  const ULONG twoYs = makeSet("two Ys", {yColumn(1)}, {5});
  const ULONG gap = makeSet("gap", {yColumn(2), yColumn(3)}, {});
  const struct {
    ULONG set, neighbours, factors;
    SCALING scaling;
    std::vector<ULONG> methods;
    const char* text;  // null: 20017 with the limit
    unsigned limit;
  } cases[] = {
      {ten, 15, 2, SCALING_MEAN_CENTER, {}, "Number of Neighbors is greater than # of included samples.", 0},
      {ten, 1, 2, SCALING_MEAN_CENTER, {}, "Number of Neighbors must be at least 2.", 0},
      {wide, 20, 20, SCALING_AUTOSCALE, {}, nullptr, 19},
      {twoYs, 5, 2, SCALING_MEAN_CENTER, {}, "LWR expects one and only one included Y.", 0},
      {gap, 5, 2, SCALING_MEAN_CENTER, {}, "Y data contains missing values.", 0},
      {narrow, 5, 2, SCALING_MEAN_CENTER, {XFM_Align}, "Align method is not permitted for LWR.", 0},
  };
  for (const auto& c : cases) {
    dropErrors();
    EXPECT_EQ(run(c.set, c.scaling, c.factors, c.neighbours, 5, c.methods), nullptr) << c.limit;
    const Refusal r = refusal();
    EXPECT_EQ(r.severity, ULONG(ERR_ERROR)) << (c.text ? c.text : "20017");
    if (c.text) {
      EXPECT_EQ(r.code, 20000u);
      EXPECT_EQ(r.text, c.text);
    } else {
      EXPECT_EQ(r.code, 20017u);
      EXPECT_EQ(r.params, std::vector<unsigned>{c.limit});
    }
  }
  // 20 neighbours over 8 variables: the limit is 8, no reduction, and 8 components run.
  dropErrors();
  AlgResultID* id = run(narrow, SCALING_AUTOSCALE, 8, 20, 5);
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  Matrix* x = item(id, "LWR_XDATA");
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->GetCols(), 8u);
  EXPECT_EQ(x->GetRows(), 20u);
  // Without transforms the training block is the included X block itself.
  for (ULONG v = 1; v <= 8; ++v)
    for (ULONG r = 1; r <= 20; ++r) EXPECT_EQ(x->Get(v, r), table()->GetMatrix()->Get(v, r)) << v << " " << r;
}

TEST_F(LwrAlgRunTest, ARunKeepsItsSettingsTheYNameAndItsPlots) {
  const ULONG set = makeSet("s", {yColumn(1), yColumn(3)}, {});
  AlgResultID* id = run(set, SCALING_MEAN_CENTER, 3, 12, 6);
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  LWRResTR* r = record(id);
  EXPECT_EQ(r->GetScaling(), SCALING_MEAN_CENTER);
  EXPECT_EQ(r->GetBestNumFactors(), 3u);
  EXPECT_EQ(r->GetNeighbors(), 12u);
  EXPECT_EQ(r->GetAlgoID(), 6u);
  auto* res = dynamic_cast<LWRRes*>(id->GetBaseRes());
  ASSERT_NE(res->GetYVarName(), nullptr);
  Counted<MvNames> ys = Counted<MvNames>::Hold(qemGenMainDependentNames());
  EXPECT_STREQ(res->GetYVarName()->Text(), ys->Ref(ys->GetBaseIndex() + 1));
  EXPECT_STREQ(driver_->GetYVarName(id->GetAlgResRootHDtm()), res->GetYVarName()->Text());
  EXPECT_EQ(driver_->GetBestNeighbors(res), 12u);
  EXPECT_EQ(driver_->GetBestFactors(res), 3u);
  EXPECT_EQ(driver_->GetRegressionAlg(res), 6u);
  EXPECT_EQ(driver_->GetNumIncludedSamples(res), kSamples);
  EXPECT_EQ(driver_->GetNumIncludedXVars(res), kX);
  for (const char* plot : {"Training Data", "Notes"}) EXPECT_TRUE(hasPlot(id->GetAlgResRootDatum(), plot)) << plot;
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  const std::string text = info->Text();
  EXPECT_NE(text.find("LWR"), std::string::npos) << text;
  EXPECT_EQ(text.find("LWR Predict"), std::string::npos) << text;
  // The verbs answer copies of the items; the prediction items are not in a run.
  Counted<DataType> data = Counted<DataType>::Hold(driver_->DoAlgVerb(0, id, 0, 0));
  EXPECT_NE(dynamic_cast<Matrix*>(data.get()), nullptr);
  EXPECT_EQ(driver_->DoAlgVerb(1, id, 0, 0), nullptr);
  EXPECT_EQ(driver_->DoAlgVerb(3, id, 0, 0), nullptr);
  // The options compare equal with the result they made, and not once a setting differs.
  AlgContext context;
  context.result = res;
  auto* o = dynamic_cast<LWROptions*>(driver_->CopyOptions(false));
  ASSERT_NE(o, nullptr);
  o->AddRef();
  EXPECT_TRUE(driver_->CompareOptions(o, &context));
  o->SetNeighbors(13);
  EXPECT_FALSE(driver_->CompareOptions(o, &context));
  o->Release();
}

TEST_F(LwrAlgRunTest, ARunWhosePlotsFailLeavesNoResultAndKeepsItsSeverity) {
  const ULONG set = makeSet("s", {yColumn(1), yColumn(3)}, {});
  // A full descriptor stack makes the plots fail after the result was committed.
  LibraryState& state = qemLibraryState();
  Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
  Counted<PlotInfo> filler = Counted<PlotInfo>::Hold(new PlotInfo(VID_DataTable, VCL_Matrix, view.get(), set));
  ULONG pushed = 0;
  while (state.plotStackCount < kPlotStackDepth && qemPDStackAdd(filler.get())) ++pushed;
  dropErrors();
  EXPECT_EQ(run(set, SCALING_MEAN_CENTER, 3, 12, 5), nullptr);
  for (ULONG k = 0; k < pushed; ++k) qemPDStackCommit(nullptr);
  Exclude* s = qemXSMGet(set);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->AlgResultsExist()) << "no half-made result stays in the set";
  while (void* e = err_IsError()) {
    ULONG severity = 0;
    err_GetSeverity(e, severity);
    EXPECT_LE(severity, ULONG(ERR_ERROR)) << "a failed extraction is not fatal";
    err_Clear(e);
  }
  EXPECT_NE(run(set, SCALING_MEAN_CENTER, 3, 12, 5), nullptr) << "the same run succeeds once the plots can be made";
}

TEST_F(LwrAlgRunTest, TransformsComeFromTheTransformServer) {
  // X variable 2 and sample 3 left out.
  const ULONG set = makeSet("s", {2, yColumn(1), yColumn(3)}, {3});
  // Normalisation of each row over every X variable; the training block keeps the included ones.
  AlgResultID* id = run(set, SCALING_MEAN_CENTER, 3, 12, 5, {XFM_Normalize});
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  Matrix* x = item(id, "LWR_XDATA");
  ASSERT_NE(x, nullptr);
  ASSERT_EQ(x->GetRows(), kSamples - 1);
  ASSERT_EQ(x->GetCols(), kX - 1);
  Matrix* raw = table()->GetMatrix();
  for (ULONG r = 1; r <= x->GetRows(); ++r) {
    const ULONG sample = r < 3 ? r : r + 1;
    // The transformed row is a positive multiple of the raw one.
    const double ratio = double(x->Get(1, r)) / double(raw->Get(1, sample));
    EXPECT_GT(ratio, 0.0);
    for (ULONG v = 1; v <= kX - 1; ++v)
      EXPECT_NEAR(x->Get(v, r), ratio * raw->Get(v < 2 ? v : v + 1, sample), 1e-4) << r << " " << v;
  }
}

}  // namespace

namespace {

class LwrAlgLoadingTest : public qemtest::LwrRunFixture {
 protected:
  // An LWR result as a file gives it back: the record and, when asked, the training block.
  AlgResultID* stored(ULONG set, bool withData) {
    auto* res = new LWRRes(false);
    res->SetHXcl(set);
    const std::string label = "LWR " + std::to_string(++loaded_);
    Datum* root = new Datum(res, label.c_str());
    MvName* name = new MvName(label.c_str(), 0);
    name->AddRef();
    const ULONG h = qemDSMAdd(root, res, name);
    name->Release();
    if (withData) root->Add(new Matrix(3, 2), "LWR_XDATA");
    MvName* alg = new MvName("LWR", 0);
    alg->AddRef();
    AlgResultID* id = new AlgResultID(alg, h, set);
    alg->Release();
    id->AddRef();
    ids_.push_back(id);
    return id;
  }
  int loaded_ = 0;
};

TEST_F(LwrAlgLoadingTest, AStoredResultNeedsItsTrainingBlockAndGetsItsYNameBack) {
  const ULONG set = makeSet("s", {yColumn(1), yColumn(2)}, {});
  dropErrors();
  EXPECT_EQ(entry_->CompleteLoading(stored(set, false)), 0u);
  bool posted = false;
  std::string text;
  while (testkit::TakeError(nullptr, &text)) posted = posted || text == "No transformed X data in file";
  EXPECT_TRUE(posted);
  AlgResultID* id = stored(set, true);
  EXPECT_EQ(entry_->CompleteLoading(id), 1u);
  auto* res = dynamic_cast<LWRRes*>(id->GetBaseRes());
  ASSERT_NE(res->GetYVarName(), nullptr);
  Counted<MvNames> ys = Counted<MvNames>::Hold(qemGenMainDependentNames());
  EXPECT_STREQ(res->GetYVarName()->Text(), ys->Ref(ys->GetBaseIndex() + 2)) << "the set's one included Y";
  // The result reads its X columns and its Y, not the Ys it leaves out.
  EXPECT_TRUE(driver_->AlgResultUsesValuesInRange(id, nullptr, 4, 1, 4, kSamples));
  EXPECT_TRUE(driver_->AlgResultUsesValuesInRange(id, nullptr, yColumn(3), 1, yColumn(3), kSamples));
  EXPECT_FALSE(driver_->AlgResultUsesValuesInRange(id, nullptr, yColumn(1), 1, yColumn(2), kSamples));
}

}  // namespace
