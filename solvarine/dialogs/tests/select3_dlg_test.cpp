// The plot axis selection dialog: the list and the three edits, Set X/Y/Z, and the check at OK.
#include "solvarine/dialogs/select3_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/list_box.h"
#include "solvarine/dialogs/tests/plot_dialog_fixture.h"

namespace {

using platform::DialogStep;
using slvtest::names;

constexpr int kList = 201, kSetX = 202, kXEdit = 203, kSetY = 204, kYEdit = 205, kSetZ = 206, kZEdit = 207;

// An axis value is a line of the list: 0 is "Index" and 1 to 3 are the default names in order. The
// axes array is both input and output of the dialog, and Z starts at 77, a line no list here has,
// so a write to it would show.
class Select3DlgTest : public slvtest::PlotDialogFixture {
 protected:
  void TearDown() override {
    if (names_) names_->Release();
    PlotDialogFixture::TearDown();
  }
  int run(const std::vector<DialogStep>& steps, bool threeD, const std::vector<std::string>& texts = {"Na", "Mg", "Fe"}) {
    // The names are reference counted: the list from an earlier run is released before it is
    // replaced, and TearDown() releases the last one.
    if (names_) names_->Release();
    names_ = names(texts);
    platform::QueueDialogScript(kSelect3DlgTemplate, steps);
    return Select3Dlg(names_, axes, threeD, nullptr, nullptr).Execute();
  }
  int axes[3] = {0, 2, 77};
  MvNames* names_ = nullptr;
};

TEST_F(Select3DlgTest, TwoAxesHideTheZControlsAndNeitherCheckNorWriteZ) {
  EXPECT_EQ(run({DialogStep::Click(IDOK)}, false), IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.caption, lang(15370));
  EXPECT_EQ(items(r, kList), (std::vector<std::string>{"Index", "Na", "Mg", "Fe"}));
  EXPECT_EQ(r.Control(kList)->selection, std::vector<int>{0});
  EXPECT_EQ(text(r, kXEdit), "Index");
  EXPECT_EQ(text(r, kYEdit), "Mg");
  EXPECT_EQ(text(r, kZEdit), "");
  for (int id : {kSetZ, kZEdit, 208, 209}) {
    EXPECT_FALSE(r.Control(id)->shown) << id;
    EXPECT_FALSE(r.Control(id)->enabled) << id;
  }
  EXPECT_EQ(axes[0], 0);
  EXPECT_EQ(axes[1], 2);
  EXPECT_EQ(axes[2], 77);  // out of any list, yet not checked
}

TEST_F(Select3DlgTest, SetPutsTheSelectedLineOnItsAxisAndWithoutASelectionChangesNothing) {
  // Selecting -1 clears the selection, so the click on Set X that follows has no line to take.
  auto noSelection = DialogStep::Inspect([](HWND hwnd) { SendDlgItemMessage(hwnd, kList, LB_SETCURSEL, -1, 0); });
  EXPECT_EQ(run({noSelection, DialogStep::Click(kSetX), DialogStep::SelectItems(kList, {3}), DialogStep::Click(kSetY),
                 DialogStep::Click(IDOK)},
                false),
            IDOK);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(text(r, kXEdit), "Index");
  EXPECT_EQ(text(r, kYEdit), "Fe");
  EXPECT_EQ(axes[0], 0);
  EXPECT_EQ(axes[1], 3);
}

TEST_F(Select3DlgTest, NamesWithoutTextAreLeftOutOfTheList) {
  axes[1] = 2;
  run({DialogStep::Click(IDCANCEL)}, false, {"Na", "", "Fe"});
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(items(r, kList), (std::vector<std::string>{"Index", "Na", "Fe"}));
  EXPECT_EQ(text(r, kYEdit), "Fe");
}

TEST_F(Select3DlgTest, AnAxisWithoutAListLineFailsWithItsOwnTextUntilSet) {
  // With three names the valid lines are 0 to 3, so 4 is the first one past the end and -1 lies
  // below the start. The message numbers follow the axes from 10024, so 10025 - 10024 = 1 means
  // the Y axis.
  struct Case {
    int axes[3];
    bool threeD;
    unsigned text;
  } cases[] = {{{9, 1, 1}, false, 10024}, {{1, 4, 1}, false, 10025}, {{1, 1, 9}, true, 10026}, {{1, -1, 1}, true, 10025}};
  const int setOf[3] = {kSetX, kSetY, kSetZ};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::copy(c.axes, c.axes + 3, axes);
    int failing = static_cast<int>(c.text - 10024);
    std::string message;
    int closed = 0;
    ULONG boxes = boxesDuring(
        [&] {
          closed = run({DialogStep::Click(IDOK), DialogStep::SelectItems(kList, {2}), DialogStep::Click(setOf[failing]),
                        DialogStep::Click(IDOK)},
                       c.threeD);
        },
        &message);
    EXPECT_EQ(boxes, 1u);
    EXPECT_EQ(message, lang(c.text));
    EXPECT_EQ(closed, IDOK);
    EXPECT_EQ(axes[failing], 2);
  }
}

TEST_F(Select3DlgTest, ThreeAxesSetZAndCancelLeavesTheRecord) {
  axes[2] = 1;
  EXPECT_EQ(run({DialogStep::SelectItems(kList, {3}), DialogStep::Click(kSetZ), DialogStep::Click(IDCANCEL)}, true),
            IDCANCEL);
  EXPECT_EQ(text(onlyRun(), kZEdit), "Fe");
  // The edit already showed "Fe", but the array is written only at OK.
  EXPECT_EQ(axes[2], 1);
  platform::ClearDialogRuns();
  EXPECT_EQ(run({DialogStep::SelectItems(kList, {3}), DialogStep::Click(kSetZ), DialogStep::Click(IDOK)}, true), IDOK);
  EXPECT_TRUE(onlyRun().Control(kSetZ)->shown);
  EXPECT_EQ(axes[2], 3);
}

}  // namespace
