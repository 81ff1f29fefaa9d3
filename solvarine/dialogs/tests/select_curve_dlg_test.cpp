// The curve selection dialog: the decorated lists of each orientation, the merges by curve
// position, the trace-map copies and what OK and Cancel leave in the view settings.
#include "solvarine/dialogs/select_curve_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user/input.h"
#include "solvarine/dialogs/select_multi_dlg.h"
#include "solvarine/dialogs/tests/plot_dialog_fixture.h"

namespace {

using platform::DialogStep;

constexpr int kAvail = 201, kAdd = 202, kRemove = 203, kSelected = 204, kColumns = 206, kRows = 207;

// Scripts the dialog through the template it shares with SelectMultiDlg, so the control ids above
// serve both; only 206 and 207, which switch between columns and rows, are added here.
class SelectCurveDlgTest : public slvtest::PlotDialogFixture {
 protected:
  // Four column curves c1..c4 and three row curves r1..r3, each with its own names.
  ViewInfo* lineView(const std::vector<int>& columns, const std::vector<int>& rows, ULONG orientation) {
    ViewInfo* view = newView({"c1", "c2", "c3", "c4"}, {"r1", "r2", "r3"});
    // The sign of a map entry picks the list and its size is the number shown after the "#"; the
    // array gives the place of the curve, counted from 1.
    view->TracesMapColLineP_Share(vector(columns));
    view->TracesMapRowLineP_Share(vector(rows));
    view->DisplayOrientLinePSet(orientation);
    return view;
  }
  int run(ViewInfo* view, const std::vector<DialogStep>& steps) {
    // The steps must be in the queue before Execute, which returns only when the dialog has
    // closed.
    platform::QueueDialogScript(kSelectMultiDlgTemplate, steps);
    return SelectCurveDlg(view, nullptr, nullptr).Execute();
  }
  // Reads both lists at this point of the script, so a test can see a state that later steps
  // change. The step keeps only the two pointers, so the vectors must live until the run is over.
  static DialogStep lists(std::vector<std::string>* available, std::vector<std::string>* selected) {
    return DialogStep::Inspect([=](HWND hwnd) {
      for (auto [id, out] : {std::pair{kAvail, available}, std::pair{kSelected, selected}}) {
        out->clear();
        int n = static_cast<int>(SendDlgItemMessage(hwnd, id, LB_GETCOUNT, 0, 0));
        for (int k = 0; k < n; ++k) {
          // LB_GETTEXT takes no buffer length, so an entry must stay under 256 characters with its
          // terminator.
          char text[256] = "";
          SendDlgItemMessage(hwnd, id, LB_GETTEXT, static_cast<WPARAM>(k), reinterpret_cast<LPARAM>(text));
          out->push_back(text);
        }
      }
    });
  }
};

TEST_F(SelectCurveDlgTest, StringIndexReadsAfterTheLastTab) {
  // The name part here holds a tab itself, so the number is what follows the last one; text
  // without a tab gives -1.
  EXPECT_EQ(SelectCurveDlg::StringIndex("#3: a\tb\t12"), 12);
  EXPECT_EQ(SelectCurveDlg::StringIndex("none"), -1);
}

TEST_F(SelectCurveDlgTest, ListsFollowTheMapSignsAndAZeroEntryIsInNeither) {
  // Entry 5 at place 1 becomes "#5: c1\t1" among the selected and -2 at place 2 becomes "#2:
  // c2\t2" among the available.
  ViewInfo* view = lineView({5, -2, 0, 7}, {-1, 2, 3}, 0);
  run(view, {DialogStep::Click(IDCANCEL)});
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.caption, lang(15385));
  EXPECT_EQ(r.Control(kColumns)->check, BST_CHECKED);
  EXPECT_EQ(r.Control(kRows)->check, BST_UNCHECKED);
  EXPECT_EQ(items(r, kSelected), (std::vector<std::string>{"#5: c1\t1", "#7: c4\t4"}));
  EXPECT_EQ(items(r, kAvail), (std::vector<std::string>{"#2: c2\t2"}));
}

