// LWR predictions through the registry entry: a model of a run predicting targets with the LWR
// prediction server, the measured Y left in the target's data node, the result items and plots,
// and, with a stand-in server, what the node holds when the server sees it and plots without
// cutoffs; an uninstalled server leaves no result set behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grafon/plot/ref_line_table.h"
#include "interfaces/algservers/lwr.h"
#include "platform/com/com.h"
#include "platform/com/safearray.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/charts/view_kinds.h"
#include "qem/drivers/lwr/tests/lwr_run_fixture.h"
#include "qem/models/lwr_model.h"
#include "qem/views/plot_info.h"
#include "qem/workspace/block_functions.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/n_mark.h"
#include "shared/subset_tr.h"
#include "velmar/com/com_access.h"
#include "velmar/data/enum_obj.h"

namespace {

// Stands in for the prediction server: records the Y marks of the data node it is given and
// answers constant items of the right shapes, all but the cutoffs.
class StandInServer final : public IULWRPredict, public IClassFactory {
 public:
  // The class has two COM bases, each with its own IUnknown part, so every answer is cast to the
  // base it stands for. IUnknown always goes to the same base, as COM identity requires.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IULWRPredict) *object = static_cast<IULWRPredict*>(this);
    else if (iid == IID_IClassFactory) *object = static_cast<IClassFactory*>(this);
    else *object = nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The object lives on the test's stack, so the counts are constants and a release never deletes
  // it.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  // The factory hands out itself instead of a new object, which lets the test read the marks after
  // the prediction.
  HRESULT CreateInstance(IUnknown*, REFIID iid, void** object) override { return QueryInterface(iid, object); }
  HRESULT LockServer(BOOL) override { return S_OK; }

  HRESULT LoadModel(STOR_VANE_ID) override { return S_OK; }
  HRESULT PredictNode(STOR_VANE_ID data, float) override {
    // The marks are read at the moment of the prediction, straight from the node the driver
    // passed, so they show what a real server would have seen.
    auto* sv = static_cast<IShareData*>(GetSvInterface(IID_IShareData));
    TagRef* record = nullptr;
    if (sv && SUCCEEDED(sv->GetRecord(data, &record)) && record) {
      auto* subset = static_cast<SubsetTR*>(record);
      // The marks are cleared on each readable node, so they tell of the latest prediction and do
      // not pile up over several.
      marks.clear();
      // Dimension 3 carries the Y marks: 0 keeps a column and 1 marks it out. With three Ys, 1, 0,
      // 1 means only the second is kept.
      if (NMark* m = subset->GetDimRef(3))
        for (ULONG i = 0; i < m->DimensionSize(0); ++i) marks.push_back(m->Get(i));
      NMark* s = subset->GetDimRef(0);
      samples = 0;
      // Dimension 0 carries the sample marks, and the zeros are the samples kept. GetItem sizes
      // its answers by this count, so PredictNode has to come first.
      for (ULONG j = 0; s && j < s->DimensionSize(0); ++j) samples += s->Get(j) == 0 ? 1 : 0;
    }
    if (sv) sv->Release();
    return S_OK;
  }
  HRESULT Unused5() override { return E_NOTIMPL; }
  HRESULT GetItem(ULONG item, ULONG, ULONG* cols, ULONG* rows, SAFEARRAY** values) override {
    // The widths are indexed by item number. Item 0 has 8 rows and the others one per kept sample,
    // so item 2 with 10 samples gives 3 times 10, or 30 values.
    const ULONG widths[] = {1, 1, 3, 4, 0, 30, 30};
    // The cutoffs fail on purpose, to show the driver managing without them. The second test keeps
    // the index within the seven widths.
    if (item == LWR_ITEM_CUTOFFS || item > 6) return E_FAIL;
    *cols = widths[item];
    *rows = item == 0 ? 8 : samples;
    *values = SafeArrayCreateVector(VT_R4, 0, *cols * *rows);
    float* data = nullptr;
    SafeArrayAccessData(*values, reinterpret_cast<void**>(&data));
    for (ULONG k = 0; k < *cols * *rows; ++k) data[k] = 0.5f;
    SafeArrayUnaccessData(*values);
    return S_OK;
  }

