/*
 * Checks the ALS driver's options from three sides: the dialog controls that show and change them,
 * the comparison with a stored result, and the record written for a run. A fixture gives each test
 * a small table, two exclusion sets and a driver with default options. The tests go through the
 * driver's public methods and read the outcome back from its current options, the control data or
 * the store.
 */
#include "qem/drivers/als/als_alg.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "interfaces/storvane.h"
#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/drivers/als/als_options.h"
#include "qem/drivers/als/als_results.h"
#include "qem/tests/chart_fixture.h"
#include "shared/alg_res_tr.h"
#include "shared/run_options_tr.h"
#include "testing/declared_errors.h"
#include "velmar/errors/error_manager.h"
#include "velmar/memory/heap_manager.h"

namespace {

// TakeError removes one declared error per call, so the loop ends when none is left.
void dropErrors() {
  while (testkit::TakeError()) {
  }
}

class AlsAlgTest : public qemtest::ChartFixture {
 protected:
  void SetUp() override {
    ChartFixture::SetUp();
    useRecordingStore();
    makeTable(6, 1, 1, 10);
    all_ = makeSet("all", {}, {});
    // Leaves out five of the six, so a single one remains and the upper limit for the sources
    // falls below two.
    narrow_ = makeSet("narrow", {1, 2, 3, 4, 5}, {});
    driver_ = std::make_unique<ALSAlg>();
    driver_->SetOptions(std::make_unique<ALSOptions>().get());
  }
  void TearDown() override {
    // The driver goes first, while what the base fixture set up is still there.
    driver_.reset();
    ChartFixture::TearDown();
  }
  std::string Text(ULONG control, ULONG set) {
    AlgContext context;
    context.hXcl = set;
    int enabled = 0;
    std::unique_ptr<DlgCtrlData> d(driver_->GetOptionsDlgCtrlData(control, &enabled, &context));
    EXPECT_EQ(enabled, 1);
    return d ? d->text : "<none>";
  }

  std::unique_ptr<ALSAlg> driver_;
  ULONG all_ = 0, narrow_ = 0;
};

TEST_F(AlsAlgTest, TheSourcesShownAreRaisedToTwoThenLoweredToTheSmallerSide) {
  // The number is first raised to 2, then lowered to the smaller side of the included data. So 0
  // shows 2, 10 on the full set shows 6, and 5 on the narrow set shows 1, below two because the
  // lowering comes last. The range never ends below 2.
  const struct {
    ULONG sources, set;
    const char* shown;
    const char* range;
  } cases[] = {{0, 0, "2", "(2-2)"},      {7, 0xFFFFFFFFu, "7", "(2-2)"}, {4, 0, "4", "(2-2)"},
               {10, 1, "6", "(2-6)"},     {3, 1, "3", "(2-6)"},          {5, 2, "1", "(2-2)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sources);
    driver_->Current()->SetComponents(c.sources);
    // 1 and 2 in the table stand for the two sets of the fixture; other values are passed on as
    // handles. Those cases show no lowering, so 7 stays 7.
    const ULONG set = c.set == 1 ? all_ : c.set == 2 ? narrow_ : c.set;
    EXPECT_EQ(Text(304, set), c.shown);
    EXPECT_EQ(Text(317, set), c.range);
  }
  // What is typed is taken as it parses, beyond the shown range too; text that does not parse
  // changes nothing.
  DlgCtrlData typed;
  typed.text = "40";
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(304, &typed));
  EXPECT_EQ(driver_->Current()->GetComponents(), 40u);
  typed.text = "many";
  // The call answers true although the text is not a number, so the unchanged 40 is what shows
  // that it was ignored.
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(304, &typed));
  EXPECT_EQ(driver_->Current()->GetComponents(), 40u);
}

TEST_F(AlsAlgTest, CheckBoxesRadioButtonsAndCombosFollowTheOptions) {
  DlgCtrlData on;
  on.check = 1;
  // The four check boxes, which appear in the log text below as NNA, NNP, UMA and UMP.
  for (ULONG control : {306u, 307u, 309u, 310u}) EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(control, &on));
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(314, &on));
  DlgCtrlData off;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(313, &off)) << "a radio button turned off changes nothing";
  DlgCtrlData pick;
  pick.selected = 1;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(316, &pick));
  pick.selected = 4;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(302, &pick));
  char* log = driver_->Current()->GetLogText();
  // One string checks all the settings at once: CC:1 comes from radio button 314, IE:1 from combo
  // 316 and Scaling:4 from combo 302. The 2 sources are the default, as this test does not set
  // them.
  EXPECT_STREQ(log, "Scaling:4 2 sources, NNA:1, NNP:1, UMA:1, UMP:1, CC:1 IE:1 ");
  i_free(log);
  int enabled = 0;
  std::unique_ptr<DlgCtrlData> amounts(driver_->GetOptionsDlgCtrlData(314, &enabled, nullptr));
  // 312 is another button of the group, so it has to read as off while 314 is on.
  std::unique_ptr<DlgCtrlData> none(driver_->GetOptionsDlgCtrlData(312, &enabled, nullptr));
  std::unique_ptr<DlgCtrlData> combo(driver_->GetOptionsDlgCtrlData(302, &enabled, nullptr));
  ASSERT_TRUE(amounts && none && combo);
  EXPECT_EQ(amounts->check, 1u);
  EXPECT_EQ(none->check, 0u);
  EXPECT_EQ(combo->items.size(), 6u);
  EXPECT_EQ(combo->selected, 4);
  EXPECT_EQ(driver_->GetOptionsDlgCtrlData(300, &enabled, nullptr), nullptr);
  EXPECT_EQ(driver_->GetOptionsDlgNumCtrls(), 18u);
  EXPECT_STREQ(driver_->GetOptionsDlgName(), "ALS_OPTIONS_DLG");
}

