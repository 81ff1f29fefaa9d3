// ALS predictions through the registry entry with the ALS prediction server: a model of a run
// predicting the run's own samples, the prediction's items and plots, and a missing server.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interfaces/algservers/als.h"
#include "platform/com/com.h"
#include "qem/charts/plot_descriptor.h"
#include "qem/drivers/als/tests/als_run_fixture.h"
#include "qem/models/als_model.h"
#include "qem/workspace/datum.h"

namespace {

// Stands in for an uninstalled prediction server: every creation fails.
class RefusingFactory final : public IClassFactory {
 public:
  // Only the two interfaces the class implements are answered. No count is raised, because the
  // object's lifetime does not depend on counting.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    *object = (iid == IID_IUnknown || iid == IID_IClassFactory) ? this : nullptr;
    return *object ? S_OK : E_NOINTERFACE;
  }
  // The counts are constants because the factory is a local variable of the test: a Release that
  // reached zero and deleted it would free stack memory.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown*, REFIID, void** object) override {
    *object = nullptr;
    // COM's own code for a class that is not registered, so the caller sees the same failure as on
    // a machine without the server.
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

class AlsAlgPredictTest : public qemtest::AlsRunFixture {
 protected:
  // A model of the run, read from the run's record as the model manager does.
  void modelOf(AlgResultID* id) {
    // The model reads from a second ALSRes built on the run's record. It needs the run's data
    // handle and its place under the result root before UpdateAlgLinked looks for it.
    auto* described = new ALSRes(false, dynamic_cast<ALSRes*>(id->GetBaseRes())->GetAlgResTR());
    described->SetXclHandle(id->GetBaseRes()->GetXclHandle());
    ASSERT_TRUE(qemAddDatum(id->GetAlgResRootHDtm(), "ALS", described, nullptr, true));
    model_ = new ALSModel("m", nullptr);
    // This reference is the fixture's own and is given back in TearDown.
    model_->AddRef();
    model_->SetAlgResultSource(id->GetAlgResRootHDtm());
    ASSERT_TRUE(model_->UpdateAlgLinked());
  }
  // The model goes first, while the result it was linked to and the registry still exist.
  void TearDown() override {
    if (model_) model_->Release();
    AlsRunFixture::TearDown();
  }
  // Asks for availability before fetching, so an absent item gives null, as does an item that is
  // not a Matrix.
  Matrix* item(AlgResultID* id, const char* name) {
    return qemAlgResAvailable(id, name, nullptr) ? dynamic_cast<Matrix*>(qemGetAlgResult(id, name, nullptr)) : nullptr;
  }
  // Searches depth first and stops at the first plot with the name.
  bool hasPlot(Datum* node, const std::string& name) {
    for (ULONG k = 0; node && k < node->NumChildren(); ++k) {
      auto* p = dynamic_cast<PlotDescriptor*>(node->Child(k)->GetData());
      if ((p && name == p->GetDisplayName()) || hasPlot(node->Child(k), name)) return true;
    }
    return false;
  }
  ALSModel* model_ = nullptr;
};

TEST_F(AlsAlgPredictTest, TheRunsModelPredictsItsOwnSamplesAmountsAndReconstruction) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  modelOf(id);
  // The model's own number, 2 or 3 here, sets the width of everything compared below.
  const ULONG s = model_->GetNumSrcs();
  ASSERT_GE(s, 2u);
  AlgResultID* predicted = entry_->AlgPredict(set_, model_);
  // The newest declared error is read before the assertion so that a failed prediction prints its
  // reason.
  std::string why;
  testkit::NewestError(nullptr, &why);
  ASSERT_NE(predicted, nullptr) << why;
  // From here TearDown releases the prediction together with the run.
  ids_.push_back(predicted);
  Matrix* amounts = item(predicted, "ALSPdtAmounts");
  Matrix* profiles = item(predicted, "ALSPdtProfiles");
  Matrix* recon = item(predicted, "ALSPdtXReconstructed");
  Matrix* resid = item(predicted, "ALSPdtXResiduals");
  ASSERT_TRUE(amounts && profiles && recon && resid);
  ASSERT_EQ(amounts->GetRows(), kSamples);
  ASSERT_EQ(amounts->GetCols(), s);
  ASSERT_EQ(profiles->GetCols(), s) << "cut to the model's sources";
  ASSERT_EQ(profiles->GetRows(), kVars);
  // The run's amounts are padded to 3 columns, so only the first s of them are compared.
  Matrix* runAmounts = item(id, "ALSAmountsPadded");
  ASSERT_NE(runAmounts, nullptr);
  Matrix* x = qemtest::ChartFixture::table()->GetMatrix();
  // The tolerance follows the largest amount, since one relative to each value would be far too
  // tight near zero. A largest amount of 5 allows a difference of 0.05.
  double largest = 0;
  for (ULONG r = 1; r <= kSamples; ++r)
    for (ULONG k = 1; k <= s; ++k) largest = std::max(largest, double(std::abs(runAmounts->Get(k, r))));
  for (ULONG r = 1; r <= kSamples; ++r) {
    for (ULONG k = 1; k <= s; ++k) {
      EXPECT_GE(amounts->Get(k, r), 0.0f) << "the model's amounts are non-negative";
      EXPECT_NEAR(amounts->Get(k, r), runAmounts->Get(k, r), 1e-2 * largest) << r << " " << k;
    }
    for (ULONG v = 1; v <= kVars; ++v) {
      double sum = 0;
      // Get takes the column first and the row second: source k of sample r, then source k of
      // variable v.
      for (ULONG k = 1; k <= s; ++k) sum += double(amounts->Get(k, r)) * profiles->Get(k, v);
      EXPECT_NEAR(recon->Get(v, r), sum, 1e-3 * (1 + std::abs(sum))) << r << " " << v;
      EXPECT_NEAR(recon->Get(v, r) + resid->Get(v, r), x->Get(v, r), 1e-3 * (1 + std::abs(x->Get(v, r))));
    }
  }
  for (const char* name : {"Source Profiles", "Source Amounts", "X Residuals", "X Reconstructed", "Notes"})
    EXPECT_TRUE(hasPlot(predicted->GetAlgResRootDatum(), name)) << name;
  // The verbs of the prediction plots answer its items.
  EXPECT_EQ(driver_->DoAlgVerb(9, predicted, 0, 0), resid);
  EXPECT_EQ(driver_->DoAlgVerb(10, predicted, 0, 0), recon);
  auto* info = dynamic_cast<MvName*>(qemGetAlgResult(predicted, "INFO", nullptr));
  ASSERT_NE(info, nullptr);
  const std::string text = info->Text();
  EXPECT_NE(text.find("ALS Predict"), std::string::npos) << text;
  // The model does not carry where its first estimates came from.
  EXPECT_NE(text.find("from Rows"), std::string::npos) << text;
  // The run's iteration line must not appear in the text of a prediction.
  EXPECT_EQ(text.find("# of Iterations"), std::string::npos) << text;
}

TEST_F(AlsAlgPredictTest, AMissingPredictionServerIsDeclaredAndLeavesNoResult) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  modelOf(id);
  RefusingFactory refusing;
  DWORD cookie = 0;
  // While this registration lasts, a request for the prediction class in this process reaches the
  // refusing factory.
  ASSERT_EQ(CoRegisterClassObject(CLSID_ALSPredict, &refusing, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  AlgResultID* predicted = entry_->AlgPredict(set_, model_);
  // Revoked before any check, so that no later creation can reach a factory that ends with this
  // test.
  CoRevokeClassObject(cookie);
  EXPECT_EQ(predicted, nullptr);
  // Several errors may have been declared, so the loop takes them all and one match is enough.
  bool named = false;
  std::string why;
  while (testkit::TakeError(nullptr, &why)) named = named || why.find("Could not get the IUALSPredict interface") != std::string::npos;
  EXPECT_TRUE(named);
}

}  // namespace
