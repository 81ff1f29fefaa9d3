// The batch loops, their status window and the run and predict commands, over the library as the
// program starts it. The status window is driven by injected clicks and its lines are checked
// against the list's own geometry in the fixed test face.
#include "solvarine/frame/run_commands.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/owl/module.h"
#include "platform/owl/window.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_script.h"
#include "platform/user/input.h"
#include "platform/user/list_box.h"
#include "platform/user/message_beep.h"
#include "platform/user/sys_color.h"
#include "platform/user/tests/dialog_test_template.h"
#include "platform/user/window.h"
#include "qem/algorithms/alg_result_id.h"
#include "qem/algorithms/run_elem.h"
#include "qem/models/mv_model.h"
#include "qem/prefs/pref_functions.h"
#include "qem/workspace/file_functions.h"
#include "qem/workspace/main_table_functions.h"
#include "qem/workspace/result_functions.h"
#include "qem/workspace/workspace_functions.h"
#include "solvarine/frame/app_functions.h"
#include "solvarine/frame/data_file_functions.h"
#include "solvarine/frame/run_status.h"
#include "solvarine/frame/tests/run_fixture.h"
#include "solvarine/resources/solvarine_resources.h"
#include "velmar/data/text_string.h"
#include "velmar/errors/data_error_buffer.h"
#include "velmar/errors/error_manager.h"

