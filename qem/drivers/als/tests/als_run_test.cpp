// An ALS run through the registry entry with the ALS run server: the result items, the record's
// fields and the chosen number of sources.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "interfaces/algservers/als.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/drivers/als/als_alg.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/als/als_results.h"
#include "qem/library/library_functions.h"
#include "qem/library/library_state.h"
#include "velmar/com/com_access.h"
#include "velmar/numerics/conversions.h"
#include "qem/tests/chart_fixture.h"
#include "qem/workspace/result_functions.h"
#include "shared/alg_res_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/transform_options.h"
#include "velmar/numerics/matrix.h"
#include "velmar/numerics/vector.h"

#include "qem/drivers/als/tests/als_run_fixture.h"

namespace {

class AlsAlgRunTest : public qemtest::AlsRunFixture {};

TEST_F(AlsAlgRunTest, ARunKeepsTheServersAnswersAndTheChosenSolution) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  for (const char* item : {"INFO", "IDoAlgRun", "ALSOffset", "ALSFactor", "ALSEigenval", "ALSLackOfFit", "ALSScore",
                           "ALSLoading", "ALSPureIndices", "ALSProfilesPadded", "ALSAmountsPadded"})
    EXPECT_TRUE(qemAlgResAvailable(id, item, nullptr)) << item;
  // The ALS fields are reached through the base result, so its actual type is checked first.
  auto* res = dynamic_cast<ALSRes*>(id->GetBaseRes());
  ASSERT_NE(res, nullptr);
  ALSResTR* r = res->GetAlgResTR();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetComponents(), 3u);
  EXPECT_TRUE(r->GetNonNegativityOfAmounts());
  EXPECT_EQ(r->GetInitialEstimatesSource(), INIT_ESTIMATES_FROM_COLUMNS);
  // The data are mixed from two sources and the maximum is 3, so either number is an acceptable
  // choice.
  EXPECT_GE(r->GetThingySetting(), 2u);
  EXPECT_LE(r->GetThingySetting(), 3u);
  EXPECT_GE(r->GetIterations(), 1u);
  // The fixture sets no iteration limit in its options, so 60 has to come from a default.
  EXPECT_EQ(r->GetMaxIterations(), 60u);
  // With no preference store the default tolerance holds, not the reader's no-store value.
  EXPECT_FLOAT_EQ(r->GetTolerance(), 0.1f);
  auto* profiles = dynamic_cast<Matrix*>(qemGetAlgResult(id, "ALSProfilesPadded", nullptr));
  ASSERT_NE(profiles, nullptr);
  EXPECT_EQ(profiles->GetRows(), kVars);
  // The padded width is the maximum of 3 even when the run chose 2.
  EXPECT_EQ(profiles->GetCols(), 3u);
  auto* pure = dynamic_cast<Vector*>(qemGetAlgResult(id, "ALSPureIndices", nullptr));
  ASSERT_NE(pure, nullptr);
  EXPECT_EQ(pure->Size(), 3u);
}

}  // namespace

namespace {

TEST_F(AlsAlgRunTest, ALoadedResultGetsAnEngineReboundToItsStoredSolution) {
  AlgResultID* id = run(3);
  ASSERT_NE(id, nullptr);
  auto* res = dynamic_cast<ALSRes*>(id->GetBaseRes());
  ASSERT_NE(res, nullptr);
  // Read before the reload, as the number the rebuilt engine has to come back to.
  const ULONG chosen = res->GetAlgResTR()->GetThingySetting();
  auto* stored = dynamic_cast<Matrix*>(qemGetAlgResult(id, "ALSProfilesPadded", nullptr));
  ASSERT_NE(stored, nullptr);
  // A new server object that has seen neither the data nor the solution, used only for the refused
  // reload.
  auto* fresh = static_cast<IUALSRun*>(GetCOMInterface(CLSID_ALSRun, IID_IUALSRun, false));
  ASSERT_NE(fresh, nullptr);
  AlgContext context;
  context.hXcl = set_;
  context.hResult = id->GetAlgResRootHDtm();
  // The frame pushes the result's data for a reload as it does for a run.
  IShareData* store = qemSvInterface();
  // The node is created but left empty, which is the one thing missing from an otherwise usable
  // context.
  ASSERT_EQ(store->CreateNode(0, 3, &context.svNode), S_OK);
  EXPECT_FALSE(driver_->ReloadEngine(id, fresh, &context)) << "no data under the node: the reload refuses";
  // Takes away the expected error, so that the loop after CompleteLoading reports only what the
  // real load declares.
  testkit::TakeError();
  store->DeleteNode(context.svNode);
  fresh->Release();

  // The errors are reported before the answer is checked, so a failed load shows its cause as well
  // as its result.
  const ULONG loaded = entry_->CompleteLoading(id);
  std::string why;
  while (testkit::TakeError(nullptr, &why)) ADD_FAILURE() << why;
  EXPECT_EQ(loaded, 1u);
  auto* engine = static_cast<IUALSRun*>(driver_->GetEngineObject(id, false));
  ASSERT_NE(engine, nullptr);
  ULONG current = 0;
  // The engine must report the stored choice. Without the rebinding it would have no solution to
  // answer from.
  EXPECT_EQ(engine->GetOptimalSources(&current), S_OK);
  EXPECT_EQ(current, chosen);
  ULONG cols = 0, rows = 0;
  SAFEARRAY* a = nullptr;
  // The chosen number is passed, yet the answer is compared with the padded item, so 3 columns are
  // expected even for a choice of 2.
  ASSERT_EQ(engine->GetResultMatrix(ALS_MAT_PROFILES, BYTE(chosen), &cols, &rows, &a), S_OK);
  // The matrix is built from the array's contents, so the array can be destroyed before the matrix
  // is read.
  Matrix* again = static_cast<Matrix*>(GenDatatypeFromSA(a, DT_Matrix, cols, rows));
  SafeArrayDestroy(a);
  ASSERT_NE(again, nullptr);
  // The new matrix is held by the test until the last comparison and released after it.
  again->AddRef();
  ASSERT_EQ(again->GetRows(), stored->GetRows());
  ASSERT_EQ(again->GetCols(), stored->GetCols());
  // The stored item and the engine's answer should be the same solution, so the tolerance leaves
  // room for rounding only, not for a new fit.
  for (ULONG c = 1; c <= again->GetCols(); ++c)
    for (ULONG r = 1; r <= again->GetRows(); ++r) EXPECT_NEAR(again->Get(c, r), stored->Get(c, r), 1e-5) << c << " " << r;
  again->Release();
}

}  // namespace
