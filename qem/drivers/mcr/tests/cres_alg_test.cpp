// The MCR driver without its servers: the three-control dialog, the option comparison, the
// position and column names, the feasible-region marks of a bounds matrix, the run options and
// the registry row.
#include "qem/drivers/mcr/cres_alg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "grafon/plot/ref_line_table.h"
#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/alg_set_manager.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/mcr/cres_options.h"
#include "qem/drivers/mcr/cres_results.h"
#include "qem/tests/chart_fixture.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "testing/declared_errors.h"
#include "velmar/data/mv_names.h"
#include "velmar/errors/error_manager.h"
#include "velmar/numerics/matrix.h"

namespace {

using Names = std::vector<std::string>;

// Copies the names out, counting from 1, and then releases the list, so tests compare plain
// strings and hold no reference. A null list reads as empty, so a missing list shows up as a
// failed comparison and not as a crash.
Names taken(MvNames* names) {
  Names out;
  for (ULONG i = 1; names && i <= names->Size(); ++i) out.push_back(names->Ref(i));
  if (names) names->Release();
  return out;
}

class CresAlgTest : public qemtest::ChartFixture {
 protected:
  // The default options are loaded here because the tests read and change driver_->Current()
  // straight away.
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    driver_ = std::make_unique<CResAlg>();
    driver_->LoadDefaultOptions();
  }
  // The driver goes first, while what the base fixture set up still exists.
  void TearDown() override {
    driver_.reset();
    ChartFixture::TearDown();
  }
  std::unique_ptr<CResAlg> driver_;
};

TEST_F(CresAlgTest, TheDialogShowsTheSourcesDisabledAndTakesOnlyAParsedNumber) {
  EXPECT_STREQ(driver_->GetOptionsDlgName(), "CRES_OPTIONS_DLG");
  ASSERT_EQ(driver_->GetOptionsDlgNumCtrls(), 3u);
  const ULONG* list = driver_->GetOptionsDlgCtrlList();
  // Three controls give six entries, since each control number is followed by a second value: 300
  // with 1, 301 with 1, 302 with 2.
  EXPECT_EQ(std::vector<ULONG>(list, list + 6), (std::vector<ULONG>{300, 1, 301, 1, 302, 2}));
  for (ULONG control : {300u, 301u}) {
    // Starting at -1 proves that the call wrote the flag, as neither 0 nor 1 could be left over.
    int enabled = -1;
    EXPECT_EQ(driver_->GetOptionsDlgCtrlData(control, &enabled, nullptr), nullptr) << control;
    EXPECT_EQ(enabled, 1) << control;
  }
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"3", "3"}, {"abc", "3"}, {"", "3"}, {"7 sources", "7"}, {"2", "2"}};
  // The cases depend on their order, because the driver keeps the last number it could parse.
  // After "3", both "abc" and the empty text still show 3, "7 sources" yields its leading 7, and
  // the closing "2" sets the count checked after the loop. Text that does not parse is still
  // accepted with true.
  for (const auto& c : cases) {
    DlgCtrlData typed;
    typed.text = c.typed;
    EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(302, &typed)) << c.typed;
    int enabled = -1;
    std::unique_ptr<DlgCtrlData> d(driver_->GetOptionsDlgCtrlData(302, &enabled, nullptr));
    ASSERT_NE(d, nullptr) << c.typed;
    EXPECT_EQ(d->text, c.shown) << c.typed;
    EXPECT_EQ(enabled, 0) << "the count is shown disabled";
  }
  DlgCtrlData other;
  other.text = "5";
  // Control 301 takes no input, so the typed 5 is refused and the count stays at the 2 from the
  // last case.
  EXPECT_FALSE(driver_->SetOptionsDlgCtrlData(301, &other));
  EXPECT_EQ(driver_->Current()->GetComponents(), 2u);
  // No preferences: a new default set is two sources whatever was typed before.
  driver_->Current()->SetComponents(9);
  driver_->LoadDefaultOptions();
  EXPECT_EQ(driver_->Current()->GetComponents(), 2u);
}

