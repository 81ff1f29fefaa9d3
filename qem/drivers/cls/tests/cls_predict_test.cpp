// The CLS plots of a run and its verbs' reference lines, and predictions through the registry
// entry with the CLS prediction server: a model of the calibration mixtures resolving the test
// mixtures, the items and plots by what the data and the model hold, and the failures that must
// leave no result set behind.
#include <gtest/gtest.h>

#include <string>

#include "grafon/plot/ref_line_table.h"
#include "platform/com/com.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/cls/tests/cls_run_fixture.h"
#include "qem/library/library_state.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "shared/n_string.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "velmar/data/enum_obj.h"
#include "velmar/data/mv_names.h"
#include "velmar/data/ulong.h"
#include "velmar/numerics/vector.h"

namespace {

// Stands in for an uninstalled prediction server: every creation fails.
class RefusingFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    // No reference is added for the pointer handed out, since AddRef and Release below give fixed
    // answers.
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the factory lives on the test's stack: a Release must not
  // destroy it, and the object has to outlive its registration.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    // This is the code COM gives for an unregistered class, so the caller meets the same result as
    // on a machine without the server.
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class ClsAlgPredictTest : public qemtest::ClsRunFixture {
 protected:
  // Searches depth first: a child is compared before its own subtree, and the first match ends the
  // search. A null node gives null, so a result without a tree reads as having no plots.
  static PlotDescriptor* plot(Datum* node, const std::string& name) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if (p && name == p->GetDisplayName()) return p;
      if (PlotDescriptor* deeper = plot(node->Child(k), name)) return deeper;
    }
    return nullptr;
  }
  // Reads the count from the first dimension of the view's axis names. A plot that was not found,
  // or one without names, gives 0, so a check against a positive count fails with its message and
  // does not crash.
  static ULONG columnsOf(PlotDescriptor* p) {
    ViewInfo* view = p ? p->GetViewInfo() : nullptr;
    NStringChar* names = view ? view->AxisNamesXRef() : nullptr;
    return names && names->m_uNumDims ? names->m_pSizes[0] : 0;
  }
  // The enumeration is the caller's to delete. An unknown set and a set without results both count
  // as 0.
  ULONG resultsIn(ULONG set) {
    Exclude* e = qemXSMGet(set);
    MvEnum* handles = e ? e->EnumAlgResHandles() : nullptr;
    const ULONG n = handles ? handles->Size() : 0;
    delete handles;
    return n;
  }
  // The lines a reference-line verb leaves on a descriptor being filled.
  ULONG linesOfVerb(AlgResultID* id, ULONG number) {
    // The verb takes no descriptor: it adds its lines to the one being filled on the descriptor
    // stack. So an empty scatter plot is pushed first, and the commit afterwards takes it off and
    // files it under the result's root, where the lines are counted. A call therefore leaves one
    // more plot in the tree.
    Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
    Counted<PlotInfo> info = Counted<PlotInfo>::Hold(new PlotInfo(VID_Scatter2D, VCL_Matrix, view.get(), id->GetHXcl()));
    EXPECT_TRUE(qemPDStackAdd(info.get()));
    Counted<DataType> answer = verb(number, id);
    auto* one = dynamic_cast<Ulong*>(answer.get());
    EXPECT_TRUE(one && one->Get() == 1u);
    Datum* filed = qemPDStackCommit(id->GetAlgResRootDatum());
    auto* p = filed ? dynamic_cast<PlotDescriptor*>(filed->GetData()) : nullptr;
    return p && p->GetRefLines() ? p->GetRefLines()->Count() : 0;
  }
  // Model holders (type 8) left at the top of the data store.
  ULONG modelHolders() {
    ULONG n = 0;
    STOR_VANE_ID node = 0;
    HRESULT hr = realStore()->FindChildByType(8, 0, &node);
    while (SUCCEEDED(hr) && node) {
      ++n;
      hr = realStore()->NextSiblingByType(8, node, &node);
    }
    return n;
  }
  static std::vector<std::pair<std::string, ULONG>> drainErrors() {
    std::vector<std::pair<std::string, ULONG>> all;
    // err_IsError keeps giving a record until it is cleared, so the clear at the end of the pass
    // is what lets the loop finish. The text is copied before that, and a record without text
    // becomes an empty string.
    while (void* e = err_IsError()) {
      char* s = nullptr;
      ULONG severity = 0;
      err_GetSeverity(e, severity);
      all.emplace_back(err_GetError(e, s) && s ? s : "", severity);
      err_Clear(e);
    }
    return all;
  }
};

