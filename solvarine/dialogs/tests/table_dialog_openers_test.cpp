// The frame's openers of the dialogs qem asks for, from the topic to the verb sent, and the other
// topics and messages that reach the frame.
#include <gtest/gtest.h>

#include "qem/library/library_state.h"
#include "velmar/containers/bit_array2.h"
#include "qem/workspace/central_data.h"
#include "solvarine/dialogs/fill_with_val_dlg.h"
#include "solvarine/dialogs/find_miss_vals_dlg.h"
#include "solvarine/dialogs/goto_dlg.h"
#include "solvarine/dialogs/sort_dlg.h"
#include "velmar/data/text_string.h"
#include "solvarine/dialogs/tests/table_dialog_fixture.h"

namespace {

using platform::DialogStep;
using slvtest::names;

class TableDialogOpenersTest : public slvtest::TableDialogFixture {
 protected:
  // Sends the topic in as qem does, without update info; the cast is there because Update takes a
  // plain char pointer.
  void update(const char* topic) { callback().Update(const_cast<char*>(topic), nullptr); }
  std::vector<std::string> verbs() {
    std::vector<std::string> v;
    for (const auto& r : activeChart().received) v.push_back(r.verb);
    return v;
  }
  // Needs a chart that has received something, since back() on an empty list is undefined.
  const slvtest::RecordingChart::Received& last() { return activeChart().received.back(); }
};

TEST_F(TableDialogOpenersTest, GoToGathersTheFourListsReleasesThemAndSendsTheOneBasedPair) {
  NameBtn = true;
  std::vector<MvNames*> lists = {names({"S1", "S2", "S3"}), names({"Fe", "Mg"}), names({"1", "2", "3"}),
                                 names({"1", "2"})};
  // The chart hands out its answers in the order asked for: row names, column names, row numbers,
  // column numbers.
  for (MvNames* n : lists) activeChart().answers.push_back(n);
  platform::QueueDialogScript(kGotoDlgTemplate,
                              {DialogStep::SelectItems(203, {1}), DialogStep::SelectItems(204, {2}), DialogStep::Click(IDOK)});
  update("EditGoto");
  EXPECT_EQ(verbs(), (std::vector<std::string>{"GetRowNames", "GetColumnNames", "GetRowNumbers", "GetColumnNumbers",
                                               "EditGoto"}));
  ASSERT_NE(last().record, nullptr);
  // Item 1 of the columns and item 2 of the rows count from 0, so the pair sent is 2 and 3, with
  // the column in left and the row in top.
  EXPECT_EQ(last().record->RefRect().left, 2);
  EXPECT_EQ(last().record->RefRect().top, 3);
  EXPECT_EQ(onlyRun().Control(203)->items, (std::vector<std::string>{"Fe", "Mg"}));
  for (MvNames* n : lists) {
    // Any reference the opener failed to give back would show here as a count above 1.
    EXPECT_EQ(n->GetRefCount(), 1);  // only the test's own is left
    n->Release();
  }
}

TEST_F(TableDialogOpenersTest, SortRunsOnTheOfferedWordAndSendsTheAnswer) {
  // 12 offers the kinds 4 and 8. The first is checked at opening and 202 adds 0x20 for the order,
  // so the word sent is 0x24.
  activeChart().answers.push_back(new slvtest::CountedUlong(12));
  platform::QueueDialogScript(kSortDlgTemplate, {DialogStep::Click(202), DialogStep::Click(IDOK)});
  update("EditSort");
  EXPECT_EQ(verbs(), (std::vector<std::string>{"GetSorts", "EditSort"}));
  EXPECT_EQ(last().record->GetSortType(), 0x24u);
  // No counted word may be left alive, so the opener has to let go of the chart's answer.
  EXPECT_EQ(slvtest::CountedUlong::live(), 0);
}

TEST_F(TableDialogOpenersTest, ANoSortWordOpensNoDialogAndCancelSendsNothing) {
  // Zero offers no kind, so the opener stops after asking. The word 4 does open the dialog, but
  // Cancel keeps the answer from being sent, which leaves two GetSorts and no EditSort.
  activeChart().answers.push_back(new slvtest::CountedUlong(0));
  update("EditSort");
  EXPECT_TRUE(platform::DialogRuns().empty());
  activeChart().answers.push_back(new slvtest::CountedUlong(4));
  platform::QueueDialogScript(kSortDlgTemplate, {DialogStep::Click(IDCANCEL)});
  update("EditSort");
  EXPECT_EQ(verbs(), (std::vector<std::string>{"GetSorts", "GetSorts"}));
  // The word must be let go on both early ways out, with no dialog and after Cancel.
  EXPECT_EQ(slvtest::CountedUlong::live(), 0);
}

TEST_F(TableDialogOpenersTest, FillStartsAtZeroAndSendsTheValueRead) {
  // Called for its effect alone: the chart has to be active before the topic arrives, or there is
  // nothing to receive the value.
  activeChart();
  platform::QueueDialogScript(kFillValueDlgTemplate, {DialogStep::Inspect([](HWND hwnd) {
                                                        SetDlgItemText(hwnd, 201, "2.5");
                                                      }),
                                                      DialogStep::Click(IDOK)});
  update("FillWithValue");
  EXPECT_EQ(text(onlyRun(), 201), "2.5");
  EXPECT_EQ(verbs(), std::vector<std::string>{"FillWithValue"});
  // 2.5 has an exact binary form, so the float can be compared for equality.
  EXPECT_EQ(last().record->GetFillValue(), 2.5f);
}

TEST_F(TableDialogOpenersTest, MissingValuesListTheMainTablesCellsAndGoToThePick) {
  makeTable(4, 0, 0, 20);
  LibraryState& s = qemLibraryState();
  // Missing values kept from before are dropped, so that the list can come only from the cell set
  // below.
  if (s.missingValues) s.missingValues->Release();
  s.missingValues = nullptr;
  // The column comes first: column 3 is Fe and row 12 is S12, which the list shows as "3:Fe,
  // 12:S12".
  table()->GetMatrix()->Set(3, 12, kMissingValue);
  MvNames* columns = names({"Na", "Mg", "Fe", "K"});
  std::vector<std::string> rowTexts;
  for (int r = 1; r <= 20; ++r) rowTexts.push_back("S" + std::to_string(r));
  MvNames* rows = names(rowTexts);
  // Here the column names are asked for before the row names, the reverse of Go To, so the answers
  // are queued in that order.
  activeChart().answers = {columns, rows};
  // OK comes without a pick, so the cell sent is the first in the list.
  platform::QueueDialogScript(kFindMissValsDlgTemplate, {DialogStep::Click(IDOK)});
  update("FindMissingValsDlg");
  platform::DialogRun r = onlyRun();
  EXPECT_EQ(text(r, 110), "1");
  EXPECT_EQ(r.Control(104)->items, std::vector<std::string>{"3:Fe, 12:S12"});
  EXPECT_EQ(verbs(), (std::vector<std::string>{"GetColumnNames", "GetRowNames", "EditGoto"}));
  EXPECT_EQ(last().record->RefRect().left, 3);
  EXPECT_EQ(last().record->RefRect().top, 12);
  EXPECT_EQ(columns->GetRefCount(), 1);
  EXPECT_EQ(rows->GetRefCount(), 1);
  columns->Release();
  rows->Release();
}

TEST_F(TableDialogOpenersTest, GoToWithShiftHeldGoesNowhere) {
  activeChart();
  platform::SetKeyDown(VK_SHIFT, true);
  update("EditGoto");
  // Let go before the checks, so that the key is not still down for a later test. With Shift held
  // not even the name lists are asked for.
  platform::SetKeyDown(VK_SHIFT, false);
  EXPECT_TRUE(verbs().empty());
  EXPECT_TRUE(platform::DialogRuns().empty());
}

TEST_F(TableDialogOpenersTest, ChartDialogsWithNoActiveChartOpenNothing) {
  // activeChart() is not called here, because that would give the openers a chart to work on.
  for (const char* topic :
       {"SetLimits", "SelectMultiDlg", "SelectCurvesDlg", "Select2AxisDlg", "Select3AxisDlg", "EditSort"}) {
    SCOPED_TRACE(topic);
    update(topic);
    EXPECT_TRUE(platform::DialogRuns().empty());
  }
}

TEST_F(TableDialogOpenersTest, AnyOtherTopicReachesTheObjectManagerUnchanged) {
  slvtest::RecordingObjectManager& manager = objectManager();
  // The kind 7 has to come through to the object manager together with the verb.
  AppUpdateInfo info{7, nullptr};
  callback().Update(const_cast<char*>("ShowTree"), &info);
  ASSERT_EQ(manager.actions.size(), 1u);
  EXPECT_EQ(manager.actions[0].verb, "ShowTree");
  EXPECT_EQ(manager.actions[0].kind, 7u);
}

TEST_F(TableDialogOpenersTest, TheOldFileMessageAnswersTheConvertChoiceForATextOnly) {
  auto* text = new TextString("iris.slv is of an older format.");
  text->AddRef();
  // Gives -1 for no reply and -2 for a reply of another type, so neither can be mistaken for the
  // choices 0 and 1.
  auto answer = [&](const char* message, DataType* data) -> long {
    DataType* reply = callback().AppMessage(const_cast<char*>(message), data);
    if (!reply) return -1;
    auto* value = dynamic_cast<Ulong*>(reply);
    long got = value ? static_cast<long>(value->Get()) : -2;
    reply->Shake();
    return got;
  };
  // With no script queued the dialog closes as cancelled. The reply is a yes or no and not the
  // closing id, which is 1 for convert and 2 for read only.
  EXPECT_EQ(answer("ConvertOldSlvMessage", text), 0);  // closed with its cancel answer
  platform::QueueDialogScript("CVT_SLV_FILE_DLG", {DialogStep::Click(IDOK)});
  EXPECT_EQ(answer("ConvertOldSlvMessage", text), 1);
  auto* number = new Ulong(13);
  number->AddRef();
  // The message is right but the data is a number, so no reply comes back; the next check turns
  // this round, with a text under an unknown message.
  EXPECT_EQ(answer("ConvertOldSlvMessage", number), -1);
  EXPECT_EQ(answer("SomethingElse", text), -1);
  number->Release();
  text->Release();
}

}  // namespace