TEST_F(CresAlgTest, OptionsAreComparedOnTheNumberOfSourcesAloneAndCopied) {
  CRESRes res;
  MCRResTR* r = res.GetAlgResTR();
  r->SetComponents(2);
  // Scaling and position are filled in on the record only to show that they do not enter the
  // comparison, which still succeeds on two sources.
  r->SetScaling(static_cast<SCALING>(3));
  r->SetThingySetting(4);
  AlgContext context;
  context.result = &res;
  EXPECT_TRUE(driver_->CompareOptions(driver_->Current(), &context));
  r->SetComponents(3);
  EXPECT_FALSE(driver_->CompareOptions(driver_->Current(), &context));
  // With no context there is no result to compare against, and that counts as different.
  EXPECT_FALSE(driver_->CompareOptions(driver_->Current(), nullptr));
  // A count of 3 differs from the default 2, so a freshly made default set could not pass for a
  // copy.
  driver_->Current()->SetComponents(3);
  Options* copy = driver_->CopyOptions(false);
  ASSERT_NE(dynamic_cast<CRESOptions*>(copy), nullptr);
  EXPECT_EQ(static_cast<CRESOptions*>(copy)->GetComponents(), 3u);
  copy->Shake();
  // InstVar makes an empty result for DT_AlgResults, marked as no prediction, and answers null for
  // a type such as DT_Matrix.
  DataType* made = driver_->InstVar(DT_AlgResults);
  auto* empty = dynamic_cast<CRESRes*>(made);
  ASSERT_NE(empty, nullptr);
  EXPECT_FALSE(empty->GetAlgResTR()->IsPrediction());
  made->Shake();
  EXPECT_EQ(driver_->InstVar(DT_Matrix), nullptr);
}

TEST_F(CresAlgTest, PositionNamesAreTheTwentyOneWhateverCountIsAsked) {
  // Position i is named after (i - 1) * 0.05, so position 6 is "0.25"; positions 1, 11 and 21
  // carry words in place of 0, 0.5 and 1.
  const Names positions{"Inner", "0.05", "0.10", "0.15", "0.20", "0.25", "0.30", "0.35", "0.40", "0.45", "Mean",
                        "0.55",  "0.60", "0.65", "0.70", "0.75", "0.80", "0.85", "0.90", "0.95", "Outer"};
  for (ULONG count : {0u, 2u, 21u, 300u}) EXPECT_EQ(taken(driver_->GenFactorNames(count, false)), positions) << count;
  for (ULONG kind : {0u, 1u, 5u}) EXPECT_EQ(taken(driver_->GenVarianceColumnNames(kind, nullptr)), Names{" "}) << kind;
  EXPECT_EQ(CResAlg::NumSolutionPositions, 21u);
}

TEST_F(CresAlgTest, FeasibleRegionMarksAreALineThroughPointTwoAndFourRectangles) {
  // Points 1..4 (x, y): outer, inner, inner, outer along one falling line.
  const float x[4] = {0.9f, 0.7f, 0.4f, 0.2f}, y[4] = {0.15f, 0.3f, 0.6f, 0.8f};
  Matrix bounds(2, 4);
  // Each row is one point, with x in column 1 and y in column 2.
  for (ULONG p = 1; p <= 4; ++p) bounds.Set(1, p, x[p - 1]), bounds.Set(2, p, y[p - 1]);
  std::unique_ptr<RefLineTable> marks(CResAlg::GenFeasibleRegionMarks(&bounds));
  ASSERT_NE(marks, nullptr);
  ASSERT_EQ(marks->Count(), 5u);
  // Both differences run from point 4 to point 1 and keep their sign: dx is 0.7 and dy is -0.65.
  const float dx = 0.9f - 0.2f, dy = 0.15f - 0.8f;
  RefLine* line = marks->At(0);
  EXPECT_EQ(line->GetKind(), kRefLine);
  float px = 0, py = 0;
  line->GetRefPoint(px, py);
  EXPECT_FLOAT_EQ(px, 0.7f);
  EXPECT_FLOAT_EQ(py, 0.3f);
  // The angle is in degrees and follows the same direction, here about -42.9.
  EXPECT_NEAR(line->GetRefAngle(), std::atan2(dy, dx) * 180.0 / 3.14159265358979, 1e-4);
  // The rectangles follow the line in the table, the outer points 1 and 4 before the inner points
  // 2 and 3.
  const ULONG order[4] = {1, 4, 2, 3};
  for (ULONG k = 0; k < 4; ++k) {
    RefLine* box = marks->At(k + 1);
    ASSERT_EQ(box->GetKind(), kRefRectangle) << k;
    float left = 0, top = 0, right = 0, bottom = 0;
    box->GetRefRectangle(left, top, right, bottom);
    const ULONG p = order[k] - 1;
    // Each box reaches 1% of dx to either side and 0.5% of dy up and down. Around point 1 that is
    // 0.893 to 0.907 in x, and because dy is negative, top is 0.15325 and bottom 0.14675.
    EXPECT_FLOAT_EQ(left, x[p] - 0.01f * dx) << k;
    EXPECT_FLOAT_EQ(right, x[p] + 0.01f * dx) << k;
    EXPECT_FLOAT_EQ(top, y[p] - 0.005f * dy) << k;
    EXPECT_FLOAT_EQ(bottom, y[p] + 0.005f * dy) << k;
  }
  for (UINT k = 0; k < marks->Count(); ++k) {
    EXPECT_EQ(marks->At(k)->GetXColumn(), 1u) << k;
    EXPECT_EQ(marks->At(k)->GetYColumn(), 2u) << k;
  }
  // The marks need four points, so three rows give null, as does a missing matrix.
  Matrix three(2, 3);
  EXPECT_EQ(CResAlg::GenFeasibleRegionMarks(&three), nullptr);
  EXPECT_EQ(CResAlg::GenFeasibleRegionMarks(nullptr), nullptr);
}

