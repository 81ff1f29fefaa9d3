/*
 * Drives the preference dialog with scripted steps and checks what it leaves in its list boxes, in
 * the active preference set and on disk. A test queues a script for an editor it expects to open,
 * then hands the dialog's own steps to run(), which returns once the dialog has closed. Inspect
 * steps look at controls and stored values while the dialog is up; the code after run() checks
 * what is left behind. Two sets matter throughout: the start set, and the snapshot that is active
 * between opening and closing.
 */
#include "solvarine/dialogs/preference_dlg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "platform/user/colour_chooser.h"
#include "platform/user/font_chooser.h"
#include "solvarine/dialogs/bool_pref_dlg.h"
#include "solvarine/dialogs/color_seq_dlg.h"
#include "solvarine/dialogs/num_pref_dlg.h"
#include "solvarine/dialogs/tests/view_pref_fixture.h"
#include "velmar/errors/error_manager.h"

namespace {

using platform::DialogStep;
namespace fs = std::filesystem;

class PreferenceDlgTest : public slvtest::ViewPrefFixture {
 protected:
  // Execute() returns only when the dialog has ended, so the script has to be queued first, and a
  // script for a nested editor has to be queued before run() is called at all.
  void run(const std::vector<DialogStep>& steps) {
    platform::QueueDialogScript(kPreferTemplate, steps);
    PreferenceDlg dialog(&owner, &module);
    dialog.Execute();
  }
  DialogStep expectOpenState() {
    return DialogStep::Inspect([this](HWND) {
      EXPECT_EQ(active(), kPrefSnapshotSet);
      EXPECT_TRUE(fs::is_regular_file(setFile(kPrefSnapshotSet)));
    });
  }
  void expectClosedState() {
    EXPECT_EQ(active(), slvtest::kStartSet);
    EXPECT_FALSE(fs::exists(setFile(kPrefSnapshotSet)));
    EXPECT_TRUE(fs::is_regular_file(setFile(slvtest::kStartSet)));
  }
  static int viewIndex(HWND dialog, const char* name) {
    return static_cast<int>(SendMessage(GetDlgItem(dialog, 101), LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(name)));
  }
  // Clicks the view's line, wherever the catalogue put it.
  static DialogStep selectPlot() {
    // The index can be looked up only once the list box exists, so the lookup and the selection
    // both happen inside the step, when the dialog is already open.
    return DialogStep::Inspect([](HWND dialog) {
      platform::RunDialogStep(dialog, DialogStep::SelectItems(101, {viewIndex(dialog, slvtest::kPlot)}));
    });
  }
};

TEST_F(PreferenceDlgTest, TheSnapshotIsTheActiveSetOnlyWhileTheDialogIsOpen) {
  // Cancel has to come first: OK stores the "Pref Dialog" entry, and a Cancel pass after it would
  // find that entry already in the set.
  for (int closing : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(closing);
    run({expectOpenState(), DialogStep::Click(closing)});
    EXPECT_EQ(closedWith(kPreferTemplate), closing);
    expectClosedState();
    // Only OK keeps where the dialog was; Cancel brings back the set as it was opened.
    EXPECT_EQ(storedText("Solvarine", "Pref Dialog") != "<missing>", closing == IDOK);
  }
}

TEST_F(PreferenceDlgTest, SelectingAViewListsItsSectionSortedAndHasItsServerDrawIntoThePreview) {
  std::vector<std::string> listed;
  HWND preview = 0;
  size_t beforePaint = 0, afterPaint = 0;
  run({selectPlot(), DialogStep::Inspect([&](HWND dialog) {
         listed = lines(GetDlgItem(dialog, 102));
         preview = GetDlgItem(dialog, 105);
         beforePaint = previews.size();
         InvalidateRect(dialog, nullptr, TRUE);
         // UpdateWindow sends the paint message before it returns, so previews.size() on the next
         // line already counts the drawing that the invalidation caused.
         UpdateWindow(dialog);
         afterPaint = previews.size();
       }),
       DialogStep::Click(IDCANCEL)});
  EXPECT_GT(afterPaint, beforePaint) << "every paint draws the preview again";
  // A line is name, type letter and value joined by tabs. The numeric entries carry
  // value/minimum/maximum, so "9/2/201" is 9 in the range 2 to 201.
  EXPECT_EQ(listed, (std::vector<std::string>{
                        std::string("Axis Labels\tT\t") + slvtest::kFontText,
                        "Border Color\tC\t8421504",
                        "Class Colors\tH\t255/65280/16711680/65535/16711935",
                        "Grid On/Off\tB\t1",
                        "Line Width\tF\t1.000000/0.100000/100.000000",
                        "Offset\tI\t3/-5/5",
                        "Point Size\tU\t9/2/201",
                    }));
  ASSERT_FALSE(previews.empty());
  const slvtest::PreviewCall& last = previews.back();
  EXPECT_EQ(last.view, 4u);
  EXPECT_EQ(last.window, preview);
  // The frame is 188 by 130 dialog units from (105, 19).
  EXPECT_EQ(last.extent.left, 0);
  EXPECT_EQ(last.extent.top, 0);
  EXPECT_EQ(last.extent.right, (105 + 188) * dialog_test::kBaseX / 4 - 105 * dialog_test::kBaseX / 4);
  // Both edges are converted and truncated before the subtraction, which can differ by a pixel
  // from converting the height itself. With a base of 13, say, 149 * 13 / 8 - 19 * 13 / 8 is 242 -
  // 30 = 212, while 130 * 13 / 8 is 211.
  EXPECT_EQ(last.extent.bottom, (19 + 130) * dialog_test::kBaseY / 8 - 19 * dialog_test::kBaseY / 8);
}

TEST_F(PreferenceDlgTest, EachTypeIsEditedByItsOwnEditorAndWrittenIntoTheSet) {
  struct Case {
    const char* entry;
    const char* editor;
    std::vector<DialogStep> steps;
    std::string stored;
  };
  char chosenColour[16];
  std::snprintf(chosenColour, sizeof chosenColour, "%u", static_cast<unsigned>(platform::BasicColour(3)));
  // The rows run in order on one set, and since each run ends with OK, an accepted edit is what a
  // later row starts from. The two "Point Size" rows enter 201 and 2, the limits themselves, to
  // show that the range includes both ends.
  const Case cases[] = {
      {"Grid On/Off", kBoolPrefsTemplate, {DialogStep::Click(103), DialogStep::Click(IDOK)}, "0"},
      {"Border Color",
       platform::kChooseColorTemplate,
       {DialogStep::Click(platform::kColourBasicFirst + 3), DialogStep::Click(IDOK)},
       chosenColour},
      {"Point Size", kNumPrefsTemplate, {setText(101, "201"), DialogStep::Click(IDOK)}, "201/2/201"},
      {"Point Size", kNumPrefsTemplate, {setText(101, "2"), DialogStep::Click(IDOK)}, "2/2/201"},
      {"Line Width", kNumPrefsTemplate, {setText(101, "2.5"), DialogStep::Click(IDOK)},
       "2.500000/0.100000/100.000000"},
      // 12 points is a height of -16: the font's own, so only the colour changes.
      {"Axis Labels",
       platform::kChooseFontTemplate,
       {DialogStep::SelectItems(platform::kFontColourCombo, {9}), DialogStep::Click(IDOK)},
       "255, 0, 0, -16, 0, 0, 0, 400, 0, 0, 0, 0, 3, 2, 1, 34, Arial"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    platform::QueueDialogScript(c.editor, c.steps);
    run({selectPlot(), editEntry(c.entry), DialogStep::Click(IDOK)});
    EXPECT_EQ(closedWith(c.editor), IDOK);
    EXPECT_EQ(stored(c.entry), c.stored);
  }
}

TEST_F(PreferenceDlgTest, AnUnsignedNumberRefusesAFractionAndAValueOutOfRange) {
  // All four tries happen in one editor, which stays open after a refusal. 3.5 is refused as a
  // fraction, 1 and 202 as just outside 2 to 201, and 7 is taken, so three messages are expected,
  // the last two with the same text.
  platform::QueueDialogScript(kNumPrefsTemplate, {setText(101, "3.5"), DialogStep::Click(IDOK), noteBox(),
                                                  setText(101, "1"), DialogStep::Click(IDOK), noteBox(),
                                                  setText(101, "202"), DialogStep::Click(IDOK), noteBox(),
                                                  setText(101, "7"), DialogStep::Click(IDOK)});
  run({selectPlot(), editEntry("Point Size"), DialogStep::Click(IDOK)});
  EXPECT_EQ(boxes, (std::vector<std::string>{SlvGetStr(10030), SlvGetStr(10031), SlvGetStr(10031)}));
  EXPECT_EQ(stored("Point Size"), "7/2/201");
}

TEST_F(PreferenceDlgTest, TheNumberEditorShowsTheValueAndRangeOfItsType) {
  std::string unsignedEdit, unsignedRange, floatEdit, floatRange;
  auto note = [](std::string& edit, std::string& range) {
    return DialogStep::Inspect([&edit, &range](HWND dialog) {
      char text[64] = {};
      GetDlgItemText(dialog, 101, text, sizeof text);
      edit = text;
      GetDlgItemText(dialog, 103, text, sizeof text);
      range = text;
    });
  };
  // Two scripts for one template are used in the order they were queued, so "Point Size" must be
  // edited before "Line Width" in the run below.
  platform::QueueDialogScript(kNumPrefsTemplate, {note(unsignedEdit, unsignedRange)});
  platform::QueueDialogScript(kNumPrefsTemplate, {note(floatEdit, floatRange)});
  run({selectPlot(), editEntry("Point Size"), editEntry("Line Width"), DialogStep::Click(IDOK)});
  EXPECT_EQ(unsignedEdit, "9");
  EXPECT_EQ(unsignedRange, "( 2 - 201 )");
  EXPECT_EQ(floatEdit, "1.000000");
  EXPECT_EQ(floatRange, "( 0.10 - 100.00 )");
  EXPECT_EQ(stored("Point Size"), "9/2/201");  // closed unanswered
}

TEST_F(PreferenceDlgTest, AColourSequenceEditedToThreeColoursIsStoredAsEightInOrder) {
  // The higher index goes first: taking out 4 leaves 0 to 3 in place, so 3 is then the last of
  // four and 0 to 2 remain. Those three colours repeat from the start until eight are filled: 1 2
  // 3 1 2 3 1 2.
  platform::QueueDialogScript(kColorSequenceTemplate,
                              {DialogStep::SelectItems(102, {4}), DialogStep::Click(105),
                               DialogStep::SelectItems(102, {3}), DialogStep::Click(105), DialogStep::Click(IDOK)});
  run({selectPlot(), editEntry("Class Colors"), DialogStep::Click(IDOK)});
  EXPECT_EQ(stored("Class Colors"), "255/65280/16711680/255/65280/16711680/255/65280");
}

TEST_F(PreferenceDlgTest, IntegersFileListsAndTransformsEditNothingButTheListIsSavedAndPreviewed) {
  // "Offset" is in the section already; the other three lines are put into the list by the step
  // below. None of the four may open an editor.
  for (const char* entry : {"Offset", "Files", "Transforms", "Other"}) {
    SCOPED_TRACE(entry);
    size_t previewsBefore = 0;
    run({selectPlot(), DialogStep::Inspect([&](HWND dialog) {
           HWND list = GetDlgItem(dialog, 102);
           for (const char* line : {"Files\tL\ta.slv", "Transforms\tX\tnone", "Other\tQ\t1"})
             SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
           // A value put straight into the list reaches the set only by the save after the edit.
           LRESULT at = SendMessage(list, LB_FINDSTRING, static_cast<WPARAM>(-1),
                                    reinterpret_cast<LPARAM>("Point Size\t"));
           SendMessage(list, LB_DELETESTRING, static_cast<WPARAM>(at), 0);
           SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Point Size\tU\t7/2/201"));
           // Counted after the list has been changed, so that a higher count later can come from
           // the edit step and not from selecting the view.
           previewsBefore = previews.size();
         }),
         editEntry(entry), DialogStep::Inspect([&](HWND) { EXPECT_GT(previews.size(), previewsBefore); }),
         DialogStep::Click(IDOK)});
    EXPECT_EQ(platform::DialogRuns().size(), 1u) << "no editor opened";
    EXPECT_EQ(stored("Point Size"), "7/2/201");
    EXPECT_EQ(stored("Offset"), "3/-5/5");
    EXPECT_EQ(stored("Files"), "<missing>");
    // Puts the old value back so that the next pass has to write 7/2/201 itself; otherwise its
    // check would pass on what this one left.
    qemUserPrefUIntSet(slvtest::kPlot, "Point Size", "9/2/201");
    platform::ClearDialogRuns();
  }
}

TEST_F(PreferenceDlgTest, RestoreDefaultTakesBackTheSelectedViewOrWithNoneEveryView) {
  qemUserPrefUIntSet(slvtest::kPlot, "Point Size", "50/2/201");
  std::string shown;
  // With the plot selected, button 103 restores that view alone: "Point Size" goes from 50 back to
  // 9 while the Table's "Column Width" keeps its 5.
  run({selectPlot(), DialogStep::Click(103), DialogStep::Inspect([&](HWND dialog) {
         for (const std::string& line : lines(GetDlgItem(dialog, 102)))
           if (line.rfind("Point Size\t", 0) == 0) shown = line;
       }),
       DialogStep::Click(IDOK)});
  EXPECT_EQ(shown, "Point Size\tU\t9/2/201");
  EXPECT_EQ(storedText("Table", "Column Width"), "5/1/16");

  qemUserPrefUIntSet(slvtest::kPlot, "Point Size", "50/2/201");
  std::vector<std::string> views;
  // No view is selected in this run, so the same button restores them all, and "Column Width"
  // drops from 5 to 1. It also reloads the view list, which is how the view created here comes to
  // be shown.
  run({DialogStep::Inspect([this](HWND) {
         // A kind added to the catalogue shows only once the view list is reloaded.
         qemLibraryState().views->Create(8, new slvtest::PreviewView(8, "Notes", previews));
       }),
       DialogStep::Click(103), DialogStep::Inspect([&](HWND dialog) { views = lines(GetDlgItem(dialog, 101)); }),
       DialogStep::Click(IDOK)});
  std::sort(views.begin(), views.end());
  EXPECT_EQ(views, (std::vector<std::string>{"2D Plot", "Notes", "Table"}));
  EXPECT_EQ(stored("Point Size"), "9/2/201");
  EXPECT_EQ(storedText("Table", "Column Width"), "1/1/16");
}

TEST_F(PreferenceDlgTest, EnterSelectsInTheViewListAndEditsInTheAttributeList) {
  platform::QueueDialogScript(kBoolPrefsTemplate, {DialogStep::Click(103), DialogStep::Click(IDOK)});
  std::vector<std::string> listed;
  run({DialogStep::Inspect([](HWND dialog) {
         HWND views = GetDlgItem(dialog, 101);
         SetFocus(views);
         SendMessage(views, LB_SETCARETINDEX, static_cast<WPARAM>(viewIndex(dialog, "Table")), 0);
       }),
       DialogStep::Key(VK_RETURN), DialogStep::Inspect([&](HWND dialog) { listed = lines(GetDlgItem(dialog, 102)); }),
       selectPlot(), DialogStep::Inspect([](HWND dialog) {
         HWND list = GetDlgItem(dialog, 102);
         SetFocus(list);
         // Counted from 0 in the sorted list: Axis Labels, Border Color, Class Colors, Grid
         // On/Off. A new entry that sorts before the switch would shift this index.
         SendMessage(list, LB_SETCARETINDEX, 3, 0);  // "Grid On/Off"
       }),
       DialogStep::Key(VK_RETURN), DialogStep::Click(IDOK)});
  EXPECT_EQ(listed, (std::vector<std::string>{"Column Width\tU\t5/1/16"}));
  EXPECT_EQ(previews.front().view, 6u);
  EXPECT_EQ(closedWith(kBoolPrefsTemplate), IDOK);
  EXPECT_EQ(stored("Grid On/Off"), "0");
}

TEST_F(PreferenceDlgTest, WithNoActiveSetTheDialogSaysSoAndClosesWithoutASnapshot) {
  ASSERT_TRUE(qemUserPrefDelete(slvtest::kStartSet));
  ASSERT_EQ(active(), "");
  run({DialogStep::Click(IDOK)});
  platform::MessageBoxRequest box = platform::LastMessageBoxRequest();
  EXPECT_EQ(box.caption, "Missing Preferences");
  EXPECT_EQ(box.text, "No active preference set found.  Preference editing can not proceed.");
  EXPECT_EQ(box.style & 0xF0u, static_cast<unsigned>(MB_ICONEXCLAMATION));
  EXPECT_EQ(closedWith(kPreferTemplate), IDCANCEL);
  EXPECT_FALSE(fs::exists(setFile(kPrefSnapshotSet)));
  EXPECT_EQ(active(), "");
}

TEST_F(PreferenceDlgTest, ASwitchLineWithoutItsValueIsDeclaredAndLeftAsItWas) {
  bool openedAtFalse = false;
  // With no value to read, the editor is expected to open at False, control 103. The script ends
  // without a click, so nothing is accepted and the line must stay as it was.
  platform::QueueDialogScript(kBoolPrefsTemplate, {DialogStep::Inspect([&](HWND dialog) {
                                openedAtFalse = IsDlgButtonChecked(dialog, 103) == BST_CHECKED &&
                                                IsDlgButtonChecked(dialog, 102) != BST_CHECKED;
                              })});
  std::vector<std::string> after;
  run({selectPlot(), DialogStep::Inspect([](HWND dialog) {
         SendMessage(GetDlgItem(dialog, 102), LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Grid\tB"));
       }),
       editEntry("Grid"), DialogStep::Inspect([&](HWND dialog) { after = lines(GetDlgItem(dialog, 102)); }),
       DialogStep::Click(IDOK)});
  EXPECT_TRUE(Posted("PreferenceDlg::GetBool (iElem) failed with a missing tab in the ElemLB."));
  EXPECT_EQ(err_IsError(), nullptr) << "a message, never pending";
  EXPECT_TRUE(openedAtFalse);
  EXPECT_NE(std::find(after.begin(), after.end(), "Grid\tB"), after.end());
  EXPECT_EQ(stored("Grid"), "<missing>");
}

TEST_F(PreferenceDlgTest, ASetThatCannotBeWrittenOnOkKeepsTheDialogAndTheSnapshot) {
  const fs::path file = setFile(slvtest::kStartSet);
  ULONG boxesBefore = platform::MessageBoxCount();
  ULONG boxesOnFailure = 0;
  // A directory in place of the set's file, itself not empty, makes writing to that path fail. The
  // first OK must then show one message and leave the dialog open. Once remove_all has cleared the
  // path, the second OK has to write the file anew, which expectClosedState() confirms.
  run({selectPlot(), DialogStep::Inspect([&](HWND) {
         fs::remove(file);
         fs::create_directories(file / "kept");
       }),
       DialogStep::Click(IDOK), DialogStep::Inspect([&](HWND) {
         boxesOnFailure = platform::MessageBoxCount() - boxesBefore;
         fs::remove_all(file);
       }),
       expectOpenState(), DialogStep::Click(IDOK)});
  EXPECT_EQ(boxesOnFailure, 1u);
  EXPECT_EQ(closedWith(kPreferTemplate), IDOK);
  expectClosedState();
}

TEST_F(PreferenceDlgTest, CancelBringsBackWhatWasAcceptedWhileOpen) {
  platform::QueueDialogScript(kBoolPrefsTemplate, {DialogStep::Click(103), DialogStep::Click(IDOK)});
  std::string whileOpen;
  run({selectPlot(), editEntry("Grid On/Off"), DialogStep::Inspect([&](HWND) { whileOpen = stored("Grid On/Off"); }),
       DialogStep::Click(IDCANCEL)});
  EXPECT_EQ(whileOpen, "0");
  EXPECT_EQ(stored("Grid On/Off"), "1");
  expectClosedState();
  // Loading the start set from its file again shows that the file, and not just the set in memory,
  // still holds the old value.
  ASSERT_TRUE(qemUserPrefLoad(slvtest::kStartSet));
  EXPECT_EQ(stored("Grid On/Off"), "1");
}

}  // namespace
