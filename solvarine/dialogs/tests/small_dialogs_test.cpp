/*
 * Runs three small modal dialogs from queued steps and checks the closing id, the answer handed
 * back and the controls recorded: the active class choice, the choice between samples and
 * variables for merged files, and the warning about an old file. The fixture registers the
 * resources on a module of its own, opens an owner window and empties the script and run queues,
 * so that nothing left by an earlier test is taken up. A test queues its steps under the
 * template's name, calls Execute and then reads the latest record through lastRun.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog_script.h"
#include "platform/user/tests/dialog_test_template.h"
#include "qem/library/library_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "solvarine/dialogs/convert_slv_file_dlg.h"
#include "solvarine/dialogs/dlg_merge_drop.h"
#include "solvarine/dialogs/sel_active_c_dlg.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/tests/app_fixture.h"
#include "solvarine/resources/solvarine_resources.h"
#include "velmar/data/mv_name.h"

namespace {

using platform::DialogStep;

class SmallDialogsTest : public slvtest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    dialog_test::UseTestFace();
    module_ = new TModule("solvarine", qemHInstance());
    RegisterSolvarineResources(module_);
    owner_.Attr.Style = WS_VISIBLE;
    ASSERT_TRUE(owner_.Create());
    platform::ClearDialogScripts();
    platform::ClearDialogRuns();
  }
  void TearDown() override {
    // The test face set in SetUp would outlast the fixture, so it is taken off here.
    platform::SetDialogTemplateFontOverride(nullptr);
    delete module_;
    AppFixture::TearDown();
  }
  // With no run recorded this answers a blank record, since back() on an empty vector is
  // undefined.
  platform::DialogRun lastRun() {
    std::vector<platform::DialogRun> runs = platform::DialogRuns();
    return runs.empty() ? platform::DialogRun{} : runs.back();
  }
  TModule* module_ = nullptr;
  TWindow owner_{nullptr, "Owner"};
};

TEST_F(SmallDialogsTest, ActiveClassWithoutClassVariablesOffersOnlyNone) {
  makeTable(3, 0, 0, 5);
  SelActiveCDlg dialog(&owner_, module_);
  platform::QueueDialogScript("SELECT_ACTIVEC_DLG", {DialogStep::Click(IDOK)});
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(dialog.GetClassVarInx(), 0u);
  platform::DialogRun run = lastRun();
  EXPECT_EQ(run.caption, "Select Active Class");
  // Ends the test if the control was not recorded, because the next checks go through the pointer.
  ASSERT_NE(run.Control(201), nullptr);
  EXPECT_EQ(run.Control(201)->items, std::vector<std::string>{"None"});
  EXPECT_EQ(run.Control(201)->selection, std::vector<int>{0});
}

TEST_F(SmallDialogsTest, ActiveClassPreselectsTheActiveIndexAndAnswersTheChoice) {
  // Two plain variables come first, so the class variables are var3 and var4. The index answered
  // is the place in the list with "None" as 0, so active index 2 is var4.
  makeTable(2, 2, 0, 5);
  ASSERT_TRUE(qemACActivate(2));
  struct Case {
    std::vector<DialogStep> steps;
    int closing;
    unsigned index;
  };
  const std::vector<Case> cases = {
      {{DialogStep::SelectItems(201, {1}), DialogStep::Click(IDOK)}, IDOK, 1},
      {{DialogStep::SelectItems(201, {0}), DialogStep::Click(IDOK)}, IDOK, 0},
      {{}, IDCANCEL, 2},  // closed otherwise: the index read at opening
  };
  // The active index stays 2 throughout: the last case still reads 2 after the earlier ones
  // answered 1 and 0, so OK only reports the choice and does not activate it.
  for (const Case& c : cases) {
    SelActiveCDlg dialog(&owner_, module_);
    platform::QueueDialogScript("SELECT_ACTIVEC_DLG", c.steps);
    EXPECT_EQ(dialog.Execute(), c.closing);
    EXPECT_EQ(dialog.GetClassVarInx(), c.index);
    platform::DialogRun run = lastRun();
    EXPECT_TRUE(run.failedSteps.empty());
    EXPECT_EQ(run.Control(201)->items, (std::vector<std::string>{"None", "var3", "var4"}));
  }
  SelActiveCDlg dialog(&owner_, module_);
  // The step does nothing, so the selection recorded is the one made by the dialog at opening.
  platform::QueueDialogScript("SELECT_ACTIVEC_DLG", {DialogStep::Inspect([](HWND) {})});
  dialog.Execute();
  EXPECT_EQ(lastRun().Control(201)->selection, std::vector<int>{2});
}

TEST_F(SmallDialogsTest, MergeDropAnswersSamplesOrVariablesOnOkAndLeavesTheSwitchOnCancel) {
  struct Case {
    std::vector<DialogStep> steps;
    bool before;
    int closing;
    bool after;
  };
  // Samples is checked at opening whatever the switch holds, so a plain OK turns false into true.
  // The third case picks Variables and cancels, and the switch keeps its value.
  const std::vector<Case> cases = {
      {{DialogStep::Click(IDOK)}, false, IDOK, true},
      {{DialogStep::Click(103), DialogStep::Click(IDOK)}, true, IDOK, false},
      {{DialogStep::Click(103), DialogStep::Click(IDCANCEL)}, true, IDCANCEL, true},
      {{DialogStep::Click(IDCANCEL)}, false, IDCANCEL, false},
  };
  for (const Case& c : cases) {
    bool asSamples = c.before;
    DlgMergeDrop dialog(&owner_, module_, &asSamples);
    platform::QueueDialogScript("MERGEDROP_DLG", c.steps);
    EXPECT_EQ(dialog.Execute(), c.closing);
    EXPECT_EQ(asSamples, c.after);
  }
  // The last case cancels without touching the buttons, so this record shows their opening state:
  // Samples checked although the switch was false.
  platform::DialogRun run = lastRun();
  EXPECT_EQ(run.caption, "Merge Drop Files");
  EXPECT_EQ(run.Control(102)->check, static_cast<int>(BST_CHECKED));
  EXPECT_EQ(run.Control(102)->text, "Samples");
  EXPECT_EQ(run.Control(103)->text, "Variables");
  // Without a switch to write to, OK must still close the dialog.
  DlgMergeDrop noSwitch(&owner_, module_);
  platform::QueueDialogScript("MERGEDROP_DLG", {DialogStep::Click(IDOK)});
  EXPECT_EQ(noSwitch.Execute(), IDOK);
}

TEST_F(SmallDialogsTest, OldFileWarningAnswersConvertOrReadOnlyAndTheSystemCloseIsReadOnly) {
  MvName* message = new MvName("The file was written in an older format.", 0);
  // The test's reference keeps the text alive across all the dialogs built on it.
  message->AddRef();
  struct Case {
    std::vector<DialogStep> steps;
    int closing;
  };
  const std::vector<Case> cases = {{{DialogStep::Click(IDOK)}, 1}, {{DialogStep::Click(IDCANCEL)}, 2}, {{}, 2}};
  for (const Case& c : cases) {
    ConvertSlvFileDlg dialog(message, &owner_, module_);
    // The case without steps queues no script at all, and the dialog then ends with the same
    // answer as Read Only.
    if (!c.steps.empty()) platform::QueueDialogScript("CVT_SLV_FILE_DLG", c.steps);
    EXPECT_EQ(dialog.Execute(), c.closing);
  }
  message->Release();
  platform::DialogRun run = lastRun();
  EXPECT_EQ(run.caption, "Warning");
  EXPECT_EQ(run.Control(202)->text, "The file was written in an older format.");
  EXPECT_EQ(run.Control(201)->text, SlvGetStr(10038));
  EXPECT_EQ(run.Control(IDOK)->text, "Convert");
  EXPECT_EQ(run.Control(IDCANCEL)->text, "Read Only");
}

}  // namespace