  std::vector<int> marks;
  ULONG samples = 0;
};

// Stands in for an uninstalled server: every creation fails.
class RefusingFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    // This is the code COM itself gives for a class that is not registered, so the driver meets
    // the same failure as on a machine without the server.
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class LwrAlgPredictTest : public qemtest::LwrRunFixture {
 protected:
  void TearDown() override {
    // The model was built on results of the fixture, so it is released before the fixture takes
    // those down.
    if (model_) model_->Release();
    LwrRunFixture::TearDown();
  }
  // A model of a run on Y 2, read from the run's record as the model manager does.
  void modelOf(ULONG neighbours, ULONG factors) {
    training_ = makeSet("training", {yColumn(1), yColumn(3)}, {});
    AlgResultID* id = run(training_, SCALING_MEAN_CENTER, factors, neighbours, 5);
    ASSERT_NE(id, nullptr);
    // This is a second result over the same record. Since a record is given, the constructor makes
    // none and the prediction flag has no effect.
    auto* described = new LWRRes(false, record(id));
    // The set handle and the Y name are not part of the record, so they are copied over one by
    // one. The prediction needs the name to find the model's Y among those of the target.
    described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
    described->SetYVarName(dynamic_cast<LWRRes*>(id->GetBaseRes())->GetYVarName());
    ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "LWR", described, nullptr, true));
    model_ = new LWRModel("m", nullptr);
    model_->AddRef();
    // The source has to be set before UpdateAlgLinked and LoadInfo, which read the model from it.
    model_->SetAlgResultSource(id->GetAlgResRootHDtm());
    ASSERT_TRUE(model_->UpdateAlgLinked());
    ASSERT_TRUE(model_->LoadInfo());
  }
  AlgResultID* predict(ULONG set) {
    AlgResultID* id = entry_->AlgPredict(set, model_);
    if (id) ids_.push_back(id);
    return id;
  }
  ULONG resultsInSet(ULONG set) {
    Exclude* s = qemXSMGet(set);
    MvEnum* handles = s ? s->EnumAlgResHandles() : nullptr;
    const ULONG n = handles ? handles->Size() : 0;
    // The enumeration belongs to the caller, so it is deleted once its size is known. A missing
    // set counts as zero results.
    delete handles;
    return n;
  }
  static PlotDescriptor* plot(Datum* node, const std::string& name) {
    // The search goes depth first: a child is compared before its own children are searched, and
    // the first plot with the name wins. A null node ends it with null.
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if (p && name == p->GetDisplayName()) return p;
      if (PlotDescriptor* found = plot(node->Child(k), name)) return found;
    }
    return nullptr;
  }
  static ULONG viewOf(PlotDescriptor* p) { return p ? p->GetViewID() : 0; }
  // A missing plot and a plot without a line table both give 0, so tests that expect 0 lines also
  // check the plot or its view where that matters.
  static ULONG linesOf(PlotDescriptor* p) { return p && p->GetRefLines() ? p->GetRefLines()->Count() : 0; }

  LWRModel* model_ = nullptr;
  ULONG training_ = 0;
};

