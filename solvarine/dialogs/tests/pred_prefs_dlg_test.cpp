/*
 * Runs the prediction options dialog from scripts and checks what its OK leaves in one preference
 * section. A test may first store entries for the dialog to open on, then queues its steps through
 * run and reads the section back, as numbers or as stored text. The dialog has a classification
 * and a regression group, and OK stores the first before it checks the second, so a refusal can
 * leave one group stored. Refusals are noted by steps inside the script, while the dialog is still
 * open.
 */
#include "solvarine/dialogs/pred_prefs_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "qem/algorithms/option_texts.h"
#include "solvarine/dialogs/tests/pref_dialog_fixture.h"
#include "velmar/data/mv_name.h"

namespace {

using platform::DialogStep;
// Keys under this section must be spelled just as the dialog stores them, "Classfication" in some
// and "Classification" in others; another spelling is another entry.
constexpr char kSection[] = "Prediction Options";

class PredPrefsDlgTest : public slvtest::PrefDialogFixture {
 protected:
  // Makes a new dialog for each call, so it opens on what the preferences hold at that moment. The
  // script must be queued before Execute, which returns only when the dialog has closed.
  int run(std::vector<DialogStep> steps) {
    PredPrefsDlg dialog(&owner, &module);
    platform::QueueDialogScript(kPredPrefsTemplate, std::move(steps));
    return dialog.Execute();
  }
  std::string entry(const char* key) { return Took(qemUserPrefStrGen(kSection, key, "")); }
  // The text gives a default, a lowest and a highest value. 99 here and 0.2 below are values no
  // test expects, so a default cannot pass for a stored entry.
  ULONG number(const char* key) { return qemUserPrefUIntGet(kSection, key, "99/0/99"); }
  float probability(const char* key) { return qemUserPrefFloatGet(kSection, key, "0.2/0.0001/0.9999"); }
  // A refusal must put the user back in the edit at fault with its whole text selected, ready to
  // be typed over. This has to be a step, as focus and selection are gone once the dialog closes.
  DialogStep expectFocusSelected(int id) {
    return DialogStep::Inspect([id](HWND hwnd) {
      HWND edit = GetDlgItem(hwnd, id);
      EXPECT_EQ(GetFocus(), edit);
      // With no pointers given, the message packs the start into the low word of its result and
      // the end into the high word.
      LRESULT sel = SendMessage(edit, EM_GETSEL, 0, 0);
      char text[64];
      int length = GetWindowText(edit, text, sizeof text);
      EXPECT_EQ(LOWORD(static_cast<uintptr_t>(sel)), 0);
      EXPECT_EQ(HIWORD(static_cast<uintptr_t>(sel)), static_cast<unsigned>(length));
    });
  }
};

TEST_F(PredPrefsDlgTest, OpensOnTheReadersValuesAndOkStoresBothWindowsOdd) {
  std::string shownProbability, shownMask;
  std::vector<std::string> types;
  EXPECT_EQ(run({DialogStep::Inspect([&](HWND hwnd) {
                   char text[64];
                   GetDlgItemText(hwnd, 102, text, sizeof text);
                   shownProbability = text;
                   GetDlgItemText(hwnd, 109, text, sizeof text);
                   shownMask = text;
                 }),
                 DialogStep::Click(IDOK)}),
            IDOK);
  EXPECT_EQ(shownProbability, "0.950000");
  EXPECT_EQ(shownMask, "Mask");
  std::vector<platform::DialogRun> runs = platform::DialogRuns();
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_TRUE(runs[0].failedSteps.empty()) << runs[0].failedSteps.size();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(runs[0].caption, SlvGetStr(15430));
  // An item's place is the number stored as the type: 3 is "Direct" and 4 is "Piecewise" in the
  // tests below.
  EXPECT_EQ(runs[0].Control(104)->items,
            (std::vector<std::string>{"None", "Additive", "Multiplicative", "Direct", "Piecewise"}));
  // The edit shows the window as read, 0, yet OK stores 1: an even window goes up to the next odd
  // number.
  EXPECT_EQ(runs[0].Control(110)->text, "0");
  EXPECT_EQ(GetPdtClassificationAdjustWindow(), 1u);
  EXPECT_EQ(GetPdtRegressionAdjustWindow(), 1u);
  // An entry is stored with its bounds, as value/lowest/highest.
  EXPECT_EQ(storedText(kSection, "Classfication Adjust Window"), "1/0/1000");
  EXPECT_EQ(storedText(kSection, "Regression Adjust Window"), "1/0/1000");
  EXPECT_EQ(storedText(kSection, "Regression Adjust Type"), "0/0/4");
  EXPECT_EQ(storedText(kSection, "Classfication Probability"), "0.950000/0.000100/0.999900");
  EXPECT_EQ(entry("Regression Adjust Mask Var"), "Mask");
  // The default passed is true, so false can only come from the stored entry.
  EXPECT_FALSE(qemUserPrefBoolGet(kSection, "Classification Augment Sample Resid No=0, Yes=1", true));
  // The dialog's own entry is written once OK succeeds; the refused run further down finds it
  // missing.
  EXPECT_NE(storedText("Solvarine", "Prediction Prefs Dialog"), "<missing>");
}

TEST_F(PredPrefsDlgTest, ProbabilitiesAtTheBoundsAreRefusedWithTheEditSelected) {
  // A value must clear a bound by more than a sliver. 0.0001005 lies 0.0000005 above the lower
  // bound and is refused, while 0.000105 lies 0.000005 above and is taken. Text after the number
  // is ignored, so " 0.25 kg" reads as 0.25.
  struct Case {
    const char* text;
    bool accepted;
  } cases[] = {{"0.9999", false}, {"0.0001", false}, {"0.5", true},     {"0.99985", true},  {"0.99995", false},
               {"0.000105", true}, {"0.0001005", false}, {"x", false}, {"nan", false}, {" 0.25 kg", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    boxes.clear();
    // The steps after OK matter only for a refused value; an accepted one closes the dialog at OK,
    // and boxes stays empty.
    int closed = run({setText(107, c.text), DialogStep::Click(IDOK), noteBox(MB_ICONEXCLAMATION),
                      expectFocusSelected(107), DialogStep::Click(IDCANCEL)});
    EXPECT_EQ(closed, c.accepted ? IDOK : IDCANCEL);
    if (!c.accepted) {
      EXPECT_EQ(boxes, std::vector<std::string>{SlvGetStr(10031)});
    }
  }
  // Accepted values overwrite one another, so this is the last case's 0.25. A case added after it
  // would change the result.
  EXPECT_EQ(storedText(kSection, "Regression Probability"), "0.250000/0.000100/0.999900");
}

TEST_F(PredPrefsDlgTest, PiecewiseWindowsAreMadeOddOrRefused) {
  // Type 4 must be stored before the dialog opens, since the script itself does not pick a type.
  qemUserPrefUIntSet(kSection, "Classfication Adjust Type", "4/0/4");
  qemUserPrefUIntSet(kSection, "Regression Adjust Type", "4/0/4");
  // A classification window of 4 is raised to 5, but a regression window of 2 is refused, not
  // raised to 3. After the correction the second OK goes through.
  EXPECT_EQ(run({setText(110, "4"), setText(111, "2"), DialogStep::Click(IDOK), noteBox(MB_ICONEXCLAMATION),
                 expectFocusSelected(111), setText(111, "3"), DialogStep::Click(IDOK)}),
            IDOK);
  EXPECT_EQ(boxes, std::vector<std::string>{SlvGetStr(10031)});
  EXPECT_EQ(number("Classfication Adjust Window"), 5u);
  EXPECT_EQ(number("Regression Adjust Window"), 3u);
  EXPECT_EQ(number("Classfication Adjust Type"), 4u);
}

TEST_F(PredPrefsDlgTest, DirectKeepsTheWindowReadWhateverTheEditHolds) {
  qemUserPrefUIntSet(kSection, "Classfication Adjust Type", "3/0/4");
  qemUserPrefUIntSet(kSection, "Classfication Adjust Window", "7/0/1000");
  // "x" is no number, yet OK is not refused: under type 3 the edit is not consulted and the stored
  // 7 stays.
  EXPECT_EQ(run({setText(110, "x"), DialogStep::Click(IDOK)}), IDOK);
  EXPECT_EQ(number("Classfication Adjust Window"), 7u);
  EXPECT_EQ(number("Classfication Adjust Type"), 3u);
}

TEST_F(PredPrefsDlgTest, AnInvalidRegressionGroupKeepsTheStoredClassificationAndTheDialogOpen) {
  // 1.5 is no valid probability, so OK stops at the regression group. The script has no closing
  // step, and a dialog left open at its end answers IDCANCEL.
  EXPECT_EQ(run({setText(102, "0.5"), setText(105, "Keep"), DialogStep::Click(112), setText(107, "1.5"),
                 DialogStep::Click(IDOK), noteBox(MB_ICONEXCLAMATION)}),
            IDCANCEL);
  EXPECT_EQ(boxes, std::vector<std::string>{SlvGetStr(10031)});
  // The classification group was stored before the regression group was checked, and closing
  // without a successful OK does not take it back.
  EXPECT_FLOAT_EQ(probability("Classfication Probability"), 0.500000f);
  EXPECT_EQ(entry("Classfication Adjust Mask Var"), "Keep");
  EXPECT_EQ(storedText("Solvarine", "Prediction Prefs Dialog"), "<missing>");
  EXPECT_TRUE(qemUserPrefBoolGet(kSection, "Classification Category Mean for Adjust No=0, Yes=1", false));
  // The refused 1.5 was not written; this is the value the dialog opened on.
  EXPECT_FLOAT_EQ(probability("Regression Probability"), 0.950000f);
}

TEST_F(PredPrefsDlgTest, CancelWritesNothing) {
  EXPECT_EQ(run({setText(102, "0.5"), DialogStep::Click(IDCANCEL)}), IDCANCEL);
  EXPECT_FLOAT_EQ(probability("Classfication Probability"), 0.950000f);  // made by the reader
  // A missing entry would read as 99 and an OK would have stored 1, so 0 is the entry as reading
  // made it at opening.
  EXPECT_EQ(number("Classfication Adjust Window"), 0u);
}

}  // namespace
