// MCR predictions through the registry entry with the MCR prediction server: a model of a run
// predicting the run's own samples at the model's position, its items, plots and info lines,
// and the failures that must leave no result set behind.
#include <gtest/gtest.h>

#include <string>

#include "grafon/plot/ref_line_table.h"
#include "platform/com/com.h"
#include "qem/charts/charts_functions.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/charts/view_kinds.h"
#include "qem/views/plot_info.h"
#include "qem/views/view_info.h"
#include "qem/drivers/mcr/tests/cres_run_fixture.h"
#include "qem/library/library_state.h"
#include "qem/models/cres_model.h"
#include "qem/workspace/datum.h"
#include "qem/workspace/exclude.h"
#include "qem/workspace/workspace_functions.h"
#include "shared/model_smcr.h"
#include "velmar/data/enum_obj.h"

namespace {

// Stands in for an uninstalled prediction server: every creation fails.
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
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class CresAlgPredictTest : public qemtest::CresRunFixture {
 protected:
  void SetUp() override {
    CresRunFixture::SetUp();
    fill(false);
  }
  // A model of the run, read from the run's record as the model manager does.
  void modelOf(AlgResultID* id) {
    auto* described = new CRESRes(false, record(id));
    described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
    ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "MCR", described, nullptr, true));
    model_ = new CResModel("m", nullptr);
    model_->AddRef();
    model_->SetAlgResultSource(id->GetAlgResRootHDtm());
    ASSERT_TRUE(model_->UpdateAlgLinked());
  }
  void TearDown() override {
    if (model_) model_->Release();
    CresRunFixture::TearDown();
  }
  ULONG resultsInSet() {
    Exclude* set = qemXSMGet(set_);
    MvEnum* handles = set ? set->EnumAlgResHandles() : nullptr;
    const ULONG n = handles ? handles->Size() : 0;
    delete handles;
    return n;
  }
  static bool hasPlot(Datum* node, const std::string& name, PlotDescriptor** found = nullptr) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if (p && name == p->GetDisplayName()) {
        if (found) *found = p;
        return true;
      }
      if (hasPlot(node->Child(k), name, found)) return true;
    }
    return false;
  }
  // A prediction expected to fail: no result, and the set holds what it held before.
  void expectNothingLeft(const char* why) {
    const ULONG before = resultsInSet();
    EXPECT_EQ(entry_->AlgPredict(set_, model_), nullptr) << why;
    EXPECT_EQ(resultsInSet(), before) << why;
  }
  CResModel* model_ = nullptr;
};