TEST_F(LwrAlgPredictTest, TwoNeighboursPredictEachTrainingSampleItsOwnY) {
  // Two centred neighbours span a single direction, so one factor is the most allowed and fits
  // both of them exactly. As each target sample is also a training sample and its own nearest
  // neighbour, the prediction must return its own Y.
  modelOf(2, 1);
  // Nothing is excluded, so the target includes all three Ys although the model knows only the
  // second.
  const ULONG target = makeSet("target", {}, {});
  std::string why;
  AlgResultID* id = predict(target);
  // The newest error is fetched before the assertion, so a failed prediction prints its reason.
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(id, nullptr) << why;
  for (const char* name : {"INFO", "LWR_PdtY", "LWR_PdtXResid", "LWR_PdtXRecon", "LWR_PdtOutlierDiag",
                           "LWR_PdtOutlierDiagCutoffs", "LWR_PdtYFit", "LWR_PdtErrorAnalysis", "PredProbLimit",
                           "ModelName", "TransformOptions"})
    EXPECT_TRUE(qemAlgResAvailable(id, name, nullptr)) << name;
  LWRResTR* r = record(id);
  EXPECT_TRUE(r->IsPrediction());
  EXPECT_EQ(r->GetBestNumFactors(), 1u);
  EXPECT_EQ(r->GetNeighbors(), 2u);
  EXPECT_EQ(r->GetAlgoID(), 5u);
  Matrix* y = item(id, "LWR_PdtY");
  Matrix* fit = item(id, "LWR_PdtYFit");
  ASSERT_TRUE(y && fit);
  ASSERT_EQ(fit->GetCols(), 5u) << "Y 2 of the three included is measured";
  Matrix* table = qemLibraryState().centralData->GetMatrix();
  for (ULONG s = 1; s <= kSamples; ++s) {
    // The prediction is calculated and compared with a tolerance, while the first column of the
    // fit is the measured Y carried over, so it must match exactly.
    EXPECT_NEAR(y->Get(1, s), table->Get(yColumn(2), s), 1e-3) << s;
    EXPECT_EQ(fit->Get(1, s), table->Get(yColumn(2), s)) << s;
  }
  EXPECT_EQ(resultsInSet(target), 1u);
  PlotDescriptor* outliers = plot(id->GetAlgResRootDatum(), "Outlier Diagnostics");
  EXPECT_EQ(viewOf(outliers), ULONG(VID_Scatter2D));
  EXPECT_EQ(linesOf(outliers), 4u) << "one line per cutoff";
  PlotDescriptor* yFit = plot(id->GetAlgResRootDatum(), "Y Fit");
  EXPECT_EQ(viewOf(yFit), ULONG(VID_Scatter2D));
  EXPECT_EQ(linesOf(yFit), 5u);
  for (const char* name : {"Y Predictions", "Error Analysis", "X Residuals", "X Reconstructed", "Notes"})
    EXPECT_NE(plot(id->GetAlgResRootDatum(), name), nullptr) << name;
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(id, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  EXPECT_NE(std::string(info->Text()).find("LWR Predict"), std::string::npos) << info->Text();
}

TEST_F(LwrAlgPredictTest, OnlyTheModelsYStaysMeasuredAndOnlyWhenItsOwnColumnIsComplete) {
  modelOf(6, 2);
  Matrix* table = qemLibraryState().centralData->GetMatrix();
  StandInServer stand;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_LWRPredict, static_cast<IClassFactory*>(&stand), CLSCTX_INPROC_SERVER,
                                  REGCLS_MULTIPLEUSE, &cookie),
            S_OK);
  const ULONG all = makeSet("all", {}, {});
  AlgResultID* id = predict(all);
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(stand.marks, (std::vector<int>{1, 0, 1})) << "the first and third marked out, the second kept";
  // The measured Y was kept, so the error analysis is made even though the cutoffs failed: one
  // missing item does not stop the rest.
  EXPECT_TRUE(qemAlgResAvailable(id, "LWR_PdtErrorAnalysis", nullptr));
  EXPECT_FALSE(qemAlgResAvailable(id, "LWR_PdtOutlierDiagCutoffs", nullptr));
  EXPECT_EQ(linesOf(plot(id->GetAlgResRootDatum(), "Outlier Diagnostics")), 0u) << "no cutoffs, no lines";
  // A gap in another Y no longer drops the matched one.
  table->Set(yColumn(1), 4, 1e38f);
  predict(all);
  EXPECT_EQ(stand.marks, (std::vector<int>{1, 0, 1}));
  // A gap in the matched Y excludes it too.
  table->Set(yColumn(2), 7, 1e38f);
  predict(all);
  EXPECT_EQ(stand.marks, (std::vector<int>{1, 1, 1}));
  CoRevokeClassObject(cookie);
  dropErrors();

  // With the real server: no measured Y, no error analysis, and a three-column line plot.
  AlgResultID* unmeasured = predict(all);
  ASSERT_NE(unmeasured, nullptr);
  EXPECT_FALSE(qemAlgResAvailable(unmeasured, "LWR_PdtErrorAnalysis", nullptr));
  EXPECT_EQ(plot(unmeasured->GetAlgResRootDatum(), "Error Analysis"), nullptr);
  Matrix* fit = item(unmeasured, "LWR_PdtYFit");
  ASSERT_NE(fit, nullptr);
  // The fit has three columns here against five in the first test, because the gap in the second Y
  // is still in the table and leaves no measured values to compare with.
  EXPECT_EQ(fit->GetCols(), 3u);
  PlotDescriptor* yFit = plot(unmeasured->GetAlgResRootDatum(), "Y Fit");
  EXPECT_EQ(viewOf(yFit), ULONG(VID_LinePlot));
  EXPECT_EQ(linesOf(yFit), 0u);
  // The other way to have no measured Y: all three are excluded from the set, whatever their
  // columns hold.
  const ULONG noYs = makeSet("no Ys", {yColumn(1), yColumn(2), yColumn(3)}, {});
  AlgResultID* none = predict(noYs);
  ASSERT_NE(none, nullptr);
  EXPECT_FALSE(qemAlgResAvailable(none, "LWR_PdtErrorAnalysis", nullptr));
}

TEST_F(LwrAlgPredictTest, AnUninstalledServerLeavesNoResultSet) {
  // The model is built before the refusing factory is registered, so only the prediction itself
  // meets the failure.
  modelOf(6, 2);
  const ULONG target = makeSet("target", {}, {});
  RefusingFactory refusing;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(CLSID_LWRPredict, &refusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  dropErrors();
  EXPECT_EQ(predict(target), nullptr);
  // Revoked before the checks, so the factory is never left registered after it goes out of scope.
  CoRevokeClassObject(cookie);
  // A null answer alone would not show this: a result set begun before the server was asked for
  // must also be gone from the target.
  EXPECT_EQ(resultsInSet(target), 0u);
  bool named = false;
  std::string why, source;
  // All pending errors are drained, because others may be declared around the expected one; text
  // and source must match on the same error.
  while (testkit::TakeError(&source, &why))
    named = named || (why == "Could not get the IULWRPredict interface" && source == "LWRAlg :: DoPredictions");
  EXPECT_TRUE(named);
}

}  // namespace
