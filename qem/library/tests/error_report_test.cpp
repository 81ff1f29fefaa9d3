/*
 * Checks how pending error records become message boxes, what their severity decides, and how
 * beeping stops. The tests declare records with the error manager, call one of the library's
 * report functions, and then read the last box, the recorded exits and what is still pending.
 * Passing true to qemErrReport takes in the older errors as well, false just the record given.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/user/message_beep.h"
#include "qem/library/library_functions.h"
#include "qem/tests/qem_fixture.h"
#include "velmar/errors/error_manager.h"

namespace {

constexpr ULONG kText = 20000;  // "%s"

void* declare(ULONG severity, const char* text) { return err_Declare("test", severity, kText, 1, ERR_PARAM_STRING, text); }

class ErrorReportTest : public qemtest::QemFixture {};

TEST_F(ErrorReportTest, PendingErrorsMakeOneBoxOldestFirst) {
  declare(ERR_WARNING, "old");
  err_Declare("test", ERR_MESSAGE, kText, 1, ERR_PARAM_STRING, "a note, not an error");
  void* newer = declare(ERR_ERROR, "new");
  EXPECT_EQ(qemErrReport(newer, true), static_cast<ULONG>(ERR_ERROR));
  EXPECT_EQ(boxesShown(), 1u);
  auto box = lastBox();
  // Joined records each end in a line break, while a record reported alone is shown without one.
  // The note declared between the two is left out.
  EXPECT_EQ(box.text, "old\r\nnew\r\n");
  EXPECT_EQ(box.caption, qemLangStr(10009));
  EXPECT_EQ(styleOf(box), 48u);
  EXPECT_EQ(err_IsError(), nullptr) << "both records were cleared";
  EXPECT_TRUE(exits().empty());
}

TEST_F(ErrorReportTest, OneRecordAloneLeavesTheOlderPending) {
  void* older = declare(ERR_WARNING, "old");
  void* newer = declare(ERR_ERROR, "new");
  EXPECT_EQ(qemErrReport(newer, false), static_cast<ULONG>(ERR_ERROR));
  EXPECT_EQ(lastBox().text, "new");
  EXPECT_EQ(err_IsError(), older);
}

TEST_F(ErrorReportTest, SeverityChoosesCaptionAndIconAndFromThreeTheEnd) {
  const struct {
    ULONG severity;
    ULONG caption;
    UINT style;
    bool ends;
  } cases[] = {{1, 10010, 0, false}, {2, 10009, 48, false}, {3, 10011, 16, true}};
  for (const auto& c : cases) {
    // Exits are emptied so that each round is judged alone; the boxes are counted over all three
    // rounds. Of the rows, severity 3 is the one that must record an exit.
    exits().clear();
    EXPECT_EQ(qemErrReport(declare(c.severity, "text"), false), c.severity);
    auto box = lastBox();
    EXPECT_EQ(box.caption, qemLangStr(c.caption)) << c.severity;
    EXPECT_EQ(styleOf(box), c.style) << c.severity;
    EXPECT_EQ(exits(), c.ends ? std::vector<UINT>{static_cast<UINT>(-1)} : std::vector<UINT>{}) << c.severity;
  }
  EXPECT_EQ(boxesShown(), 3u);
}

TEST_F(ErrorReportTest, NothingToShowShowsNothing) {
  EXPECT_EQ(qemErrReport(nullptr, true), 0u);
  EXPECT_EQ(qemErrReport(err_Declare("test", ERR_MESSAGE, kText, 1, ERR_PARAM_STRING, "note"), false), 0u);
  EXPECT_EQ(boxesShown(), 0u);
}

TEST_F(ErrorReportTest, AFailureWithoutDescriptionStillGetsANotice) {
  EXPECT_EQ(qemRespondToErrorRetVal(), static_cast<ULONG>(ERR_ERROR));
  auto box = lastBox();
  EXPECT_EQ(box.caption, qemLangStr(10008));
  EXPECT_EQ(box.text, "An error occurred but no description is available.");
  EXPECT_EQ(styleOf(box), 48u);

  const std::string longText(200, 'x');
  qemRespondToErrorRetVal(longText.c_str());
  EXPECT_EQ(lastBox().text, longText) << "shown whole, never cut";

  declare(ERR_WARNING, "first");
  declare(ERR_WARNING, "second");
  // With records pending, the text passed in is ignored and the return value is the records'
  // severity.
  EXPECT_EQ(qemRespondToErrorRetVal("unused"), static_cast<ULONG>(ERR_WARNING));
  EXPECT_EQ(lastBox().text, "first\r\nsecond\r\n");
  EXPECT_EQ(boxesShown(), 3u);
}

TEST_F(ErrorReportTest, BeepsStopAtTheFirstFailure) {
  ULONG before = platform::MessageBeepCalls();
  qemMessageBeep(0, 3);
  EXPECT_EQ(platform::MessageBeepCalls() - before, 3u);
  // One more beep succeeds and the next fails, so asking for 5 makes 2 calls: the good one and the
  // failing one.
  platform::FailMessageBeepsAfter(1);
  qemMessageBeep(MB_SIMPLEBEEP, 5);
  platform::FailMessageBeepsAfter(-1);
  EXPECT_EQ(platform::MessageBeepCalls() - before, 3u + 2u);
}

}  // namespace
