// The LWR driver's options: its nine-control panel, the preferences it reads and writes, the
// counts it refuses, and the copy a prediction takes.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/kernel/ini_file.h"
#include "qem/algorithms/dlg_ctrl_data.h"
#include "qem/algorithms/option_texts.h"
#include "qem/drivers/lwr/tests/lwr_run_fixture.h"
#include "qem/prefs/pref_functions.h"
#include "velmar/memory/heap_manager.h"

namespace {

class LwrAlgTest : public qemtest::LwrRunFixture {
 protected:
  void TearDown() override {
    if (prefs_) prefs_->Release();
    // The library state holds a plain pointer to the object released above. It is cleared before
    // the base fixture tears down, so nothing there can reach a dead object.
    qemLibraryState().prefs = nullptr;
    LwrRunFixture::TearDown();
  }
  void usePrefs() {
    std::filesystem::create_directory(root_ / "prefs");
    // The preference folder lies under the test's own root, and it is named in the ini file before
    // the UserPref object is made.
    WritePrivateProfileString("Morvenhale Locations", "Solvarine 5.0", (root_ / "prefs").c_str(), "Morvenhale.ini");
    prefs_ = new UserPref;
    prefs_->AddRef();
    qemLibraryState().prefs = prefs_;
  }
  // Static controls give a null pointer, yet they too must report themselves enabled, so the flag
  // is checked for each control asked for.
  std::unique_ptr<DlgCtrlData> get(ULONG control) {
    int enabled = 0;
    std::unique_ptr<DlgCtrlData> d(driver_->GetOptionsDlgCtrlData(control, &enabled, nullptr));
    EXPECT_EQ(enabled, 1) << control;
    return d;
  }
  bool setText(ULONG control, const char* text) {
    DlgCtrlData d;
    d.text = text;
    return driver_->SetOptionsDlgCtrlData(control, &d);
  }
  bool select(ULONG control, LONG at) {
    DlgCtrlData d;
    d.selected = at;
    return driver_->SetOptionsDlgCtrlData(control, &d);
  }
  // The text is the caller's to free with i_free, so it is copied into a string first; a null text
  // reads as empty.
  std::string log() {
    char* text = driver_->Current()->GetLogText();
    std::string s = text ? text : "";
    i_free(text);
    return s;
  }
  UserPref* prefs_ = nullptr;
};

TEST_F(LwrAlgTest, ThePanelShowsAndStoresTheFourSettings) {
  ASSERT_TRUE(entry_->CanSaveObject());  // binds the driver, which loads its defaults
  EXPECT_STREQ(driver_->GetOptionsDlgName(), "LWR_OPTIONS_DLG");
  ASSERT_EQ(driver_->GetOptionsDlgNumCtrls(), 9u);
  const ULONG* list = driver_->GetOptionsDlgCtrlList();
  // The list holds pairs of control number and kind, so nine controls make 18 values. Kind 1
  // belongs to the controls that give no data below, kind 2 to the two count fields and kind 8 to
  // the two lists.
  const ULONG expected[] = {300, 1, 301, 1, 302, 8, 303, 1, 304, 2, 305, 2, 306, 1, 307, 8, 308, 1};
  for (ULONG k = 0; k < 18; ++k) EXPECT_EQ(list[k], expected[k]) << k;
  for (ULONG statics : {300u, 301u, 303u, 306u, 308u}) EXPECT_EQ(get(statics), nullptr);
  auto scaling = get(302);
  ASSERT_TRUE(scaling);
  EXPECT_EQ(scaling->items.size(), 6u);
  EXPECT_EQ(scaling->selected, 2);
  EXPECT_EQ(get(304)->text, "5");
  EXPECT_EQ(get(305)->text, "15");
  auto regression = get(307);
  EXPECT_EQ(regression->items, (std::vector<std::string>{"PLS", "PCR"}));
  EXPECT_EQ(regression->selected, 0);

  // The list position maps to the regression id by adding 5: position 1, PCR, gives 6 and position
  // 0, PLS, gives 5.
  EXPECT_TRUE(select(307, 1));
  EXPECT_EQ(driver_->Current()->GetAlgoID(), 6u);
  // For scaling the position is the stored value itself, so position 1 appears as Scaling:1 in the
  // log and as SCALING_AUTOSCALE in the record.
  EXPECT_TRUE(select(302, 1));
  EXPECT_TRUE(setText(304, "7"));
  EXPECT_TRUE(setText(305, "20"));
  EXPECT_TRUE(driver_->ComponentsValid() && driver_->NeighborsValid());
  EXPECT_EQ(log(), "7 factors, Scaling:1, Neighbors:20, AlgoID:6");
  // A run with the panel's settings keeps them in its record.
  auto* transforms = new TransformOptions;
  transforms->AddRef();
  // Excluding the first and third Y leaves the second as the single included one, which the run
  // insists on.
  AlgResultID* id = entry_->AlgRun(makeSet("s", {yColumn(1), yColumn(3)}, {}), nullptr, transforms);
  transforms->Release();
  ASSERT_NE(id, nullptr);
  ids_.push_back(id);
  EXPECT_EQ(record(id)->GetAlgoID(), 6u);
  EXPECT_EQ(record(id)->GetBestNumFactors(), 7u);
  EXPECT_EQ(record(id)->GetNeighbors(), 20u);
  EXPECT_EQ(record(id)->GetScaling(), SCALING_AUTOSCALE);
  // An unparsable count, or one past a byte, marks its field and keeps the option.
  for (const char* bad : {"many", "256", "4x", "0"}) {
    // Storing a bad text still answers true; the refusal shows only in ComponentsValid, while the
    // 7 set earlier stays in the options.
    EXPECT_TRUE(setText(304, bad));
    EXPECT_FALSE(driver_->ComponentsValid()) << bad;
    EXPECT_EQ(driver_->Current()->GetComponents(), 7u) << bad;
  }
  EXPECT_TRUE(setText(305, "zero"));
  EXPECT_FALSE(driver_->NeighborsValid());
  // 255 is the largest count that fits a byte, and a good value also clears the mark left by the
  // bad ones.
  EXPECT_TRUE(setText(304, "255"));
  EXPECT_TRUE(driver_->ComponentsValid());
  EXPECT_TRUE(select(307, 0));
  EXPECT_EQ(driver_->Current()->GetAlgoID(), 5u);
}

TEST_F(LwrAlgTest, PreferencesSetTheDefaultsAndARunWritesThemBack) {
  usePrefs();
  // The text reads value, lowest, highest. 9 lies within 1 to 100 and is taken, as is 6 within 5
  // to 6, but 900 is above 100, so the component count stays at its default of 5.
  qemUserPrefUIntSet("LWR_Options", "LWR_Neighbors", "9/1/100");
  qemUserPrefUIntSet("LWR_Options", "LWR_Alg", "6/5/6");
  qemUserPrefUIntSet("LWR_Options", "LWR_Components", "900/1/100");  // damaged: the default stays
  driver_->LoadDefaultOptions();
  LWROptions* o = driver_->Current();
  EXPECT_EQ(o->GetNeighbors(), 9u);
  EXPECT_EQ(o->GetAlgoID(), 6u);
  EXPECT_EQ(o->GetComponents(), 5u);
  EXPECT_EQ(o->GetScaling(), SCALING_MEAN_CENTER);
  const ULONG set = makeSet("s", {yColumn(1), yColumn(3)}, {});
  // The arguments after the set are scaling, factors, neighbours and regression id, each different
  // from what was loaded, so each write can be told apart.
  ASSERT_NE(run(set, SCALING_AUTOSCALE, 4, 11, 5), nullptr);
  // The first number in the text is the default for a missing key. Reading 11 rather than 15 or
  // the earlier 9 shows that the run wrote its own value.
  EXPECT_EQ(qemUserPrefUIntGet("LWR_Options", "LWR_Neighbors", "15/1/100"), 11u);
  EXPECT_EQ(qemUserPrefUIntGet("LWR_Options", "LWR_Scaling", "2/0/5"), 1u);
  EXPECT_EQ(qemUserPrefUIntGet("LWR_Options", "LWR_Components", "5/1/100"), 4u);
  EXPECT_EQ(qemUserPrefUIntGet("LWR_Options", "LWR_Alg", "5/5/6"), 5u);
}

TEST_F(LwrAlgTest, ACountPastAByteIsRefusedAndAPredictionTakesTheRegressionLimit) {
  driver_->LoadDefaultOptions();
  auto* o = new LWROptions;
  o->AddRef();
  o->SetComponents(300);
  // Older errors are dropped first, so the one taken below must come from SetOptions.
  dropErrors();
  EXPECT_FALSE(driver_->SetOptions(o));
  std::string text;
  EXPECT_EQ(testkit::TakeError(nullptr, &text), 20000u);
  EXPECT_EQ(text, "The number of factors (300) is above 255.");
  // The refused options were not adopted: the driver still has its default count.
  EXPECT_EQ(driver_->Current()->GetComponents(), 5u);
  o->Release();
  Counted<Options> calibration = Counted<Options>::Hold(driver_->CopyOptions(false));
  Counted<Options> prediction = Counted<Options>::Hold(driver_->CopyOptions(true));
  // Only the copy made for a prediction takes the regression probability from the library; the
  // calibration copy keeps 0.95.
  EXPECT_FLOAT_EQ(dynamic_cast<LWROptions*>(calibration.get())->GetPredProbLimit(), 0.95f);
  EXPECT_FLOAT_EQ(dynamic_cast<LWROptions*>(prediction.get())->GetPredProbLimit(), GetPdtRegressionProb());
  EXPECT_EQ(std::string(driver_->ShortName()), "LWR");
  // This is the driver's own id, unrelated to the regression id of 5 or 6 kept in its options.
  EXPECT_EQ(driver_->GetAlgoID(), 13u);
  EXPECT_EQ(driver_->ForceScriptBestI(nullptr, 3), 0u);
  Counted<DataType> made = Counted<DataType>::Hold(driver_->InstVar(DT_AlgResults));
  EXPECT_NE(dynamic_cast<LWRRes*>(made.get()), nullptr);
}

}  // namespace