namespace {

using platform::DialogStep;
constexpr int kTextMargin = 1;  // where a list draws an item's text

std::string lang(unsigned n) { return SlvGetStr(n) ? SlvGetStr(n) : ""; }

std::vector<std::string> lines(HWND dialog) { return slvtest::StatusLines(dialog); }

std::string itemText(HWND dialog, int id) {
  char text[256] = {};
  GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

// A null buffer gives an empty list. An entry without text still gives "", so positions in the
// result match those in the buffer.
std::vector<std::string> messagesOf(DataErrorBuffer* errors) {
  std::vector<std::string> out;
  for (int k = errors ? errors->Begin() : 0; errors && k <= errors->End(); ++k) {
    DataErrorStruct* m = errors->Entry(k);
    out.push_back(m && m->text && m->text->Text() ? m->text->Text() : "");
  }
  return out;
}

// The pixel columns of an item's line that hold ink rather than the fill.
std::set<int> inkColumns(HWND dialog, int item) {
  HWND list = GetDlgItem(dialog, RunStatusDlg::kList);
  RECT r{};
  SendMessage(list, LB_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
  // Pending painting is done now, because GetPixel reads what is already on the surface.
  UpdateWindow(list);
  const bool selected = SendMessage(list, LB_GETCURSEL, 0, 0) == item;
  // The selected line has another background, which would otherwise count as ink across its whole
  // width.
  const COLORREF fill = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  HDC dc = GetDC(list);
  std::set<int> out;
  // The outermost pixel on each side is left out so that a frame drawn around the item is not
  // taken for text. One inked pixel is enough to mark a column.
  for (int x = r.left + 1; x < r.right - 1; ++x)
    for (int y = r.top + 1; y < r.bottom - 1; ++y)
      if (GetPixel(dc, x, y) != fill) {
        out.insert(x);
        break;
      }
  ReleaseDC(list, dc);
  return out;
}

// The range is half-open: ink exactly at the upper bound does not count. lower_bound finds the
// first ink at or after the lower bound, so one comparison settles it.
bool inkWithin(const std::set<int>& ink, int from, int to) {
  auto it = ink.lower_bound(from);
  return it != ink.end() && *it < to;
}

// Queues a press and a release at the button's centre, in screen coordinates, and does not wait;
// the button reacts only when the dialog's messages are next handled.
void clickButton(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  POINT centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  platform::InjectMouse(centre, MK_LBUTTON, platform::MouseKind::Press);
  platform::InjectMouse(centre, MK_LBUTTON, platform::MouseKind::Release);
}

using RunCommandsTest = slvtest::RunFixture;

TEST(RunStatusBuffTest, StatusTextsAndChangesByTheFirstOpenMatchingRow) {
  const char* texts[] = {"UNDEFINED", "Waiting", "Running", "Finished", "Aborted", "<Error>"};
  for (ULONG n = 0; n < 6; ++n) {
    std::string out;
    RunStatusBuff::GetStatusStr(out, n);
    EXPECT_EQ(out, texts[n]) << n;
  }

  RunStatusBuff record;
  const std::string longXcl(40, 'x'), longAlg(30, 'a');
  // The record keeps 32 bytes of the subset name and 25 of the algorithm name, so the 40 and 30
  // given here are cut.
  record.AddItem(longXcl.c_str(), longAlg.c_str(), kStatusWaiting);
  record.AddItem("Full Data", "PCA", kStatusWaiting);
  record.AddItem("Full Data", "PCA", kStatusWaiting);
  EXPECT_EQ((*record.GetXclNames())[0], longXcl.substr(0, 32));
  EXPECT_EQ((*record.GetAlgNames())[0], longAlg.substr(0, 25));
  // The names match over the kept lengths, whatever follows.
  EXPECT_TRUE(record.ChangeStatus((longXcl + "tail").c_str(), (longAlg + "tail").c_str(), kStatusFinished));
  EXPECT_TRUE(record.IsDone(0));

  // Equal rows end in queue order: each change takes the first row still open.
  EXPECT_TRUE(record.ChangeStatus("Full Data", "PCA", kStatusRunning));
  EXPECT_EQ(*record.GetStatusNames(), (std::vector<std::string>{"Finished", "Running", "Waiting"}));
  // Running still counts as open, so this ends row 1; the next change finds rows 0 and 1 closed
  // and goes to row 2.
  EXPECT_TRUE(record.ChangeStatus("Full Data", "PCA", kStatusAborted));
  EXPECT_TRUE(record.ChangeStatus("Full Data", "PCA", kStatusFinished));
  EXPECT_EQ(*record.GetStatusNames(), (std::vector<std::string>{"Finished", "Aborted", "Finished"}));
  EXPECT_FALSE(record.ChangeStatus("Full Data", "PCA", kStatusAborted)) << "no open row is left";
  EXPECT_FALSE(record.ChangeStatus("Other", "PCA", kStatusAborted));
  EXPECT_EQ(*record.GetStatusNames(), (std::vector<std::string>{"Finished", "Aborted", "Finished"}));
}

TEST(RunStatusDetailsTest, SeventyMessagesShowTheFirstSixtyThreeWithTheCutBeforeTheLast) {
  DataErrorBuffer errors;
  std::string want;
  for (int k = 1; k <= 70; ++k) {
    errors.AddError(0, 0, ("message " + std::to_string(k)).c_str());
    // The cut stands before message 63, so the text runs from 1 to 62, then the dots, then 63;
    // messages 64 to 70 leave no trace.
    if (k == 63) want += "\n...\n";
    if (k <= 63) want += "message " + std::to_string(k) + "\n";
  }
  EXPECT_EQ(RunStatusDlg::DetailsText(&errors), want);

  DataErrorBuffer clean;
  clean.AddError(0, 0, "");
  EXPECT_EQ(RunStatusDlg::DetailsText(&clean), "The run completed without error.\n");

  // Messages past the text's room are cut.
  DataErrorBuffer big;
  const std::string huge(3000, 'm');
  for (int k = 0; k < 10; ++k) big.AddError(0, 0, huge.c_str());
  EXPECT_EQ(RunStatusDlg::DetailsText(&big).size(), RunStatusDlg::kDetailsBytes - 1);
}

TEST_F(RunCommandsTest, FourRunsFinishAndTheWindowClosesByItself) {
  loadIris();
  RunElemBuffer runs;
  queue(runs, {"HCA", "PCA", "KNN", "SIMCA"}, full_);
  RunStatusDlg* window = nullptr;
  // The watched call records the list before it enters this lambda, so each entry of seen_ shows
  // the state at the start of a run.
  BatchCalls calls = watching([&](const RunElem& item, RunStatusDlg& status, int) {
    window = &status;
    return DefaultBatchCalls(false).run(item, status);
  });
  // Cleared first, so that the 1 found after the batch must have been set by the batch itself.
  callback_->EnableMenuItem(25110u, 0);
  const ULONG answer = SlvRunBatch(&owner_, runs, module_, false, calls);
  EXPECT_EQ(answer, 0u);
  EXPECT_EQ(callback_->GetMenuItemEnableState(25110u), 1) << "the menu states were recomputed: PCA left a model";
  // The window outlives the batch only when the answer is nonzero, so its buffers are read only
  // then; row 2 is KNN.
  if (answer && window) for (auto& m : messagesOf(window->ErrorBufferAt(2))) ADD_FAILURE() << m;
  ASSERT_EQ(seen_.size(), 4u);
  const std::vector<std::string> algs = {"HCA", "PCA", "KNN", "SIMCA"};
  // At the start of run k the rows before it are finished, row k is running and the later ones
  // wait: for k = 2, HCA and PCA are finished, KNN runs and SIMCA waits.
  for (size_t k = 0; k < 4; ++k)
    for (size_t row = 0; row < 4; ++row) {
      const char* state = row < k ? "Finished" : row == k ? "Running" : "Waiting";
      EXPECT_EQ(seen_[k][row], "Full Data\t" + algs[row] + "\t" + state) << "run " << k << " row " << row;
    }
  EXPECT_EQ(platform::WindowCount(), windows_) << "the window closed itself";
  EXPECT_EQ(beeps(), 1u);
  EXPECT_EQ(treeCommands(), std::vector<ULONG>{}) << "the loop leaves the tree to its command";
}

TEST_F(RunCommandsTest, TheStatusLinesStandInTheirColumnsUnderTheHeadings) {
  loadIris();
  RunElemBuffer runs;
  queue(runs, {"PCA", "HCA"}, full_);
  std::set<int> ink;
  RECT list{}, dialogClient{};
  std::string captions[4];
  BatchCalls calls = watching([&](const RunElem& item, RunStatusDlg& status, int index) {
    HWND h = status.GetHandle();
    // Measured as the second run begins: row 0 reads Finished by then and the window is still
    // open. After two successful runs it closes before SlvRunBatch returns.
    if (index == 1) {
      ink = inkColumns(h, 0);
      GetWindowRect(GetDlgItem(h, RunStatusDlg::kList), &list);
      POINT origin{0, 0};
      ClientToScreen(h, &origin);
      dialogClient = RECT{origin.x, origin.y, 0, 0};
      char text[128] = {};
      GetWindowText(h, text, sizeof text);
      captions[0] = text;
      captions[1] = itemText(h, RunStatusDlg::kXclHeading);
      captions[2] = itemText(h, RunStatusDlg::kAbort);
      captions[3] = itemText(h, RunStatusDlg::kDetails);
    }
    return DefaultBatchCalls(false).run(item, status);
  });
  SlvRunBatch(&owner_, runs, module_, false, calls);
  EXPECT_EQ(captions[0], lang(15355));
  EXPECT_EQ(captions[1], lang(15356));
  EXPECT_EQ(captions[2], lang(15360));
  EXPECT_EQ(captions[3], lang(15359));
  // The list at (6, 17) dialog units of the test face (base units 6 and 12).
  EXPECT_EQ(list.left - dialogClient.left, 6 * dialog_test::kBaseX / 4);
  // Integer division rounds down: 17 * 12 / 8 is 25 pixels from the top, and 6 * 6 / 4 above is 9
  // from the left.
  EXPECT_EQ(list.top - dialogClient.top, 17 * dialog_test::kBaseY / 8);
  // Row 0 "Full Data\tPCA\tFinished": the text at the margin, the algorithm at tab stop 160, the
  // status at 259 (dialog units of the list's font, a quarter of its average width each).
  const int text = kTextMargin;
  // With a base width of 6 the stops are at 240 and 388 pixels, and both are counted from the
  // margin, so the columns start at 241 and 389.
  const int stop1 = 160 * dialog_test::kBaseX / 4, stop2 = 259 * dialog_test::kBaseX / 4;
  const int nameEnd = text + 9 * dialog_test::kBaseX;  // "Full Data" in the fixed face
  EXPECT_TRUE(inkWithin(ink, text, text + dialog_test::kBaseX)) << "the subset name begins at the margin";
  // The name's nine characters end at 1 + 54 = 55, so columns 56 to 240 must be blank.
  EXPECT_FALSE(inkWithin(ink, nameEnd + 1, text + stop1)) << "nothing between the name and the first stop";
  EXPECT_TRUE(inkWithin(ink, text + stop1, text + stop1 + dialog_test::kBaseX));
  EXPECT_FALSE(inkWithin(ink, text + stop1 + 3 * dialog_test::kBaseX + 1, text + stop2));
  EXPECT_TRUE(inkWithin(ink, text + stop2, text + stop2 + dialog_test::kBaseX));
  // Eight characters from 389 end at 437, so no ink may appear from 438 up to 999.
  EXPECT_FALSE(inkWithin(ink, text + stop2 + 8 * dialog_test::kBaseX + 1, 1000)) << "\"Finished\" ends the line";
}

TEST_F(RunCommandsTest, StopDuringTheSecondRunHaltsTheRestAndTheWindowWaitsForTheUser) {
  loadIris();
  RunElemBuffer runs;
  queue(runs, {"HCA", "PCA", "KNN", "SIMCA"}, full_);
  RunStatusDlg* window = nullptr;
  BatchCalls calls = watching([&](const RunElem& item, RunStatusDlg& status, int index) {
    window = &status;
    // The click waits in the queue until the loop lets messages through after this run.
    if (index == 1) clickButton(status.GetHandle(), RunStatusDlg::kAbort);
    return DefaultBatchCalls(false).run(item, status);
  });
  const ULONG answer = SlvRunBatch(&owner_, runs, module_, false, calls);
  EXPECT_NE(answer, 0u);
  EXPECT_EQ(seen_.size(), 2u) << "the third and fourth never ran";
  ASSERT_TRUE(IsWindow(status_));
  // Stopping does not cut off the run in progress: PCA finishes, and only the rows not yet started
  // are aborted.
  EXPECT_EQ(lines(status_), (std::vector<std::string>{"Full Data\tHCA\tFinished", "Full Data\tPCA\tFinished",
                                                      "Full Data\tKNN\tAborted", "Full Data\tSIMCA\tAborted"}));
  ASSERT_EQ(window->ErrorBufferCount(), 4u);
  EXPECT_EQ(messagesOf(window->ErrorBufferAt(1)), std::vector<std::string>{""});
  // The rows that never started get messages of their own, so their details can say why.
  for (size_t k : {2u, 3u})
    EXPECT_EQ(messagesOf(window->ErrorBufferAt(k)), std::vector<std::string>{"Run Halted by User Abort"}) << k;
  EXPECT_EQ(itemText(status_, RunStatusDlg::kAbort), lang(14101));
  EXPECT_TRUE(window->IsBatchFinished());

  // The stop button now carries another caption and closes the window, since the batch is over.
  EXPECT_TRUE(platform::RunDialogSteps(status_, {DialogStep::Click(RunStatusDlg::kAbort)}).empty());
  EXPECT_FALSE(IsWindow(status_));
  EXPECT_EQ(platform::WindowCount(), windows_);
  // Closing also stores the window's placement in the user preferences. The length has to be set
  // before a WINDOWPLACEMENT is used.
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  EXPECT_TRUE(qemUserPrefWindPlaceGet("Solvarine", "RunStatus Dialog", &placement));
}

TEST_F(RunCommandsTest, AFailedRowKeepsItsPendingMessagesAndTheDetailsShowThem) {
  loadIris();
  RunElemBuffer runs;
  queue(runs, {"PCA", "PCA", "HCA"}, full_);
  RunStatusDlg* window = nullptr;
  BatchCalls calls = watching([&](const RunElem& item, RunStatusDlg& status, int index) -> AlgResultID* {
    window = &status;
    // Returning null marks the row as failed. Row 0 leaves two errors pending for the loop to
    // collect; row 1 empties the error manager first, so the loop finds none and puts in its own
    // text.
    if (index == 0) {
      err_Declare("TestRun", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "first cause");
      err_Declare("TestRun", ERR_ERROR, 20000, 1, ERR_PARAM_STRING, "second cause");
      return nullptr;
    }
    if (index == 1) {
      while (testkit::TakeError()) {
      }
      return nullptr;
    }
    return DefaultBatchCalls(false).run(item, status);
  });
  SlvRunBatch(&owner_, runs, module_, false, calls);
  ASSERT_TRUE(window && IsWindow(status_));
  const std::vector<std::string> first = messagesOf(window->ErrorBufferAt(0));
  ASSERT_EQ(first.size(), 2u);
  EXPECT_NE(first[0].find("second cause"), std::string::npos) << "the newest first";
  EXPECT_NE(first[1].find("first cause"), std::string::npos);
  EXPECT_EQ(err_IsError(), nullptr) << "the error manager no longer holds them";
  EXPECT_EQ(messagesOf(window->ErrorBufferAt(1)),
            std::vector<std::string>{"No Error Message supplied.  It may have been prematurely cleared."});

  // Row 0's expected text is built from the messages read above, one per line, because the wording
  // around the two causes comes from the error manager.
  const struct {
    int row;
    unsigned caption;
    std::string text;
  } cases[] = {{2, 10008, "The run completed without error.\n"},
               {1, 10009, "No Error Message supplied.  It may have been prematurely cleared.\n"},
               {0, 10009, first[0] + "\n" + first[1] + "\n"}};
  for (const auto& c : cases) {
    const ULONG before = platform::MessageBoxCount();
    EXPECT_TRUE(platform::RunDialogSteps(status_, {DialogStep::DoubleClick(RunStatusDlg::kList, c.row)}).empty());
    ASSERT_EQ(platform::MessageBoxCount(), before + 1) << c.row;
    EXPECT_EQ(lastBox().caption, lang(c.caption)) << c.row;
    EXPECT_EQ(lastBox().text, c.text) << c.row;
    EXPECT_TRUE(IsWindowVisible(status_)) << "shown again after the box";
  }
  EXPECT_TRUE(platform::RunDialogSteps(status_, {DialogStep::Click(RunStatusDlg::kAbort)}).empty());
  EXPECT_EQ(platform::WindowCount(), windows_);
}

TEST_F(RunCommandsTest, AnEqualSecondRunIsAbortedWithQemsWarning) {
  loadIris();
  RunElemBuffer runs;
  queue(runs, {"PCA", "PCA"}, full_);
  RunStatusDlg* window = nullptr;
  BatchCalls calls = watching([&](const RunElem& item, RunStatusDlg& status, int) {
    window = &status;
    return DefaultBatchCalls(false).run(item, status);
  });
  EXPECT_NE(SlvRunBatch(&owner_, runs, module_, false, calls), 0u);
  ASSERT_TRUE(IsWindow(status_));
  // Both items name PCA on the same subset; the repeat is refused with a warning, and that is
  // enough to abort the row.
  EXPECT_EQ(lines(status_), (std::vector<std::string>{"Full Data\tPCA\tFinished", "Full Data\tPCA\tAborted"}));
  // qem's own text of the repeat warning, made here the way qem declares it.
  void* own = err_Declare("qemAlgorithmRun_ShouldDo", ERR_WARNING, kRunRepeatedMessage, 1, ERR_PARAM_STRING, "PCA");
  char* want = nullptr;
  ASSERT_TRUE(err_GetError(own, want));
  // Copied before err_Clear, as the text that err_GetError points to may go with the error.
  const std::string expected = want;
  err_Clear(own);
  const std::vector<std::string> got = messagesOf(window->ErrorBufferAt(1));
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got[0], expected);
  platform::RunDialogSteps(status_, {DialogStep::Click(RunStatusDlg::kAbort)});
}

TEST_F(RunCommandsTest, PlotsOpenOnlyForTheRunsThePreferenceAllows) {
  loadIris();
  // The leading 2 is the number of plot displays the test expects; the runs after that still take
  // place and still count as successful.
  ASSERT_TRUE(qemUserPrefUIntSet("Charts", "MaxNumPlotsShownAfterRun", "2/0/20"));
  RunElemBuffer runs;
  queue(runs, {"HCA", "PCA", "KNN", "SIMCA"}, full_);
  BatchCalls calls = watching();
  std::vector<ULONG> shown;
  // Replaces the plot display so that nothing is drawn; a nonzero answer means the plots opened,
  // as the zero in the next test shows.
  calls.showPlots = [&](ULONG xcl, ULONG data) {
    EXPECT_EQ(xcl, full_);
    shown.push_back(data);
    return 1u;
  };
  EXPECT_EQ(SlvRunBatch(&owner_, runs, module_, false, calls), 0u);
  EXPECT_EQ(seen_.size(), 4u) << "every run still ran";
  EXPECT_EQ(shown.size(), 2u);

}

TEST_F(RunCommandsTest, PlotsThatFailToOpenEndTheRowAsAChartError) {
  loadIris();
  // At least one display must be allowed, or showPlots would not be called and its failure would
  // go unseen.
  ASSERT_TRUE(qemUserPrefUIntSet("Charts", "MaxNumPlotsShownAfterRun", "1/0/20"));
  RunElemBuffer runs;
  queue(runs, {"PCA"}, full_);
  RunStatusDlg* window = nullptr;
  BatchCalls calls = watching([&](const RunElem& item, RunStatusDlg& status, int) {
    window = &status;
    return DefaultBatchCalls(false).run(item, status);
  });
  calls.showPlots = [](ULONG, ULONG) { return 0u; };
  EXPECT_NE(SlvRunBatch(&owner_, runs, module_, false, calls), 0u);
  ASSERT_TRUE(window && IsWindow(status_));
  // The algorithm itself returned its result, yet the row ends as aborted because its plots did
  // not open.
  EXPECT_EQ(lines(status_), std::vector<std::string>{"Full Data\tPCA\tAborted"});
  EXPECT_EQ(messagesOf(window->ErrorBufferAt(0)), std::vector<std::string>{"Chart Display Error"});
  platform::RunDialogSteps(status_, {DialogStep::Click(RunStatusDlg::kAbort)});
  EXPECT_EQ(platform::WindowCount(), windows_);
}

TEST_F(RunCommandsTest, TheRunCommandCancelledRunsNothing) {
  loadIris();
  // No script is queued for the dialog, and here that ends it as a cancel, so no batch begins.
  RunCommand(&owner_, module_);
  EXPECT_EQ(beeps(), 0u) << "no batch ended";
  EXPECT_EQ(treeCommands(), std::vector<ULONG>{});
  EXPECT_EQ(platform::WindowCount(), windows_);
}

TEST_F(RunCommandsTest, ShiftWithoutADataFileBeepsAndRunsAnEmptyBatch) {
  // Holding Shift bypasses the dialog and queues a fixed set of runs. The fixture's TearDown
  // releases the key, so it does not reach the next test.
  platform::SetKeyDown(VK_SHIFT, true);
  RunCommand(&owner_, module_);
  EXPECT_EQ(beeps(), 2u) << "the default beep, then the batch's end";
  // The tree command is sent even though nothing ran: an empty batch counts as a batch that ended,
  // unlike a cancel.
  EXPECT_EQ(treeCommands(), std::vector<ULONG>{2u});
  EXPECT_EQ(platform::WindowCount(), windows_);
}

TEST_F(RunCommandsTest, ShiftWithADataFileQueuesTheSixRunsOnTheFullData) {
  loadIris();
  platform::SetKeyDown(VK_SHIFT, true);
  RunCommand(&owner_, module_);
  platform::SetKeyDown(VK_SHIFT, false);
  EXPECT_EQ(treeCommands(), std::vector<ULONG>{2u});
  EXPECT_EQ(beeps(), 1u);
  // Runs that need a dependent block fail on iris, so the window stays with its rows.
  HWND status = GetFocus();
  // RunCommand takes no watched calls, so status_ is not set here; the window is found by walking
  // up from the focused control to the dialog class. The comma operator fills the name before each
  // comparison, and a null parent ends the walk.
  char name[64] = {};
  while (status && (GetClassName(status, name, sizeof name), std::string(name) != "SLV Run Status Dlg"))
    status = GetParent(status);
  ASSERT_TRUE(status);
  const std::vector<std::string> got = lines(status);
  const char* algs[] = {"HCA", "PCA", "KNN", "SIMCA", "PLS", "PCR"};
  ASSERT_EQ(got.size(), 6u);
  // The state after the last tab is dropped, since it differs by run; only the subset, the
  // algorithms and their order are fixed.
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(got[k].substr(0, got[k].rfind('\t')), std::string("Full Data\t") + algs[k]);
  platform::RunDialogSteps(status, {DialogStep::Click(RunStatusDlg::kAbort)});
  EXPECT_EQ(platform::WindowCount(), windows_);
}

TEST_F(RunCommandsTest, PredictingWithARunsModelFinishesAndRefreshesTheTree) {
  loadIris();
  AlgResultID* result = qemAlgorithmRun("PCA", full_, nullptr, nullptr);
  ASSERT_TRUE(result) << testkit::NewestErrorText();
  // Only the test's reference is given up; the model stays in the model list, which the prediction
  // below depends on.
  result->Release();
  ASSERT_GE(qemMSMModelCount(), 1u);
  const std::string model = qemMSMFirstModel()->GetName();

  PredictCommand(&owner_, module_);
  EXPECT_EQ(beeps(), 0u) << "cancelled: nothing ran";
  EXPECT_EQ(treeCommands(), std::vector<ULONG>{});

  // The script has to be queued before the command, which does not return until the dialog is
  // closed. It picks the first row in both lists and presses OK.
  platform::QueueDialogScript("CFGPDT_DLG", {DialogStep::SelectItems(200, {0}), DialogStep::SelectItems(201, {0}),
                                             DialogStep::Click(IDOK)});
  PredictCommand(&owner_, module_);
  EXPECT_EQ(beeps(), 1u) << testkit::NewestErrorText();
  EXPECT_EQ(treeCommands(), std::vector<ULONG>{2u});
  EXPECT_EQ(platform::WindowCount(), windows_) << "the one prediction finished, so the window closed";
}

}  // namespace
