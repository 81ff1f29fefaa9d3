/*
 * Runs the preference commands of the frame against scripted dialogs and checks what they leave
 * behind in the active set, the set files and the stored entries. Each test first queues a script
 * under a dialog's template name and then calls the command, which plays the script; the order
 * matters, because the command returns only when its dialog has closed. Accepted edits are checked
 * beside cancelled ones for creating a set and for the colour sequence.
 */
#include "solvarine/frame/pref_commands.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "qem/algorithms/option_texts.h"
#include "solvarine/dialogs/create_pref_dlg.h"
#include "solvarine/dialogs/delete_prefs_dlg.h"
#include "solvarine/dialogs/load_prefs_dlg.h"
#include "solvarine/dialogs/bool_pref_dlg.h"
#include "solvarine/dialogs/color_seq_dlg.h"
#include "solvarine/dialogs/preference_dlg.h"
#include "solvarine/dialogs/tests/pref_dialog_fixture.h"
#include "solvarine/dialogs/tests/view_pref_fixture.h"

namespace {

using platform::DialogStep;
namespace fs = std::filesystem;

class PrefCommandsTest : public slvtest::PrefDialogFixture {
 protected:
  std::string active() { return Took(qemUserPrefGenActiveName()); }
  bool exists(const char* set) { return fs::exists(setFile(set)); }
  // Two sets on disk, "Alpha" and the active "Beta".
  void twoSets() {
    // Creating a set also makes it active, so the order decides that Beta is the active one.
    ASSERT_TRUE(qemUserPrefCreate("Alpha"));
    ASSERT_TRUE(qemUserPrefCreate("Beta"));
    ASSERT_EQ(active(), "Beta");
  }
};

TEST_F(PrefCommandsTest, CreateSavesTheEnteredSetAndMakesItActiveAnotherCaseBeingAnotherSet) {
  twoSets();
  platform::QueueDialogScript(kCreatePrefsTemplate, {DialogStep::Type(101, "beta"), DialogStep::Click(IDOK)});
  CreatePrefs(&owner, &module);
  EXPECT_EQ(active(), "beta");
  EXPECT_TRUE(exists("beta"));
  // Both files must exist side by side, so this needs a file system that tells upper from lower
  // case.
  EXPECT_TRUE(exists("Beta"));
  platform::QueueDialogScript(kCreatePrefsTemplate, {DialogStep::Type(101, "x y"), DialogStep::Click(IDCANCEL)});
  CreatePrefs(&owner, &module);
  EXPECT_EQ(active(), "beta");
  EXPECT_FALSE(exists("x_y"));
}

TEST_F(PrefCommandsTest, LoadMakesThePickedSetActive) {
  twoSets();
  // The value 9 goes into Beta only: Alpha was written earlier, and Beta is saved again with the
  // change. After loading Alpha, any value but 9 shows that its own settings came back.
  qemUserPrefUIntSet("Prediction Options", "Regression Adjust Window", "9/0/1000");
  ASSERT_TRUE(qemUserPrefCreate("Beta"));
  platform::QueueDialogScript(kLoadPrefsTemplate, {DialogStep::SelectItems(102, {0}), DialogStep::Click(IDOK)});
  LoadPrefs(&owner, &module);
  EXPECT_EQ(active(), "Alpha");
  EXPECT_NE(GetPdtRegressionAdjustWindow(), 9u);
}

}  // namespace

namespace {

using platform::DialogStep;
namespace fs = std::filesystem;

class ViewPrefCommandsTest : public slvtest::ViewPrefFixture {
 protected:
  // The colours of a sequence handed out by the library; the record is dropped.
  static std::vector<unsigned> colours(NVectorUInt* v) {
    // A null sequence gives an empty list. The values are copied out before the record is dropped.
    std::vector<unsigned> out;
    for (ULONG i = 0; v && i < v->DimensionSize(0); ++i) out.push_back(v->Get(i));
    if (v) v->ShakeTag();
    return out;
  }
};

TEST_F(ViewPrefCommandsTest, PreferencesWritesTheAcceptedEditIntoTheStartingSetAndDropsTheSnapshot) {
  platform::QueueDialogScript(kBoolPrefsTemplate, {DialogStep::Click(103), DialogStep::Click(IDOK)});
  // The row is looked up when the step runs, since the list exists only once the dialog is open.
  DialogStep selectPlot = DialogStep::Inspect([](HWND dialog) {
    LRESULT at = SendMessage(GetDlgItem(dialog, 101), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                             reinterpret_cast<LPARAM>(slvtest::kPlot));
    platform::RunDialogStep(dialog, DialogStep::SelectItems(101, {static_cast<int>(at)}));
  });
  platform::QueueDialogScript(kPreferTemplate, {selectPlot, editEntry("Grid On/Off"), DialogStep::Click(IDOK)});
  ViewPreferences(&owner, &module);
  EXPECT_EQ(active(), slvtest::kStartSet);
  EXPECT_FALSE(fs::exists(setFile(kPrefSnapshotSet)));
  // The set is loaded again so that the entry is read from what was saved, not from values still
  // in memory.
  ASSERT_TRUE(qemUserPrefLoad(slvtest::kStartSet));
  EXPECT_EQ(stored("Grid On/Off"), "0");
}

TEST_F(ViewPrefCommandsTest, ColorSequenceSetsRecoloursAndStoresTheAcceptedSequence) {
  ASSERT_TRUE(qemCSLoad());
  std::vector<unsigned> before = colours(qemCSGenTranslate());
  // With two colours or more, taking one away still leaves a sequence to store.
  ASSERT_GE(before.size(), 2u);
  platform::QueueDialogScript(kColorSequenceTemplate, {DialogStep::Click(IDCANCEL)});
  ColorSequence(&owner, &module);
  EXPECT_EQ(colours(qemCSGenTranslate()), before);

  platform::QueueDialogScript(kColorSequenceTemplate,
                              {DialogStep::SelectItems(102, {0}), DialogStep::Click(105), DialogStep::Click(IDOK)});
  ColorSequence(&owner, &module);
  // Row 0 was selected and button 105 clicked, so the first colour should be gone and the rest
  // keep their order.
  std::vector<unsigned> want(before.begin() + 1, before.end());
  EXPECT_EQ(colours(qemCSGenTranslate()), want);
  std::string text;
  // The stored form joins the numbers with slashes: 5 and 7 give 5/7.
  for (unsigned c : want) text += (text.empty() ? "" : "/") + std::to_string(c);
  EXPECT_EQ(storedText("Colors", "Color Sequence"), text);
}

}  // namespace