TEST_F(AlsAlgTest, OptionsAreComparedWithAStoredResultField) {
  ALSRes res;
  ALSResTR* r = res.GetAlgResTR();
  // Brings the record level with the default options. From here each step changes one field, so a
  // changed answer can be put down to that field.
  r->SetComponents(2);
  AlgContext context;
  context.result = &res;
  EXPECT_TRUE(driver_->CompareOptions(driver_->Current(), &context));
  r->SetNonNegativityOfProfiles(1);
  EXPECT_FALSE(driver_->CompareOptions(driver_->Current(), &context));
  driver_->Current()->SetNonNegativityOfProfiles(5);  // any non-zero flag is "on"
  EXPECT_TRUE(driver_->CompareOptions(driver_->Current(), &context));
  driver_->Current()->SetInitialEstimatesSource(INIT_ESTIMATES_FROM_COLUMNS);
  EXPECT_FALSE(driver_->CompareOptions(driver_->Current(), &context));
  // Without a context there is no result to compare with, and the answer is false.
  EXPECT_FALSE(driver_->CompareOptions(driver_->Current(), nullptr));
}

TEST_F(AlsAlgTest, TheRunOptionsCarryTheFieldsAndAStoreRefusalIsDeclared) {
  IShareData* store = qemSvInterface();
  STOR_VANE_ID parent = 0;
  ASSERT_EQ(store->CreateNode(0, 3, &parent), S_OK);
  err_Declare("earlier", ERR_WARNING, 4711, 0);  // an older warning fails nothing
  ALSOptions* o = driver_->Current();
  o->SetComponents(4);
  o->SetNonNegativityOfProfiles(1);
  o->SetUnimodalityOfAmounts(1);
  o->SetClosureChoice(CLOSURE_AMOUNTS);
  o->SetInitialEstimatesSource(INIT_ESTIMATES_FROM_COLUMNS);
  o->SetScaling(static_cast<SCALING>(2));
  AlgContext context;
  context.svNode = parent;
  STOR_VANE_ID node = 0;
  ASSERT_TRUE(driver_->PutRunOptions(&context, store, 80, 0.5f, node));
  TagRef* record = nullptr;
  ASSERT_EQ(store->GetRecord(node, &record), S_OK);
  // An assertion, because the cast below is valid for this record type alone.
  ASSERT_EQ(record->GetType(), ULONG(kRunOptionsALS));
  auto* r = static_cast<RunOptionsALS*>(record);
  EXPECT_EQ(r->m_uScaling, 2u);
  EXPECT_EQ(r->m_uSources, 4u);
  EXPECT_EQ(r->m_iNonNegAmounts, 0);
  // A flag that is on is written as -1, though the option holds 1; one that is off is written as
  // 0.
  EXPECT_EQ(r->m_iNonNegProfiles, -1);
  EXPECT_EQ(r->m_iUnimodAmounts, -1);
  EXPECT_EQ(r->m_iUnimodProfiles, 0);
  EXPECT_EQ(r->m_uClosure, 1u);
  EXPECT_EQ(r->m_uInitEstimates, 1u);
  EXPECT_EQ(r->m_uMaxIterations, 80u);
  EXPECT_EQ(r->m_fTolerance, 0.5f);
  store->DeleteNode(node);

  AlgContext nowhere;
  // A parent node this test never created, so the store has to refuse the write.
  nowhere.svNode = 0x7FFFFFF0;
  EXPECT_FALSE(driver_->PutRunOptions(&nowhere, store, 80, 0.5f, node));
  // The variable still held the handle of the node deleted above, so 0 shows that the failed call
  // reset it.
  EXPECT_EQ(node, 0u);
  std::string text;
  EXPECT_NE(testkit::TakeError(nullptr, &text), 0u);
  EXPECT_NE(text.find("could not be written"), std::string::npos);
  store->DeleteNode(parent);
  dropErrors();
}

}  // namespace