TEST_F(CresAlgTest, TheRunOptionsCarryTheSourcesPastAnOlderErrorAndAStoreRefusalIsDeclared) {
  IShareData* store = qemSvInterface();
  STOR_VANE_ID parent = 0;
  ASSERT_EQ(store->CreateNode(0, 3, &parent), S_OK);
  err_Declare("earlier", ERR_ERROR, 4711, 0);  // an older error fails nothing of this step
  AlgContext context;
  context.svNode = parent;
  STOR_VANE_ID node = 0;
  ASSERT_TRUE(driver_->PutRunOptions(&context, store, static_cast<SCALING>(0), 2, node));
  TagRef* record = nullptr;
  ASSERT_EQ(store->GetRecord(node, &record), S_OK);
  ASSERT_EQ(record->GetType(), ULONG(kRunOptionsSMCR));
  auto* r = static_cast<RunOptionsSMCR*>(record);
  EXPECT_EQ(r->m_uScaling, 0u);
  EXPECT_EQ(r->m_uSources, 2u);
  store->DeleteNode(node);
  std::string text;
  // Exactly what was pending is looked at here: the error declared at the start must still be
  // there, and no write failure may have joined it.
  ASSERT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_EQ(text.find("could not be written"), std::string::npos) << "only the older error is pending";

  AlgContext nowhere;
  // This parent does not exist in the store, so the record cannot be written.
  nowhere.svNode = 0x7FFFFFF0;
  EXPECT_FALSE(driver_->PutRunOptions(&nowhere, store, static_cast<SCALING>(0), 2, node));
  // The variable still held the number of the deleted node, so 0 shows that a failure clears it.
  EXPECT_EQ(node, 0u);
  ASSERT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("could not be written"), std::string::npos) << text;
  store->DeleteNode(parent);
  // Drains what is left, so no declared error outlives the test.
  while (testkit::TakeError()) {
  }
}

TEST(CresAlgRow, TheRegistryRowMakesTheMcrDriver) {
  AlgTableRow* rows = qemASMTable();
  AlgTableRow* row = nullptr;
  // The row is found by its id and not by its place in the table, so reordering the rows does not
  // break the test.
  for (ULONG i = 0; i < kAlgTableRows; ++i)
    if (rows[i].id == 10) row = &rows[i];
  ASSERT_NE(row, nullptr);
  EXPECT_STREQ(row->name, "MCR");
  ASSERT_NE(row->maker, nullptr);
  // The maker hands over a new driver that the caller owns, hence the delete at the end.
  AlgorithmServer* made = row->maker();
  ASSERT_NE(dynamic_cast<CResAlg*>(made), nullptr);
  EXPECT_EQ(made->GetAlgoID(), ALGO_ID(10));
  EXPECT_STREQ(made->ShortName(), "MCR");
  EXPECT_TRUE(made->CanSaveObject());
  delete made;
}

}  // namespace