TEST_F(CresAlgPredictTest, TheRunsModelPredictsItsOwnScoresAndAmountsAtTheModelsPosition) {
  AlgResultID* id = run(2);
  ASSERT_NE(id, nullptr);
  ASSERT_EQ(driver_->ForceScriptBestI(id, 6), 1u);
  modelOf(id);
  EXPECT_EQ(model_->GetBestSetting(), 6u);
  AlgResultID* predicted = entry_->AlgPredict(set_, model_);
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(predicted, nullptr) << why;
  ids_.push_back(predicted);
  for (const char* name : {"INFO", "CurveResModNScoreBound", "ModelName", "TransformOptions", "IDoAlgPredict"})
    EXPECT_TRUE(qemAlgResAvailable(predicted, name, nullptr)) << name;
  MCRResTR* r = record(predicted);
  EXPECT_TRUE(r->IsPrediction());
  EXPECT_EQ(r->GetComponents(), 2u);
  EXPECT_EQ(r->GetThingySetting(), 6u);
  EXPECT_EQ(r->GetOptimalSolution(), 21u);
  EXPECT_EQ(largestDifference(item(predicted, "CurveResModNScoreBound"), item(id, "CurveResNormalizedScoreBounds")), 0.0);
  // The training samples come back with the run's normalized scores and its amounts at 6.
  Counted<DataType> scores = verb(10, predicted), amounts = verb(11, predicted), runAmounts = verb(5, id);
  Matrix* runScores = item(id, "CurveResNormalizedScore");
  ASSERT_TRUE(scores && amounts && runAmounts && runScores);
  EXPECT_LT(largestDifference(dynamic_cast<Matrix*>(scores.get()), runScores), 1e-4);
  auto* mine = dynamic_cast<Matrix*>(amounts.get());
  auto* theirs = dynamic_cast<Matrix*>(runAmounts.get());
  double top = 0;
  for (ULONG c = 1; theirs && c <= theirs->GetCols(); ++c)
    for (ULONG s = 1; s <= theirs->GetRows(); ++s) top = std::max(top, double(std::abs(theirs->Get(c, s))));
  EXPECT_LT(largestDifference(mine, theirs), 1e-4 * top);
  PlotDescriptor* region = nullptr;
  EXPECT_TRUE(hasPlot(predicted->GetAlgResRootDatum(), "Feasible Region", &region));
  ASSERT_NE(region, nullptr);
  ASSERT_NE(region->GetRefLines(), nullptr);
  EXPECT_EQ(region->GetRefLines()->Count(), 5u) << "a two-source model's bounds";
  for (const char* name : {"Source Amounts", "Notes"}) EXPECT_TRUE(hasPlot(predicted->GetAlgResRootDatum(), name)) << name;
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(predicted, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  const std::string text = info->Text();
  for (const char* line : {"MCR Predict", "0.25 (= 6 of 21)", "Assumed # of Sources:"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // A prediction has no run engine: forcing its own position answers without one, another fails.
  EXPECT_EQ(driver_->ForceScriptBestI(predicted, 6), 1u);
  EXPECT_EQ(driver_->ForceScriptBestI(predicted, 9), 0u);
  EXPECT_EQ(r->GetThingySetting(), 6u);
}

TEST_F(CresAlgPredictTest, AMissingServerARefusedModelOrFailingPlotsLeaveNoResult) {
  AlgResultID* id = run(2);
  ASSERT_NE(id, nullptr);
  modelOf(id);
  {
    RefusingFactory refusing;
    DWORD cookie = 0;
    ASSERT_EQ(CoRegisterClassObject(CLSID_MCRPredict, &refusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
    expectNothingLeft("no server");
    CoRevokeClassObject(cookie);
    bool named = false;
    std::string why;
    while (testkit::TakeError(nullptr, &why))
      named = named || why.find("Could not get the IUSMCRPredict interface") != std::string::npos;
    EXPECT_TRUE(named);
  }
  {
    // The server refuses a model of three sources when it loads it.
    ModelSMCR* stored = model_->GetRecord();
    const ULONG sources = stored->m_uComponentTotal;
    stored->m_uComponentTotal = 3;
    expectNothingLeft("refused model");
    stored->m_uComponentTotal = sources;
    bool named = false;
    std::string why;
    while (testkit::TakeError(nullptr, &why)) named = named || why.find("MCR resolves two sources") != std::string::npos;
    EXPECT_TRUE(named);
  }
  {
    // A full descriptor stack makes the plots fail after the result was committed.
    LibraryState& state = qemLibraryState();
    Counted<ViewInfo> view = Counted<ViewInfo>::Hold(new ViewInfo(VCL_Matrix));
    Counted<PlotInfo> filler = Counted<PlotInfo>::Hold(new PlotInfo(VID_DataTable, VCL_Matrix, view.get(), set_));
    ULONG pushed = 0;
    while (state.plotStackCount < kPlotStackDepth && qemPDStackAdd(filler.get())) ++pushed;
    expectNothingLeft("plots fail");
    for (ULONG k = 0; k < pushed; ++k) qemPDStackCommit(nullptr);
    EXPECT_EQ(state.plotStackCount, 0u);
    while (testkit::TakeError()) {
    }
  }
  // With everything in place the same model predicts.
  AlgResultID* predicted = entry_->AlgPredict(set_, model_);
  ASSERT_NE(predicted, nullptr);
  ids_.push_back(predicted);
}

}  // namespace
