// The CLS driver without a run: its builder names, the options it hands out and takes from the
// "CLS_Options" preferences, the eleven-control panel with its entry flags and enable rules, the
// objects it makes by kind, and the Y titles, which keep long names whole.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "qem/algorithms/alg_context.h"
#include "qem/algorithms/counted.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/cls/cls_alg.h"
#include "qem/drivers/cls/cls_options.h"
#include "qem/drivers/cls/cls_results.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "qem/tests/prefs_fixture.h"
#include "qem/tests/table_fixture.h"
#include "velmar/data/mv_names.h"

namespace {

// Gives each test a table fixture, a recording store and a driver with its default options loaded.
// The helpers talk to the options panel the way a dialog would, by control number.
class ClsAlgTest : public qemtest::TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    useRecordingStore();
    driver_ = new CLSAlg;
    // A new driver starts without a reference; this one is given back in TearDown.
    driver_->AddRef();
    driver_->LoadDefaultOptions();
  }
  void TearDown() override {
    // The driver goes before the table and store it was set up on.
    driver_->Release();
    TableFixture::TearDown();
  }
  // What a control shows for a set of that many included samples (of 12), and whether it is enabled.
  std::string shown(ULONG control, ULONG samples, int* enabled = nullptr) {
    std::vector<ULONG> out;
    // Leaves the first samples in and takes the rest out: for 9 samples, rows 10, 11 and 12 are
    // excluded.
    for (ULONG r = samples + 1; r <= 12; ++r) out.push_back(r);
    AlgContext context;
    context.hXcl = makeSet(("s" + std::to_string(samples)).c_str(), {}, out);
    // Starts at -1, which is neither enabled nor disabled, so a control whose state was not set
    // shows up in the comparison.
    int on = -1;
    DlgCtrlData* d = driver_->GetOptionsDlgCtrlData(control, &on, &context);
    if (enabled) *enabled = on;
    std::string text = d ? d->text : "";
    // The control data belongs to the caller, and its text has been copied by now.
    delete d;
    return text;
  }
  // Enters text as a user would. The result tells whether the control takes entries at all, not
  // whether the text was valid.
  bool set(ULONG control, const std::string& text) {
    DlgCtrlData d;
    d.text = text;
    return driver_->SetOptionsDlgCtrlData(control, &d);
  }
  CLSAlg* driver_ = nullptr;
};

TEST_F(ClsAlgTest, BuilderNamesAndTheObjectsMadeByKind) {
  const char* names[CLSAlg::kVerbs] = {
      "BuildXRes", "BuildYFit", "BuildBoundedPure", "BuildError", "BuildRegV", "BuildOutD", "BuildBaselineSel",
      "BuildYFitPlotDesc", "BuildBoundedPurePlotDesc", "BuildErrorPlotDesc", "BuildRegVPlotDesc",
      "BuildOutDPlotDesc", "BuildPdtBaselineSel", "BuildPdtBaselineSelPlotDesc", "BuildPdtXRes",
      "BuildPdtYPredAll", "BuildPdtYPredAllPlotDesc", "BuildPdtError", "BuildPdtYFit", "BuildPdtOutlierD",
      "BuildPdtOutlierPlotDesc"};
  MvNames* verbs = driver_->VerbList();
  ASSERT_NE(verbs, nullptr);
  // The position of a name matches the case number in CLSAlg::DoAlgVerb: place 0 is the X
  // residuals and place 14 those of a prediction. A name inserted in the middle would shift the
  // ones behind it.
  for (ULONG k = 0; k < CLSAlg::kVerbs; ++k) EXPECT_STREQ(verbs->Ref(k), names[k]) << k;
  EXPECT_STREQ(driver_->ShortName(), "CLS");
  EXPECT_EQ(driver_->GetAlgoID(), 9u);
  EXPECT_STREQ(driver_->GetOptionsDlgName(), "CLS_OPTIONS_DLG");
  EXPECT_EQ(driver_->MaxComponentsAllowed(9), 4u);
  Counted<DataType> set = Counted<DataType>::Hold(driver_->InstVar(DT_AlgResults));
  Counted<DataType> sub = Counted<DataType>::Hold(driver_->InstVar(DT_SubAlgResults));
  EXPECT_NE(dynamic_cast<CLSSETRes*>(set.get()), nullptr);
  EXPECT_NE(dynamic_cast<CLSRes*>(sub.get()), nullptr);
  // A kind that is neither the result set nor a sub-result gives null.
  EXPECT_EQ(driver_->InstVar(DT_Matrix), nullptr);
  EXPECT_FALSE(driver_->AlgResOKWithYVarDelete(nullptr));
  EXPECT_FALSE(driver_->AlgResOKWithYVarExclude(nullptr));
  EXPECT_TRUE(driver_->AlgResOKWithCVarInsert(1, nullptr));
}

