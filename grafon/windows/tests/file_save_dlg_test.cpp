/*
 * Runs the save dialog and the message boxes against answers queued in the platform layer, then
 * checks the returned values and the request each call left behind. A call with no queued answer
 * counts as cancelled or closed, which is how the tests reach those paths.
 */
#include "grafon/windows/file_save_dlg.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "grafon/windows/message_box.h"
#include "platform/user/file_dialog.h"

namespace {

// The save state lives for the process, so one test walks it in order.
TEST(FileSaveDlg, NumberedNamesAdvanceEvenOnCancelAndLaterCallsKeepTheFirstSetUp) {
  platform::ClearFileDialogAnswers();
  // The leading bar asks for a numbered name: the text after it, three digits and the extension.
  char name[64] = "|plot";
  EXPECT_EQ(FileSaveDlg(nullptr, "Metafiles (*.wmf)|*.wmf|", "wmf", "Save plot", name, sizeof name), 0);
  EXPECT_STREQ(FileSaveDlgName(), "plot000.wmf");
  EXPECT_STREQ(name, "") << "cancelled: the buffer stays empty";
  EXPECT_EQ(platform::LastFileDialogRequest().flags, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY);
  EXPECT_EQ(platform::LastFileDialogRequest().title, "Save plot");

  // This call uses up number 001 although the answer replaces the proposed name, which is why the
  // next one proposes plot002.
  platform::QueueFileDialogAnswer({true, "/tmp/chosen.wmf", 0});
  std::strcpy(name, "|plot");
  EXPECT_NE(FileSaveDlg(nullptr, "ignored", "emf", "Save", name, sizeof name), 0);
  EXPECT_STREQ(name, "/tmp/chosen.wmf");

  std::strcpy(name, "|plot");
  FileSaveDlg(nullptr, nullptr, "emf", "Save", name, sizeof name);
  EXPECT_STREQ(FileSaveDlgName(), "plot002.wmf") << "the first extension holds";

  name[0] = '\0';
  FileSaveDlg(nullptr, nullptr, nullptr, "Save", name, sizeof name);
  EXPECT_STREQ(FileSaveDlgName(), "plot002.wmf") << "an empty name keeps the last";

  // A later caller's smaller buffer is never overrun by a name the first size allowed.
  platform::QueueFileDialogAnswer({true, "/tmp/a-rather-long-name.wmf", 0});
  // The answer has 27 characters and cannot fit in 8 bytes, so the call reports failure and
  // empties the buffer instead of cutting the path.
  char small[8] = "x";
  EXPECT_EQ(FileSaveDlg(nullptr, nullptr, nullptr, "Save", small, sizeof small), 0);
  EXPECT_STREQ(small, "");
}

TEST(MessageBoxes, YesNoIsTrueOnlyForYes) {
  platform::ClearMessageBoxAnswers();
  const struct {
    int answer;
    bool yes;
  } cases[] = {{IDYES, true}, {IDNO, false}, {IDCANCEL, false}, {IDOK, false}};
  for (const auto& c : cases) {
    platform::QueueMessageBoxAnswer(c.answer);
    EXPECT_EQ(MvhlYesNoBox("Question", "Go on?"), c.yes) << c.answer;
  }
  // The loop has used up its four answers, so this box gets none.
  EXPECT_FALSE(MvhlYesNoBox("Question", "Go on?")) << "closed without an answer";
  platform::MessageBoxRequest r = platform::LastMessageBoxRequest();
  EXPECT_EQ(r.style, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL));
  EXPECT_EQ(r.owner, 0u);
  EXPECT_EQ(r.caption, "Question");
  EXPECT_EQ(MvhlMessageBox("c", "t", MB_OK), IDOK);
  EXPECT_EQ(platform::LastMessageBoxRequest().style, static_cast<UINT>(MB_TASKMODAL));
}

}  // namespace
