// The plot limits dialog: the limits read at opening, the range check and swap at OK, and the
// preserved texts that carry limits from one dialog to the next.
#include "solvarine/dialogs/plot_limits_dlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grafon/plot/point_graph.h"
#include "platform/user/edit_control.h"
#include "solvarine/dialogs/tests/plot_dialog_fixture.h"

namespace {

using platform::DialogStep;

constexpr int kRestore = 101, kPreserve = 104, kApply = 105, kXMin = 106, kXMax = 107, kYMin = 108, kYMax = 109;

// One call of the dialog's set function. The tests count these to tell whether limits were sent at
// all.
struct Sent {
  RPOINT lower, upper;
};

class PlotLimitsDlgTest : public slvtest::PlotDialogFixture {
 protected:
  // Runs a dialog over a plot whose limits are the two points; answers its closing id.
  int run(const std::vector<DialogStep>& steps, RPOINT lower = {0, 10, 7}, RPOINT upper = {1, 20, 9}) {
    platform::QueueDialogScript(kPlotLimitsDlgTemplate, steps);
    // The dialog reaches limits only through these two functions, so these tests need no plot,
    // view or chart.
    PlotLimitsAccess access;
    access.get = [lower, upper](RPOINT& l, RPOINT& u) {
      l = lower;
      u = upper;
      return true;
    };
    access.set = [this](const RPOINT& l, const RPOINT& u) { sent.push_back({l, u}); };
    return PlotLimitsDlg(nullptr, nullptr, access).Execute();
  }
  // The step keeps the pointers, not copies of the texts, and reads them when the dialog runs. The
  // strings must live until run returns.
  static DialogStep type(const char* xMin, const char* xMax, const char* yMin, const char* yMax) {
    return DialogStep::Inspect([=](HWND hwnd) {
      SetDlgItemText(hwnd, kXMin, xMin);
      SetDlgItemText(hwnd, kXMax, xMax);
      SetDlgItemText(hwnd, kYMin, yMin);
      SetDlgItemText(hwnd, kYMax, yMax);
    });
  }
  // The order is minimum then maximum, X before Y, the same as in type, so typed and recorded
  // texts can be compared directly.
  static std::vector<std::string> edits(const platform::DialogRun& r) {
    return {text(r, kXMin), text(r, kXMax), text(r, kYMin), text(r, kYMax)};
  }
  std::vector<Sent> sent;
};

TEST_F(PlotLimitsDlgTest, OpensWithTheLimitsReadWrittenWithPercentFAndXMinimumSelected) {
  // Both start with values the test does not expect, so they pass only if the edit really answers
  // the message.
  DWORD start = 1, end = 0;
  int closed = run({DialogStep::Inspect([&](HWND hwnd) {
                      SendDlgItemMessage(hwnd, kXMin, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                                         reinterpret_cast<LPARAM>(&end));
                    }),
                    DialogStep::Click(IDCANCEL)},
                   {-1.5, 2, 0}, {3.25, 1e6, 0});
  EXPECT_EQ(closed, IDCANCEL);
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(r.caption, lang(15320));
  // The points pair up by axis: lower -1.5, 2 and upper 3.25, 1e6 give X from -1.5 to 3.25 and Y
  // from 2 to 1000000.
  EXPECT_EQ(edits(r), (std::vector<std::string>{"-1.500000", "3.250000", "2.000000", "1000000.000000"}));
  EXPECT_EQ(start, 0u);
  // The selection runs over the whole text, the nine characters of "-1.500000".
  EXPECT_EQ(end, 9u);
  EXPECT_TRUE(sent.empty());
}

TEST_F(PlotLimitsDlgTest, OkSendsOnlyFourNumbersWithBothRangesWideEnough) {
  // The range check and the number check are separate. 1 and 1.00000000001 differ by 1e-11, under
  // the 1e-10 needed, and bring a message; 1 and 1.0000001 differ by 1e-7 and pass. An edit
  // without a finite number stops OK silently, but a narrow range on the other axis is still
  // reported. Two narrow ranges bring two messages.
  struct Case {
    const char* name;
    const char* edits[4];
    int boxes;  // range messages shown
    bool sends;
    // The limits expected after any swap; they are read only for cases that send.
    double xLow, xHigh, yLow, yHigh;
  } cases[] = {
      {"swapped X", {"5", "2", "0", "1"}, 0, true, 2, 5, 0, 1},
      {"as typed", {"-3", "4e2", " 7", "8.5"}, 0, true, -3, 400, 7, 8.5},
      {"X within 1e-10", {"1", "1.00000000001", "0", "1"}, 1, false, 0, 0, 0, 0},
      {"both within 1e-10", {"1", "1", "2", "2"}, 2, false, 0, 0, 0, 0},
      {"X wider than 1e-10", {"1", "1.0000001", "0", "1"}, 0, true, 1, 1.0000001, 0, 1},
      {"an empty edit", {"", "2", "0", "1"}, 0, false, 0, 0, 0, 0},
      {"nan counts as empty", {"nan", "2", "0", "1"}, 0, false, 0, 0, 0, 0},
      {"inf counts as empty", {"0", "2", "0", "inf"}, 0, false, 0, 0, 0, 0},
      {"empty Y, narrow X", {"1", "1", "", "1"}, 1, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Calls and runs pile up over the cases, and the checks below count on those of one case
    // alone.
    sent.clear();
    platform::ClearDialogRuns();
    std::string message;
    int closed = 0;
    ULONG boxes = boxesDuring(
        [&] {
          // Cancel follows OK in the script. When OK sends, the dialog closes there with IDOK;
          // when it refuses, the dialog stays open and Cancel closes it. The closing id thus tells
          // which happened.
          closed = run({type(c.edits[0], c.edits[1], c.edits[2], c.edits[3]), DialogStep::Click(IDOK),
                        DialogStep::Click(IDCANCEL)});
        },
        &message);
    EXPECT_EQ(boxes, static_cast<ULONG>(c.boxes));
    if (c.boxes) {
      EXPECT_EQ(message, lang(10048));
      EXPECT_EQ(platform::LastMessageBoxRequest().caption, lang(10009));
      // A refused dialog leaves the texts as typed, so the user can correct them.
      EXPECT_EQ(edits(onlyRun()), (std::vector<std::string>{c.edits[0], c.edits[1], c.edits[2], c.edits[3]}));
    }
    EXPECT_EQ(closed, c.sends ? IDOK : IDCANCEL);
    // Stops the test on a wrong count, since sent[0] is read next.
    ASSERT_EQ(sent.size(), c.sends ? 1u : 0u);
    if (!c.sends) continue;
    EXPECT_EQ(sent[0].lower.x, c.xLow);
    EXPECT_EQ(sent[0].upper.x, c.xHigh);
    EXPECT_EQ(sent[0].lower.y, c.yLow);
    EXPECT_EQ(sent[0].upper.y, c.yHigh);
    // z goes back as read
    EXPECT_EQ(sent[0].lower.z, 7);
    EXPECT_EQ(sent[0].upper.z, 9);
  }
}

TEST_F(PlotLimitsDlgTest, ApplyBeforeAnyPreserveEmptiesTheEditsAndRestoreRefillsThem) {
  // SetUp cleared the preserved texts, so Apply writes four empty ones. OK then has no numbers to
  // send and leaves the dialog open for Restore, which brings back the limits read at opening.
  run({DialogStep::Click(kApply), DialogStep::Inspect([](HWND hwnd) {
         // Starts as "x" so that an empty result must have come from the edit.
         char text[32] = "x";
         for (int id : {kXMin, kXMax, kYMin, kYMax}) {
           GetDlgItemText(hwnd, id, text, sizeof text);
           EXPECT_STREQ(text, "");
         }
       }),
       DialogStep::Click(IDOK), DialogStep::Click(kRestore), DialogStep::Click(IDCANCEL)});
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(edits(onlyRun()), (std::vector<std::string>{"0.000000", "1.000000", "10.000000", "20.000000"}));
}

TEST_F(PlotLimitsDlgTest, LimitsPreservedInOnePlotsDialogAreAppliedInAnothers) {
  // Three dialogs share the preserved texts. This one keeps 2, 3, 4, 5; the next changes only the
  // last to 6; the third opens on other limits and applies 2, 3, 4, 6.
  run({type("2", "3", "4", "5"), DialogStep::Click(kPreserve), DialogStep::Click(IDCANCEL)});
  // An empty edit leaves its preserved text; typing reaches the edit as a user's keys do.
  run({type("", "", "", ""), DialogStep::Type(kYMax, "6"), DialogStep::Click(kPreserve), DialogStep::Click(IDCANCEL)});
  // Preserve and Cancel send nothing, so the first call recorded belongs to the third dialog.
  ASSERT_TRUE(sent.empty());
  run({DialogStep::Click(kApply), DialogStep::Click(IDOK)}, {100, 100, 1}, {200, 200, 2});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].lower.x, 2);
  EXPECT_EQ(sent[0].upper.x, 3);
  EXPECT_EQ(sent[0].lower.y, 4);
  EXPECT_EQ(sent[0].upper.y, 6);
  // Only the four edited limits are carried over; z is that of the plot the third dialog was
  // opened on.
  EXPECT_EQ(sent[0].lower.z, 1);
  EXPECT_EQ(sent[0].upper.z, 2);
}

TEST_F(PlotLimitsDlgTest, PreservedTextsHoldThirtyOneCharacters) {
  // 42 characters, 11 more than are kept.
  std::string longText = "1." + std::string(40, '5');
  run({type(longText.c_str(), "9", "0", "1"), DialogStep::Click(kPreserve), DialogStep::Click(IDCANCEL)});
  // The texts belong to the class, not to a dialog, so they can be read after the dialog is gone.
  // The first one is the X minimum.
  EXPECT_EQ(std::string(PlotLimitsDlg::Preserved[0]), longText.substr(0, 31));
}

}  // namespace