TEST_F(ClsAlgTest, TitlesKeepLongYNamesWhole) {
  const std::string longName(100, 'q');
  EXPECT_EQ(CLSAlg::YTitle(53, "conc"), "Y53/conc");
  // Index 0 stands for no known Y variable and is shown as a question mark.
  EXPECT_EQ(CLSAlg::YTitle(0, "conc"), "Y?/conc");
  // A name of 100 characters must come through uncut, which guards against a fixed-size title
  // buffer.
  EXPECT_EQ(CLSAlg::YTitle(7, longName.c_str()), "Y7/" + longName);
}

TEST_F(ClsAlgTest, ThePanelShowsRangesLimitsAndEnableRules) {
  // The 12 matches the row count that shown() works with.
  makeTable(4, 0, 2, 12);
  const ULONG* list = driver_->GetOptionsDlgCtrlList();
  ASSERT_EQ(driver_->GetOptionsDlgNumCtrls(), 11u);
  const ULONG kinds[11] = {1, 1, 2, 1, 9, 1, 8, 1, 2, 1, 4};
  for (ULONG k = 0; k < 11; ++k) {
    // The list is flat, with the control number and its kind in turn: control 302 sits at place 4
    // and its kind at place 5.
    EXPECT_EQ(list[2 * k], 300 + k);
    EXPECT_EQ(list[2 * k + 1], kinds[k]) << k;
  }
  EXPECT_EQ(shown(309, 9), "(1-4)");
  // With a single sample nothing can be left out, and the range closes to 0.
  EXPECT_EQ(shown(309, 1), "(0-0)");
  EXPECT_EQ(shown(303, 9), "(0.001 - 0.999)");
  // The leave-out number is limited to the set's range and kept so.
  driver_->Current()->SetLeaveOut(7);
  // 7 lies outside the range of 1 to 4 for nine samples, and the panel goes back to 1, not to the
  // nearest limit 4.
  EXPECT_EQ(shown(308, 9), "1");
  // Showing the control also changes the stored option, unlike the threshold, which the next test
  // finds unchanged after being shown.
  EXPECT_EQ(driver_->Current()->GetLeaveOut(), 1u);
  // Only cross and step validation enable the leave-out controls.
  for (ULONG v = 0; v <= 3; ++v) {
    driver_->Current()->SetValidation(VALIDATING(v));
    for (ULONG control : {307u, 308u, 309u}) {
      int enabled = -1;
      shown(control, 9, &enabled);
      EXPECT_EQ(enabled, v == 1 || v == 2 ? 1 : 0) << v << " " << control;
      enabled = -1;
      // The same rule by the second route: control 306 has changed and the panel asks for the new
      // state of the others. Both routes must agree.
      driver_->UpdateOptionsDlgCtrlData(control, nullptr, 306, 0, &enabled, 9, 4, nullptr);
      EXPECT_EQ(enabled, v == 1 || v == 2 ? 1 : 0) << v << " " << control;
    }
    // The threshold control stays enabled under each of the four validation kinds.
    int enabled = -1;
    shown(302, 9, &enabled);
    EXPECT_EQ(enabled, 1);
  }
}

TEST_F(ClsAlgTest, EntriesSetTheirFlagsAndAStrayThresholdShowsTheDefault) {
  makeTable(4, 0, 2, 12);
  CLSOptions* o = driver_->Current();
  o->SetModPro(1.5f);
  EXPECT_EQ(shown(302, 9), "0.950");
  EXPECT_FLOAT_EQ(o->GetModPro(), 1.5f) << "shown, not stored";
  // NaN fails every ordered comparison, so a range test written the wrong way round would let it
  // through; 1.5 alone would not show that.
  o->SetModPro(std::nanf(""));
  EXPECT_EQ(shown(302, 9), "0.950");
  EXPECT_TRUE(set(302, "0.9"));
  EXPECT_TRUE(driver_->ProbThresholdValid());
  EXPECT_FLOAT_EQ(o->GetModPro(), 0.9f);
  EXPECT_EQ(shown(302, 9), "0.900");
  // The entry is accepted although the text is no number; the failure shows in the validity flag
  // instead.
  EXPECT_TRUE(set(302, "abc"));
  EXPECT_FALSE(driver_->ProbThresholdValid());
  EXPECT_FLOAT_EQ(o->GetModPro(), 0.9f) << "the old value stays";
  EXPECT_TRUE(set(308, "x"));
  EXPECT_FALSE(driver_->LeaveOutValid());
  // A good entry sets the flag again, so an earlier bad one does not stick.
  EXPECT_TRUE(set(308, "3"));
  EXPECT_TRUE(driver_->LeaveOutValid());
  EXPECT_EQ(o->GetLeaveOut(), 3u);
  DlgCtrlData combo;
  combo.selected = 2;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(306, &combo));
  // The selected position of the list is itself the validation value.
  EXPECT_EQ(ULONG(o->GetValidation()), 2u);
  DlgCtrlData check;
  check.check = 1;
  EXPECT_TRUE(driver_->SetOptionsDlgCtrlData(310, &check));
  EXPECT_EQ(o->GetCalibTransfer(), 1);
  // Control 300 is of kind 1, which takes no entry, so the call is refused.
  EXPECT_FALSE(driver_->SetOptionsDlgCtrlData(300, &check));
}

