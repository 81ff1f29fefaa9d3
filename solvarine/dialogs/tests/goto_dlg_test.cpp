/*
 * Plays scripts against GotoDlg and checks which column and row it answers in pair, by typing, by
 * picking from a list and by switching between names and numbers. List 203 and edit 201 belong to
 * columns and give pair[0], while list 204 and edit 202 belong to rows and give pair[1]. NameBtn
 * lives outside the dialog and carries the choice of names or numbers from one run to the next.
 */
#include "solvarine/dialogs/goto_dlg.h"

#include <gtest/gtest.h>

#include "platform/user/dialog.h"
#include "platform/user/window.h"
#include "solvarine/dialogs/tests/table_dialog_fixture.h"

namespace {

using platform::DialogStep;
using slvtest::names;

class GotoDlgTest : public slvtest::TableDialogFixture {
 protected:
  void SetUp() override {
    TableDialogFixture::SetUp();
    // NameBtn outlives each dialog, so a test that ends with numbers chosen would otherwise change
    // what the next one shows.
    NameBtn = true;
  }
  void TearDown() override {
    for (MvNames* n : {rowNames, columnNames, rowNumbers, columnNumbers}) n->Release();
    TableDialogFixture::TearDown();
  }
  int run(const std::vector<DialogStep>& steps) {
    platform::ClearDialogRuns();
    platform::QueueDialogScript(kGotoDlgTemplate, steps);
    return GotoDlg(pair, rowNames, columnNames, rowNumbers, columnNumbers, nullptr, nullptr).Execute();
  }
  // Typed text is added to what the edit holds, as "B" then "q" gives "Bq", so a test empties the
  // edit before it types a new word.
  static DialogStep clearEdit(int id) {
    return DialogStep::Inspect([id](HWND hwnd) { SetDlgItemText(hwnd, id, ""); });
  }

  MvNames* rowNames = names({"S1", "S2", "S3", "S4"});
  MvNames* columnNames = names({"alpha", "Gamma", "beta", "Bravo"});
  MvNames* rowNumbers = names({"1", "2", "3", "4"});
  MvNames* columnNumbers = names({"1", "2", "3", "4"});
  ULONG pair[2] = {7, 7};
};

TEST_F(GotoDlgTest, OkWithoutAChangeAnswersTheFirstColumnAndRowUnderTheNameLabels) {
  EXPECT_EQ(run({DialogStep::Click(IDOK)}), IDOK);
  EXPECT_EQ(pair[0], 1u);
  EXPECT_EQ(pair[1], 1u);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.caption, lang(15169));
  EXPECT_EQ(text(r, 208), lang(15172));
  EXPECT_EQ(text(r, 209), lang(15174));
  EXPECT_EQ(text(r, 206), lang(15170));
  EXPECT_EQ(text(r, 207), lang(15171));
  EXPECT_EQ(text(r, 201), "alpha");
  EXPECT_EQ(text(r, 202), "S1");
  EXPECT_EQ(r.Control(203)->items, (std::vector<std::string>{"alpha", "Gamma", "beta", "Bravo"}));
  EXPECT_EQ(r.Control(206)->check, static_cast<int>(BST_CHECKED));
  EXPECT_FALSE(r.Control(9)->shown);
  EXPECT_TRUE(NameBtn);
}

TEST_F(GotoDlgTest, TypingSelectsByWholeTextThenPrefixIgnoringCaseAndAMissKeepsTheSelection) {
  std::vector<int> seen;
  auto selection = [&seen](HWND hwnd) {
    seen.push_back(static_cast<int>(SendDlgItemMessage(hwnd, 203, LB_GETCURSEL, 0, 0)));
  };
  // "B" selects item 2, "beta", the first with that prefix. "Bq" fits nothing and leaves 2
  // selected, then "bravo" selects item 3. "GAM" finds "Gamma" at item 1, which is answered as
  // column 2 because pair counts from 1.
  EXPECT_EQ(run({clearEdit(201), DialogStep::Type(201, "B"), DialogStep::Inspect(selection),
                 DialogStep::Type(201, "q"), DialogStep::Inspect(selection), clearEdit(201),
                 DialogStep::Type(201, "bravo"), DialogStep::Inspect(selection), clearEdit(201),
                 DialogStep::Type(201, "GAM"), DialogStep::Click(IDOK)}),
            IDOK);
  EXPECT_EQ(seen, (std::vector<int>{2, 2, 3}));  // "beta" before "Bravo"; "Bq" matches nothing
  EXPECT_EQ(pair[0], 2u);
  EXPECT_EQ(pair[1], 1u);
}

TEST_F(GotoDlgTest, APickInAListPutsItsTextIntoTheEditAndIsTheAnswer) {
  EXPECT_EQ(run({DialogStep::SelectItems(204, {2}), DialogStep::SelectItems(203, {3}), DialogStep::Click(IDOK)}),
            IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(text(r, 202), "S3");
  EXPECT_EQ(text(r, 201), "Bravo");
  EXPECT_EQ(pair[0], 4u);
  EXPECT_EQ(pair[1], 3u);
}

TEST_F(GotoDlgTest, NumbersChosenWithOkAreShownNextTimeAndCancelKeepsTheChoice) {
  ASSERT_EQ(run({DialogStep::Click(207), DialogStep::SelectItems(204, {1}), DialogStep::Click(IDOK)}), IDOK);
  EXPECT_FALSE(NameBtn);
  EXPECT_EQ(pair[1], 2u);
  // Names are clicked here but the dialog is cancelled, so the third run must still open with the
  // numbers that the first run stored with OK.
  ASSERT_EQ(run({DialogStep::Click(206), DialogStep::Click(IDCANCEL)}), IDCANCEL);
  EXPECT_FALSE(NameBtn);
  ASSERT_EQ(run({DialogStep::Click(IDOK)}), IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.Control(207)->check, static_cast<int>(BST_CHECKED));
  EXPECT_EQ(r.Control(204)->items, (std::vector<std::string>{"1", "2", "3", "4"}));
  EXPECT_EQ(text(r, 208), lang(15173));
  EXPECT_EQ(text(r, 209), lang(15175));
  EXPECT_FALSE(NameBtn);
}

TEST_F(GotoDlgTest, ThePlacementIsStoredOnOkAndNotOnCancel) {
  expectPlacementStoredOnOkOnly("GoTo Dialog", [this](const std::vector<DialogStep>& steps) { run(steps); });
}

}  // namespace
