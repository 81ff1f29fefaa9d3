/*
 * Runs the sort dialog on a word of offered kinds and checks which choices it enables, the word it
 * leaves behind and when its window place is stored. The helper answer() queues the steps,
 * executes the dialog on a counted word and returns what the word holds afterwards.
 */
#include "solvarine/dialogs/sort_dlg.h"

#include <gtest/gtest.h>

#include "solvarine/dialogs/tests/table_dialog_fixture.h"
#include "velmar/data/ulong.h"

namespace {

using platform::DialogStep;

class SortDlgTest : public slvtest::TableDialogFixture {
 protected:
  // The word the dialog answers for the incoming one and the steps before OK.
  ULONG answer(ULONG offered, std::vector<DialogStep> steps, int* closing = nullptr) {
    // The word lives on the stack, so the reference taken here covers the dialog's use of it and
    // is given back with DecRef before the word goes out of scope.
    Ulong word(offered);
    word.AddRef();
    // Cleared on each call, so that onlyRun() finds one record even inside a loop.
    platform::ClearDialogRuns();
    platform::QueueDialogScript(kSortDlgTemplate, steps);
    int id = SortDlg(&word, nullptr, nullptr).Execute();
    if (closing) *closing = id;
    ULONG out = word.Get();
    word.DecRef();
    return out;
  }
};

TEST_F(SortDlgTest, TheOfferedKindsAreEnabledAndTheFirstOfThemChecked) {
  // Controls 203 to 206 stand for the bits 1, 2, 4 and 8: 10 is 2 + 8, so 204 and 206 are enabled
  // and 204 is checked.
  const struct {
    ULONG offered;
    std::vector<bool> enabled;  // 203..206
    int checked;
  } cases[] = {{4, {false, false, true, false}, 205},
               {15, {true, true, true, true}, 203},
               {10, {false, true, false, true}, 204}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.offered);
    answer(c.offered, {DialogStep::Click(IDCANCEL)});
    platform::DialogRun r = onlyRun();
    for (int id = 203; id <= 206; ++id) {
      EXPECT_EQ(r.Control(id)->enabled, c.enabled[static_cast<size_t>(id - 203)]) << id;
      EXPECT_EQ(r.Control(id)->check == static_cast<int>(BST_CHECKED), id == c.checked) << id;
    }
    EXPECT_EQ(r.Control(201)->check, static_cast<int>(BST_CHECKED));
    EXPECT_FALSE(r.Control(9)->shown);
  }
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.caption, lang(15400));
  EXPECT_EQ(text(r, 203), lang(14016));
  EXPECT_EQ(text(r, 205), lang(14015));
  EXPECT_EQ(text(r, 202), lang(15406));
}

TEST_F(SortDlgTest, OkAnswersOneKindWithTheOrder) {
  int closing = 0;
  // The answer is one kind bit plus 0x10, or 0x20 once 202 is clicked: 206 gives 8, so 0x28.
  // Cancel leaves the offered word as it was.
  EXPECT_EQ(answer(15, {DialogStep::Click(206), DialogStep::Click(202), DialogStep::Click(IDOK)}, &closing), 0x28u);
  EXPECT_EQ(closing, IDOK);
  EXPECT_EQ(answer(15, {DialogStep::Click(IDOK)}), 0x11u);
  EXPECT_EQ(answer(4, {DialogStep::Click(IDOK)}), 0x14u);
  EXPECT_EQ(answer(15, {DialogStep::Click(202), DialogStep::Click(IDCANCEL)}, &closing), 15u);
  EXPECT_EQ(closing, IDCANCEL);
}

TEST_F(SortDlgTest, ThePlacementIsStoredOnOkAndNotOnCancel) {
  expectPlacementStoredOnOkOnly("Sort Dialog", [this](const std::vector<DialogStep>& steps) { answer(15, steps); });
}

}  // namespace
