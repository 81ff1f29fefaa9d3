/*
 * Runs the dialogs that create, delete and load a preference set, and checks which names they
 * take. Each gets an MvName that holds the active set's name at the start and the chosen name
 * after OK; a cancelled or refused dialog leaves it as it was. Delete and load also get the list
 * of known sets. Refusals show as message boxes, which steps in the script note in order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "solvarine/dialogs/create_pref_dlg.h"
#include "solvarine/dialogs/delete_prefs_dlg.h"
#include "solvarine/dialogs/load_prefs_dlg.h"
#include "solvarine/dialogs/tests/pref_dialog_fixture.h"
#include "velmar/data/mv_name.h"
#include "velmar/data/mv_names.h"

namespace {

using platform::DialogStep;

class PrefSetDialogsTest : public slvtest::PrefDialogFixture {
 protected:
  void SetUp() override {
    PrefDialogFixture::SetUp();
    // "Default" and "DEFAULT" differ only in case, and "default2" only begins like them. This
    // shows whether a dialog compares whole names and whether case counts.
    for (const char* set : {"Default", "Mine", "default2", "DEFAULT"}) sets.Add(set);
  }
  MvNames sets;
};

TEST_F(PrefSetDialogsTest, CreateRefusesTheActiveSpellingAndEmptyAndTakesAnotherCase) {
  MvName name("Default", 0);
  CreatePrefDlg dialog(&name, &owner, &module);
  // Three OKs, two refusals: the empty edit brings text 10045, the active name "Default" brings
  // 10044, and "default" is taken because this dialog compares with case.
  platform::QueueDialogScript(kCreatePrefsTemplate,
                              {DialogStep::Click(IDOK), noteBox(), DialogStep::Type(101, "Default"),
                               DialogStep::Click(IDOK), noteBox(), setText(101, "default"),
                               DialogStep::Click(IDOK)});
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(std::string(name.Text()), "default");
  EXPECT_EQ(boxes, (std::vector<std::string>{SlvGetStr(10045), SlvGetStr(10044)}));
  std::vector<platform::DialogRun> runs = platform::DialogRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].caption, SlvGetStr(15124));
  EXPECT_EQ(runs[0].Control(102)->text, SlvGetStr(15125));
  EXPECT_TRUE(runs[0].failedSteps.empty());
}

TEST_F(PrefSetDialogsTest, CreateCancelLeavesTheName) {
  MvName name("Default", 0);
  CreatePrefDlg dialog(&name, &owner, &module);
  // A name is typed first, so the unchanged result shows that the edit is copied out only at OK.
  platform::QueueDialogScript(kCreatePrefsTemplate, {DialogStep::Type(101, "Other"), DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(std::string(name.Text()), "Default");
}

TEST_F(PrefSetDialogsTest, DeleteHidesTheActiveSetRefusesItInAnyCaseAndCopiesAPick) {
  MvName name("Default", 0);
  DeletePrefsDlg dialog(&name, &sets, &owner, &module);
  std::string picked;
  // An empty edit is refused with 10045 and "dEFAULT" with 10046, since here, unlike in the create
  // dialog, case does not count. Picking item 0 then replaces the refused text in the edit, and OK
  // takes it.
  platform::QueueDialogScript(
      kDeletePrefsTemplate,
      {DialogStep::Click(IDOK), noteBox(), DialogStep::Type(101, "dEFAULT"), DialogStep::Click(IDOK), noteBox(),
       DialogStep::SelectItems(102, {0}), DialogStep::Inspect([&](HWND hwnd) {
         char text[64];
         GetDlgItemText(hwnd, 101, text, sizeof text);
         // Kept before OK to show that the pick itself fills the edit, apart from what OK then
         // copies.
         picked = text;
       }),
       DialogStep::Click(IDOK)});
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(boxes, (std::vector<std::string>{SlvGetStr(10045), SlvGetStr(10046)}));
  EXPECT_EQ(picked, "default2");
  EXPECT_EQ(std::string(name.Text()), "default2");
  std::vector<platform::DialogRun> runs = platform::DialogRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].caption, SlvGetStr(15135));
  EXPECT_EQ(runs[0].Control(103)->text, SlvGetStr(15136));
  // Both spellings of the active set are left out, while "default2" stays. The order ignores case:
  // "default2" comes before "Mine" although it was added later and a lower-case d sorts after M by
  // character code.
  EXPECT_EQ(runs[0].Control(102)->items, (std::vector<std::string>{"default2", "Mine"}));
}

TEST_F(PrefSetDialogsTest, LoadStartsWithTheActiveSetAndAcceptsIt) {
  MvName name("Mine", 0);
  LoadPrefsDlg dialog(&name, &sets, &owner, &module);
  // OK is the only step, so the name accepted must be the one the edit opened with.
  platform::QueueDialogScript(kLoadPrefsTemplate, {DialogStep::Click(IDOK)});
  // Counted around the run because this script has no step to note a box.
  ULONG before = platform::MessageBoxCount();
  EXPECT_EQ(dialog.Execute(), IDOK);
  EXPECT_EQ(std::string(name.Text()), "Mine");
  EXPECT_EQ(platform::MessageBoxCount(), before);
  std::vector<platform::DialogRun> runs = platform::DialogRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].caption, SlvGetStr(15140));
  // Nothing is hidden here: the active set and both spellings of "Default" are offered.
  EXPECT_EQ(runs[0].Control(102)->items.size(), 4u);
}

TEST_F(PrefSetDialogsTest, LoadRefusesAnEmptiedEdit) {
  MvName name("Mine", 0);
  LoadPrefsDlg dialog(&name, &sets, &owner, &module);
  // The script ends after the refusal with the dialog still open, which is why the run answers
  // IDCANCEL and the name stays.
  platform::QueueDialogScript(kLoadPrefsTemplate, {setText(101, ""), DialogStep::Click(IDOK), noteBox()});
  EXPECT_EQ(dialog.Execute(), IDCANCEL);
  EXPECT_EQ(boxes, std::vector<std::string>{SlvGetStr(10045)});
  EXPECT_EQ(std::string(name.Text()), "Mine");
}

}  // namespace