// Uses the preferences fixture instead of the table one, so the driver is made and released inside
// the test.
class ClsPrefsTest : public qemtest::PrefsFixture {};

TEST_F(ClsPrefsTest, PreferencesGiveTheOptionsAndTakeThemBack) {
  // The preferences must exist before LoadDefaultOptions, which reads them.
  UserPref& prefs = makePrefs();
  auto* driver_ = new CLSAlg;
  driver_->AddRef();
  driver_->LoadDefaultOptions();
  CLSOptions* o = driver_->Current();
  ASSERT_NE(o, nullptr);
  // With nothing saved yet, these are the built-in defaults.
  EXPECT_FLOAT_EQ(o->GetModPro(), 0.95f);
  EXPECT_EQ(ULONG(o->GetValidation()), 0u);
  EXPECT_EQ(o->GetLeaveOut(), 1u);
  EXPECT_EQ(o->GetCalibTransfer(), 0);
  o->SetModPro(0.9f);
  o->SetValidation(VALIDATING(2));
  o->SetLeaveOut(3);
  o->SetCalibTransfer(1);
  driver_->SaveOptionsPrefs();
  // The fallback given in each of these reads differs from the value saved above, so a match
  // proves that the value was really written.
  EXPECT_NEAR(qemUserPrefFloatGet("CLS_Options", "CLS_ModPro", "0.5/0.001/0.999"), 0.9, 1e-6);
  EXPECT_EQ(qemUserPrefUIntGet("CLS_Options", "CLS_Validation", "0/0/3"), 2u);
  EXPECT_EQ(qemUserPrefUIntGet("CLS_Options", "CLS_LeaveOut", "1/1/28"), 3u);
  EXPECT_TRUE(qemUserPrefBoolGet("CLS_Options", "CLS_StoreAdjustInfo", false));
  // A new driver starts from them.
  auto* again = new CLSAlg;
  again->AddRef();
  again->LoadDefaultOptions();
  ASSERT_NE(again->Current(), nullptr);
  EXPECT_FLOAT_EQ(again->Current()->GetModPro(), 0.9f);
  EXPECT_EQ(ULONG(again->Current()->GetValidation()), 2u);
  EXPECT_EQ(again->Current()->GetLeaveOut(), 3u);
  EXPECT_EQ(again->Current()->GetCalibTransfer(), 1);
  again->Release();
  // A copy for a prediction takes the regression prediction preferences.
  Counted<Options> copy = Counted<Options>::Hold(driver_->CopyOptions(true));
  auto* c = dynamic_cast<CLSOptions*>(copy.get());
  ASSERT_NE(c, nullptr);
  EXPECT_FLOAT_EQ(c->GetModPro(), 0.9f);
  EXPECT_FLOAT_EQ(c->GetPredProbLimit(), GetPdtRegressionProb());
  EXPECT_EQ(c->GetAdjustType(), int(GetPdtRegressionAdjustType()));
  ASSERT_NE(c->GetAdjustMaskName(), nullptr);
  // The value is written with its range.
  float v = 0, lo = 0, hi = 0;
  // Reads the limits back with the value, which shows that saving wrote the range as well.
  ASSERT_TRUE(prefs.GetPrefFloatParams("CLS_Options", "CLS_ModPro", v, lo, hi));
  EXPECT_FLOAT_EQ(lo, 0.001f);
  EXPECT_FLOAT_EQ(hi, 0.999f);
  // The copy is let go before the driver it was made from.
  copy.Reset();
  driver_->Release();
}

}  // namespace