TEST_F(SelectCurveDlgTest, SwitchingOrientationAndBackKeepsTheChoicesAndOkWritesPlusOrMinusPositions) {
  ViewInfo* view = lineView({5, -2, 0, 7}, {-9, 2, 3}, 0);
  std::vector<std::string> available, selected, rowAvailable, rowSelected;
  // Adding c2 puts it between c1 and c4, so item 0 is still c1 and goes back. In the rows r2 and
  // r3 start selected, and item 1 takes r3 out.
  EXPECT_EQ(run(view, {DialogStep::SelectItems(kAvail, {0}), DialogStep::Click(kAdd),
                       DialogStep::SelectItems(kSelected, {0}), DialogStep::Click(kRemove), DialogStep::Click(kRows),
                       lists(&rowAvailable, &rowSelected), DialogStep::SelectItems(kSelected, {1}),
                       DialogStep::Click(kRemove), DialogStep::Click(kColumns), lists(&available, &selected),
                       DialogStep::Click(IDOK)}),
            IDOK);
  EXPECT_EQ(rowAvailable, (std::vector<std::string>{"#9: r1\t1"}));
  EXPECT_EQ(rowSelected, (std::vector<std::string>{"#2: r2\t2", "#3: r3\t3"}));
  EXPECT_EQ(available, (std::vector<std::string>{"#5: c1\t1"}));
  EXPECT_EQ(selected, (std::vector<std::string>{"#2: c2\t2", "#7: c4\t4"}));
  // The old sizes are replaced by places: 5 turns into -1 because c1 was removed, 7 into 4, and
  // the zero stays zero. The rows are written too, though the columns are shown at OK.
  EXPECT_EQ(entries(view->TracesMapColLineP_Ref()), (std::vector<int>{-1, 2, 0, 4}));
  EXPECT_EQ(entries(view->TracesMapRowLineP_Ref()), (std::vector<int>{-1, 2, -3}));
  EXPECT_EQ(view->DisplayOrientLineP(), 0u);
}

TEST_F(SelectCurveDlgTest, OkStoresTheOrientationShown) {
  ViewInfo* view = lineView({1, 2, 3, 4}, {1, 2, 3}, 0);
  EXPECT_EQ(run(view, {DialogStep::Click(kRows), DialogStep::Click(IDOK)}), IDOK);
  EXPECT_EQ(view->DisplayOrientLineP(), 1u);
}

TEST_F(SelectCurveDlgTest, OkWithNoCurveIsRefusedAndCancelChangesNothing) {
  ViewInfo* view = lineView({1, -2, 3, 4}, {-1, 2, -3}, 1);
  std::string message;
  int closed = 0;
  ULONG boxes = boxesDuring(
      [&] {
        // Row r2 is the only one selected, so its removal empties the list and OK brings the
        // message. The dialog stays open, as the steps after it still run.
        closed = run(view, {DialogStep::SelectItems(kSelected, {0}), DialogStep::Click(kRemove), DialogStep::Click(IDOK),
                            DialogStep::Click(kColumns), DialogStep::SelectItems(kAvail, {0}), DialogStep::Click(kAdd),
                            DialogStep::Click(IDCANCEL)});
      },
      &message);
  EXPECT_EQ(boxes, 1u);
  EXPECT_EQ(message, lang(10036));
  EXPECT_EQ(closed, IDCANCEL);
  // Both orientations were edited before Cancel, so each map is compared with its starting
  // entries.
  EXPECT_EQ(entries(view->TracesMapColLineP_Ref()), (std::vector<int>{1, -2, 3, 4}));
  EXPECT_EQ(entries(view->TracesMapRowLineP_Ref()), (std::vector<int>{-1, 2, -3}));
  EXPECT_EQ(view->DisplayOrientLineP(), 1u);
}

}  // namespace