TEST_F(ClsAlgPredictTest, ARunFilesItsPlotsPerYUnderTheYsTitle) {
  AlgResultID* id = run(VALIDATING(1), 1);
  ASSERT_NE(id, nullptr);
  Datum* root = id->GetAlgResRootDatum();
  for (const char* name : {"Baseline Select", "Errors", "Pures", "X Residuals", "Outlier Diagnostic Thresholds",
                           "Bounded Pure", "Y Fit", "Outlier Diagnostics", "Regression Vector", "Notes"})
    EXPECT_NE(plot(root, name), nullptr) << name;
  EXPECT_EQ(plot(root, "Ranked Transfer Samples"), nullptr) << "no calibration transfer";
  EXPECT_EQ(columnsOf(plot(root, "Y Fit")), 6u) << "validated";
  EXPECT_EQ(columnsOf(plot(root, "Errors")), kYs);
  // Each Y's folder carries its number among the Ys and its name.
  Counted<MvNames> ys = Counted<MvNames>::Hold(qemGenInclDependentNames(calibration_));
  // The number a counts from 1 while the names start at their own base, hence base + a - 1: with
  // base 0 and a = 2 the name is entry 1 and the title begins "Y2/".
  for (ULONG a = 1; a <= kYs; ++a) {
    const std::string title = "Y" + std::to_string(a) + "/" + ys->Ref(ys->GetBaseIndex() + a - 1);
    EXPECT_NE(plot(root, title), nullptr) << title;
  }
  // The outlier lines: a vertical and a horizontal one per diagnostic, run and stored alike.
  EXPECT_EQ(linesOfVerb(id, 11), 8u);
  // The 8 lines are 2 for each of 4 diagnostics. Filing plots and counting lines both use the
  // descriptor stack, and a descriptor left on it would receive what a later verb draws.
  EXPECT_EQ(qemLibraryState().plotStackCount, 0u);
}

TEST_F(ClsAlgPredictTest, CalibrationTransferRanksTheTransferSamples) {
  auto* o = new CLSOptions;
  o->AddRef();
  o->SetCalibTransfer(1);
  ASSERT_TRUE(entry_->SetOptions(o));
  o->Release();
  auto* transforms = new TransformOptions;
  transforms->AddRef();
  AlgResultID* id = entry_->AlgRun(calibration_, nullptr, transforms);
  transforms->Release();
  ASSERT_NE(id, nullptr);
  ids_.push_back(id);
  Matrix* x = item(id, "TransformedXData");
  ASSERT_TRUE(x && x->GetCols() == kVars && x->GetRows() == kCalibration);
  // Get takes the column first: variable 7 of sample 3. Samples 1 to 12 form the calibration set,
  // so row 3 of the item is also sample 3 of the table, and the default transforms leave its value
  // as it was.
  EXPECT_FLOAT_EQ(x->Get(7, 3), table()->GetMatrix()->Get(7, 3));
  EXPECT_TRUE(qemAlgResAvailable(id, "BestOrderOfSamples", nullptr));
  EXPECT_NE(plot(id->GetAlgResRootDatum(), "Ranked Transfer Samples"), nullptr);
}

