/*
 * Runs the Select Best dialog from scripts over small tables and checks its controls, its warnings
 * and the options it hands back. A test first builds the data and an exclusion set, then opens the
 * dialog in mode 0 for samples or mode 1 for variables. run() adds the final OK to the steps and
 * reports how the dialog closed, the last warning and the focus; tests that want to look without
 * accepting queue a script themselves. Accepted settings go into the preferences, so an earlier
 * run in a test can change what a later one opens with.
 */
#include "solvarine/dialogs/sel_best_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "interfaces/ranking.h"
#include "platform/kernel/ini_file.h"
#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog_script.h"
#include "platform/user/message_box.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/library/library_functions.h"
#include "qem/prefs/pref_functions.h"
#include "qem/prefs/user_pref.h"
#include "solvarine/dialogs/tests/module_dialog_fixture.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/resources/solvarine_resources.h"
#include "velmar/data/mv_name.h"

namespace {

using platform::DialogStep;
constexpr const char* kName = "SELECT_BEST_DLG";

// A text put into an edit as the user would leave it.
DialogStep setText(int id, const char* text) {
  // The step runs later, inside Execute(), so it carries its own copy of the text and does not
  // depend on the caller's buffer.
  std::string t = text;
  return DialogStep::Inspect([id, t](HWND h) { SetDlgItemText(h, id, t.c_str()); });
}

class SelBestDlgTest : public slvtest::ModuleDialogFixture {
 protected:
  void SetUp() override {
    ModuleDialogFixture::SetUp();
    if (HasFatalFailure()) return;
  }
  void TearDown() override {
    ModuleDialogFixture::TearDown();
  }
  // x X variables and samples rows; the one class variable, when given, holds the values.
  void data(ULONG x, ULONG samples, std::vector<float> classValues = {}) {
    makeTable(x, classValues.empty() ? 0 : 1, 0, samples);
    // Columns and rows count from 1, and the class variable comes right after the X variables:
    // with x = 3 it is column 4.
    for (ULONG r = 1; r <= classValues.size(); ++r) table()->GetMatrix()->Set(x + 1, r, classValues[r - 1]);
  }
  struct Outcome {
    int closing;
    std::string box;     // the last warning shown while the dialog was open, empty for none
    bool focusOnLimit;   // the limit edit had the focus after OK
    platform::DialogRun run;
  };
  // Runs the steps, then OK, then looks at the warning and the focus.
  Outcome run(SelBestDlg& dialog, std::vector<DialogStep> steps) {
    Outcome out{};
    // The count from before the run tells a new warning from one left by an earlier run; without a
    // new one, box stays empty.
    ULONG before = platform::MessageBoxCount();
    steps.push_back(DialogStep::Click(IDOK));
    // If OK was refused the dialog is still open here, so the step can see where the focus went.
    // The references it holds stay valid because Execute() below returns before run() does.
    steps.push_back(DialogStep::Inspect([&](HWND h) {
      if (platform::MessageBoxCount() != before) out.box = platform::LastMessageBoxRequest().text;
      out.focusOnLimit = GetFocus() == GetDlgItem(h, 213);
    }));
    platform::QueueDialogScript(kName, steps);
    out.closing = dialog.Execute();
    out.run = platform::DialogRuns().back();
    for (size_t f : out.run.failedSteps) ADD_FAILURE() << "step " << f << " found no target";
    return out;
  }
  Outcome runMode(int mode, std::vector<DialogStep> steps) {
    SelBestDlg dialog(mode, &owner_, module_);
    return run(dialog, std::move(steps));
  }
};

TEST_F(SelBestDlgTest, AMethodNeedingAClassVariableFallsBackWithoutOne) {
  data(3, 10);
  makeSet("all", {}, {});
  std::string warning;
  SelBestDlg dialog(1, &owner_, module_);
  platform::QueueDialogScript(kName, {DialogStep::SelectItems(200, {1}), DialogStep::Inspect([&](HWND) {
                                        warning = platform::LastMessageBoxRequest().text;
                                      })});
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(warning, "The selected method requires a class variable but none exists.");
  platform::DialogRun r = platform::DialogRuns().back();
  EXPECT_EQ(r.Control(200)->selection, std::vector<int>{0});
  EXPECT_EQ(r.Control(200)->items, (std::vector<std::string>{"Std Dev Rank", "Fisher Weight", "Variance Weight", "Slatz"}));
  EXPECT_EQ(r.Control(218)->items, std::vector<std::string>{"None"});
  EXPECT_EQ(r.caption, "Select Best Variables");
}

TEST_F(SelBestDlgTest, OkRefusesLimitsOutsideTheirRangesWithTheirNames) {
  data(3, 10);
  makeSet("all", {}, {});
  const std::vector<DialogStep> duplexPercent = {DialogStep::SelectItems(200, {4}), DialogStep::Click(212)};
  // 60 and 50 each lie within 1 to 100, but their sum of 110 does not.
  std::vector<DialogStep> sum = duplexPercent;
  sum.push_back(setText(213, "60"));
  sum.push_back(setText(215, "50"));
  Outcome o = runMode(0, sum);
  EXPECT_EQ(o.box, "The Sum of Calibration & Validation Percent  must lie between 1 and 100.");
  EXPECT_TRUE(o.focusOnLimit);
  EXPECT_EQ(o.closing, IDCANCEL);
  // With 10 samples the upper limit is one less, so 2 and 9 are the ends that still pass and 10 is
  // the first value refused.
  for (unsigned n = 2; n <= 10; ++n) {
    o = runMode(0, {DialogStep::Click(211), setText(213, std::to_string(n).c_str())});
    EXPECT_EQ(o.closing, n <= 9 ? IDOK : IDCANCEL) << n;
    EXPECT_EQ(o.box, n <= 9 ? "" : "The Number value must lie between 2 and 9.") << n;
  }
  // C number parsing accepts "nan", so being parsable is not enough for an entry to count as a
  // number here.
  o = runMode(0, {DialogStep::Click(211), setText(213, "nan")});
  EXPECT_EQ(o.box, "Please enter a number.");
}

TEST_F(SelBestDlgTest, OkNeedsTwoIncludedVariablesAndTheRangeByNumberFailsFirst) {
  data(3, 10);
  // Two of the three X variables are excluded, which leaves one. By percent that gives the message
  // about two variables; by number the upper limit is 1 - 1 = 0, so no entry can fit and the range
  // message comes first.
  makeSet("one", {2, 3}, {});
  Outcome o = runMode(1, {DialogStep::Click(212), setText(213, "25")});
  EXPECT_EQ(o.box, "At least 2 vars are needed.");
  o = runMode(1, {DialogStep::Click(211), setText(213, "2")});
  EXPECT_EQ(o.box, "The Number value must lie between 2 and 0.");
}

TEST_F(SelBestDlgTest, DuplexCountsTheSmallestClassAndRefusesMissingClassValues) {
  // Class 2 has three samples, class 5 seven. For class 2, 30 percent is 0.9, which counts as 0,
  // while 70 percent is 2.1 and enough. In the 30/30 row both shares fall short, and the last
  // warning is the one for validation.
  data(3, 10, {2, 2, 2, 5, 5, 5, 5, 5, 5, 5});
  makeSet("all", {}, {});
  struct Case {
    const char *cal, *val, *box;
  };
  const std::vector<Case> cases = {
      {"30", "70", "At least 2 samples are required for DUPLEX Cal but Class 2 contains only 0."},
      {"30", "30", "At least 2 samples are required for DUPLEX Val but Class 2 contains only 0."},
  };
  for (const Case& c : cases) {
    Outcome o = runMode(0, {DialogStep::SelectItems(200, {4}), DialogStep::Click(212), DialogStep::SelectItems(218, {1}),
                            setText(213, c.cal), setText(215, c.val)});
    EXPECT_EQ(o.box, c.box) << c.cal << " " << c.val;
  }
  // Column 4 is the class variable, and 1e38 in one of its cells is taken as a missing value.
  table()->GetMatrix()->Set(4, 6, 1e38f);
  Outcome o = runMode(0, {DialogStep::SelectItems(218, {1})});
  EXPECT_EQ(o.box, "The class variable contains missing values.");
}

TEST_F(SelBestDlgTest, ControlsShowPerModeAndMethod) {
  data(3, 10);
  makeSet("all", {}, {});
  struct Case {
    int mode, method;
    bool slatz, complement, duplex, classVar;
  };
  const std::vector<Case> cases = {
      {1, 0, false, false, false, false}, {1, 1, false, false, false, true}, {1, 2, false, false, false, true},
      {1, 3, true, false, false, false},  {0, 0, false, false, false, true}, {0, 3, false, true, false, true},
      {0, 4, false, false, true, true},
  };
  for (const Case& c : cases) {
    std::string key = c.mode ? "Variable method" : "Sample method";
    // Fisher and Variance Weight come back only over data with a class variable.
    if (c.mode == 1 && (c.method == 1 || c.method == 2)) continue;
    // Stored as method/minimum/maximum before the dialog is built, so it opens with that method
    // and no step has to choose it.
    qemUserPrefUIntSet("Select Utility", key.c_str(), (std::to_string(c.method) + "/0/4").c_str());
    SelBestDlg dialog(c.mode, &owner_, module_);
    platform::QueueDialogScript(kName, {DialogStep::Inspect([](HWND) {})});
    dialog.Execute();
    platform::DialogRun r = platform::DialogRuns().back();
    std::string where = std::to_string(c.mode) + "/" + std::to_string(c.method);
    for (int id : {204, 206, 208, 209}) EXPECT_EQ(r.Control(id)->shown, c.slatz) << where << " " << id;
    EXPECT_EQ(r.Control(205)->text, c.slatz ? "Hi:" : "") << where;
    EXPECT_EQ(r.Control(199)->shown, c.complement) << where;
    EXPECT_EQ(r.Control(215)->shown, c.duplex) << where;
    EXPECT_EQ(r.Control(214)->text, c.duplex ? "Calibration set" : "") << where;
    EXPECT_EQ(r.Control(216)->text, c.duplex ? "Validation set" : "") << where;
    EXPECT_EQ(r.Control(218)->shown, c.classVar) << where;
    for (int id : {210, 211, 212, 213}) EXPECT_TRUE(r.Control(id)->shown) << where;
    for (int id = 220; id <= 226; ++id) EXPECT_FALSE(r.Control(id)->shown) << id;
  }
}

TEST_F(SelBestDlgTest, ClassMethodsShowTheClassVariableAndAnswerItsIndex) {
  data(3, 10, {1, 1, 1, 1, 1, 2, 2, 2, 2, 2});
  makeSet("all", {}, {});
  SelBestDlg dialog(1, &owner_, module_);
  // The OK in the steps comes while no class variable is chosen and must be refused; otherwise the
  // dialog would be gone before the selection in 218. The OK that run() adds then succeeds.
  Outcome o = run(dialog, {DialogStep::SelectItems(200, {1}), setText(213, "2"), DialogStep::Click(IDOK),
                           DialogStep::SelectItems(218, {1})});
  EXPECT_EQ(o.closing, IDOK);
  EXPECT_EQ(o.run.Control(218)->shown, true);
  EXPECT_EQ(dialog.GetClassVarInx(), 1u);
  EXPECT_TRUE(dialog.ClassVarIsRequired());
  // The returned name belongs to the caller, as do the option records that the other Gen functions
  // return.
  MvName* set = dialog.GenXclSetName();
  EXPECT_STREQ(set->Text(), "all");
  delete set;
}

TEST_F(SelBestDlgTest, SlatzOptionsCarryTheCutoffsAsFloatBits) {
  data(3, 10);
  makeSet("all", {}, {});
  SelBestDlg dialog(1, &owner_, module_);
  Outcome o = run(dialog, {DialogStep::SelectItems(200, {3}), DialogStep::Click(212), setText(213, "25"),
                           setText(206, "0.4"), setText(208, "0.2")});
  ASSERT_EQ(o.closing, IDOK) << o.box;
  udtVariableSelectOptions* options = dialog.GenXVarSelOptions();
  // The cutoffs travel in integer fields as the raw bits of a float, so 0.4f arrives as 0x3ECCCCCD
  // and not as a rounded number. memcpy gets the same bits without reading a float through an
  // integer pointer.
  float hi = 0.4f, lo = 0.2f;
  uint32_t hiBits, loBits;
  std::memcpy(&hiBits, &hi, 4);
  std::memcpy(&loBits, &lo, 4);
  EXPECT_EQ(options->method, 3u);
  EXPECT_EQ(options->number, 25u);
  EXPECT_EQ(options->isPercent, 1u);
  EXPECT_EQ(options->slatzHi, hiBits);
  EXPECT_EQ(options->slatzLo, loBits);
  delete options;
  EXPECT_TRUE(dialog.FilterVarNames());
  EXPECT_EQ(dialog.GetClassVarInx(), 0u);
}

TEST_F(SelBestDlgTest, AcceptedSettingsComeBackAtTheNextOpening) {
  data(3, 200);
  makeSet("all", {}, {});
  SelBestDlg samples(0, &owner_, module_);
  Outcome o = run(samples, {DialogStep::SelectItems(200, {4}), DialogStep::Click(211), setText(213, "120"),
                            setText(215, "30")});
  ASSERT_EQ(o.closing, IDOK) << o.box;
  udtSampleSelectOptions* s = samples.GenSmpSelOptions();
  EXPECT_EQ(s->method, 4u);
  EXPECT_EQ(s->number, 120u);
  EXPECT_EQ(s->validation, 30u);
  delete s;
  // Both modes share one count, so this run overwrites 120 with 2. The method is kept per mode and
  // stays 4 for samples.
  ASSERT_EQ(runMode(1, {DialogStep::SelectItems(200, {3}), setText(213, "2"), setText(206, "0.4")}).closing, IDOK);
  SelBestDlg again(0, &owner_, module_);
  platform::QueueDialogScript(kName, {DialogStep::Inspect([](HWND) {})});
  again.Execute();
  platform::DialogRun r = platform::DialogRuns().back();
  EXPECT_EQ(r.Control(200)->selection, std::vector<int>{4});
  EXPECT_EQ(r.Control(213)->text, "2");  // the later variable selection wrote the shared count
  EXPECT_EQ(r.Control(215)->text, "30");
  EXPECT_EQ(r.Control(211)->check, static_cast<int>(BST_CHECKED));
  SelBestDlg vars(1, &owner_, module_);
  platform::QueueDialogScript(kName, {DialogStep::Inspect([](HWND) {})});
  vars.Execute();
  r = platform::DialogRuns().back();
  EXPECT_EQ(r.Control(206)->text, "0.4000");
  EXPECT_EQ(r.Control(200)->selection, std::vector<int>{3});
  ASSERT_EQ(runMode(0, {DialogStep::SelectItems(200, {4}), setText(213, "120"), setText(215, "30")}).closing, IDOK);
  SelBestDlg third(0, &owner_, module_);
  platform::QueueDialogScript(kName, {DialogStep::Inspect([](HWND) {})});
  third.Execute();
  EXPECT_EQ(platform::DialogRuns().back().Control(213)->text, "120");
  // A stored method that needs a class variable opens as method 0 over data without one.
  qemUserPrefUIntSet("Select Utility", "Variable method", "1/0/3");
  SelBestDlg fallback(1, &owner_, module_);
  platform::QueueDialogScript(kName, {DialogStep::Inspect([](HWND) {})});
  fallback.Execute();
  EXPECT_EQ(platform::DialogRuns().back().Control(200)->selection, std::vector<int>{0});
}

}  // namespace