TEST_F(ClsAlgPredictTest, TheModelResolvesTheTestMixturesAtItsBaseline) {
  const struct {
    double offset;
    ULONG baseline;
  } cases[] = {{0, 1}, {0.3, 2}};
  for (const auto& c : cases) {
    // The table is rewritten before the run, so the calibration and the test samples carry the
    // same kind of offset: none for the first baseline, 0.3 for the second, the constant one.
    fill(c.offset, 0, 0);
    AlgResultID* id = run();
    ASSERT_NE(id, nullptr);
    // modelOf overwrites the pointer and TearDown releases just the last model, so the one of the
    // previous pass is released here.
    if (model_) model_->Release(), model_ = nullptr;
    modelOf(id);
    // The model counts baselines from 0 and the driver from 1: the constant baseline is 1 here and
    // 2 in GetOptimalComponents below.
    EXPECT_EQ(model_->GetBestBaseline(), c.baseline - 1);
    const ULONG holders = modelHolders();
    AlgResultID* predicted = predict();
    std::string why;
    testkit::NewestError(nullptr, &why);
    ASSERT_NE(predicted, nullptr) << why;
    EXPECT_EQ(modelHolders(), holders) << "the model's nodes go with their holder";
    for (const char* name : {"INFO", "ModelName", "AdjustType", "AdjustNumberPerClass", "AdjustPiecewiseWindowPts",
                             "Model Version UINT", "PredProbLimit", "CLSPredBaselineSelect", "CLSModConcLims",
                             "YVar Name Match", "1", "2", "3", "IDoAlgPredict"})
      EXPECT_TRUE(qemAlgResAvailable(predicted, name, nullptr)) << name;
    EXPECT_FALSE(qemAlgResAvailable(predicted, "AdjustedTransformedXBlock", nullptr));
    CLSResTR* r = record(predicted);
    EXPECT_TRUE(r->IsPrediction());
    EXPECT_EQ(r->GetComponents(), kYs);
    EXPECT_EQ(driver_->GetOptimalComponents(predicted->GetAlgResRootHDtm(), 0), c.baseline);
    auto* match = dynamic_cast<Vector*>(qemGetAlgResult(predicted, "YVar Name Match", nullptr));
    ASSERT_TRUE(match && match->Size() == kYs);
    // An entry is the 1-based position of the model's Y among the data's Ys; the next test shows 0
    // where none matches.
    for (ULONG a = 1; a <= kYs; ++a) EXPECT_EQ(match->Get(a), float(a));
    // Row s of the prediction is sample 12 + s, since the test set leaves out the calibration
    // samples: row 1 is sample 13 and row 6 is sample 18.
    Counted<DataType> held = verb(15, predicted);
    Matrix* ys = verbMatrix(held);
    ASSERT_TRUE(ys && ys->GetCols() == kYs && ys->GetRows() == kSamples - kCalibration);
    for (ULONG a = 1; a <= kYs; ++a)
      for (ULONG s = 1; s <= ys->GetRows(); ++s)
        EXPECT_NEAR(ys->Get(a, s), concentration(int(a - 1), kCalibration + s), 1e-5) << c.baseline << " " << a;
    Datum* root = predicted->GetAlgResRootDatum();
    for (const char* name : {"Baseline Select", "Y Predictions", "Error Analysis", "X Residuals", "Y Fit",
                             "Outlier Diagnostics", "Notes"})
      EXPECT_NE(plot(root, name), nullptr) << name;
    EXPECT_EQ(columnsOf(plot(root, "Y Fit")), 4u);
    EXPECT_EQ(linesOfVerb(predicted, 20), 8u);
    auto* info = dynamic_cast<MvName*>(qemGetAlgResult(predicted, "INFO", nullptr));
    ASSERT_TRUE(info && info->Text());
    EXPECT_NE(std::string(info->Text()).find("CLS Predict"), std::string::npos) << info->Text();
  }
}

TEST_F(ClsAlgPredictTest, DataWithoutTheModelsYsOrAnOldModelGiveTheReducedSet) {
  AlgResultID* id = run();
  ASSERT_NE(id, nullptr);
  modelOf(id);
  // Renamed Ys (and a gap in the one whose name stays) match none of the model's.
  MvNames* names = qemGetMainVarNames();
  // Columns count from 1 and names from base, so base + 50 names column 51, the first Y. The third
  // Y, column 53, keeps its name but loses its value in sample 15, which is in the test set. All
  // this follows modelOf, so the model was built from the unchanged table.
  const ULONG base = names->GetBaseIndex();
  names->Set(base + kVars, "other 1");
  names->Set(base + kVars + 1, "other 2");
  table()->GetMatrix()->Set(kVars + 3, 15, qemMissingValue());
  // The old version and the renamed Ys act in one prediction, so the checks below cover them
  // together: zero matches, no baseline item and the first baseline as the chosen one.
  model_->SetModelVersion(250);
  AlgResultID* predicted = predict();
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(predicted, nullptr) << why;
  auto* match = dynamic_cast<Vector*>(qemGetAlgResult(predicted, "YVar Name Match", nullptr));
  ASSERT_TRUE(match && match->Size() == kYs);
  for (ULONG a = 1; a <= kYs; ++a) EXPECT_EQ(match->Get(a), 0.0f) << a;
  EXPECT_FALSE(qemAlgResAvailable(predicted, "CLSPredBaselineSelect", nullptr));
  EXPECT_EQ(driver_->GetOptimalComponents(predicted->GetAlgResRootHDtm(), 0), 1u);
  Datum* root = predicted->GetAlgResRootDatum();
  EXPECT_EQ(plot(root, "Error Analysis"), nullptr);
  EXPECT_EQ(plot(root, "Baseline Select"), nullptr);
  EXPECT_EQ(columnsOf(plot(root, "Y Fit")), 2u);
  Counted<DataType> fit = verb(18, predicted, 1);
  ASSERT_NE(verbMatrix(fit), nullptr);
  EXPECT_EQ(verbMatrix(fit)->GetCols(), 2u) << "Y Predicted and SPE";
}

TEST_F(ClsAlgPredictTest, AnAbsentServerOrFailingPlotsLeaveNoResultSet) {
  AlgResultID* id = run();
  ASSERT_NE(id, nullptr);
  modelOf(id);
  {
    RefusingFactory refusing;
    DWORD cookie = 0;
    // The registration puts the refusing factory in the place of the prediction server. It has to
    // be revoked before the scope ends, because the factory is destroyed there and the last
    // prediction of this test needs the real server.
    ASSERT_EQ(CoRegisterClassObject(CLSID_CLSPredict, &refusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
              S_OK);
    EXPECT_EQ(predict(), nullptr);
    CoRevokeClassObject(cookie);
    EXPECT_EQ(resultsIn(test_), 0u);
    ULONG named = 0;
    for (const auto& [text, severity] : drainErrors())
      if (text.find("Could not get the IUCLSPredict interface") != std::string::npos) {
        ++named;
        EXPECT_EQ(severity, 2u);
      }
    EXPECT_EQ(named, 1u);
  }
  {
    // A full descriptor stack makes the plots fail after the result was committed.
    LibraryState& state = qemLibraryState();
    Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
    Counted<PlotInfo> filler = Counted<PlotInfo>::Hold(new PlotInfo(VID_DataTable, VCL_Matrix, view.get(), test_));
    // Counts the pushes that succeeded, so that the same number is taken off afterwards; a commit
    // to no datum drops a descriptor without filing it.
    ULONG pushed = 0;
    while (state.plotStackCount < kPlotStackDepth && qemPDStackAdd(filler.get())) ++pushed;
    EXPECT_EQ(predict(), nullptr);
    for (ULONG k = 0; k < pushed; ++k) qemPDStackCommit(nullptr);
    EXPECT_EQ(resultsIn(test_), 0u);
    drainErrors();
  }
  // With adjustment none asked, no transfer check runs: the data hold no mask variable.
  EXPECT_NE(predict(), nullptr);
  // One result and not three: the two failed predictions left nothing behind, and the stack is
  // free again for the plots.
  EXPECT_EQ(resultsIn(test_), 1u);
}

}  // namespace
