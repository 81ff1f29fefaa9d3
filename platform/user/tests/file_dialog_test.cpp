/*
 * Feeds prepared answers to the open and save functions and checks what they write back to the
 * caller's structure. Answers wait in a queue, and each call takes the next one or counts as
 * cancelled when none is left. An accepted answer is still checked against the request's flags,
 * the disk and the buffer size. The queue outlives a test, so the fixture empties it before and
 * after.
 */
#include "platform/user/file_dialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include "testing/scratch_folder.h"

namespace {

class FileDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    existing_ = dir_ + "/data.csv";
    std::ofstream(existing_) << "x";
    platform::ClearFileDialogAnswers();
  }
  void TearDown() override {
    platform::ClearFileDialogAnswers();
  }
  OPENFILENAME request(DWORD flags) {
    OPENFILENAME ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.lpstrFile = file_;
    ofn.nMaxFile = sizeof file_;
    ofn.lpstrTitle = "Open Data";
    ofn.nFilterIndex = 1;
    ofn.Flags = flags;
    return ofn;
  }
  testkit::ScratchFolder scratch_{"filedlg"};
  // Built from scratch_, which must therefore stay declared above it.
  const std::string dir_ = scratch_.Path().string();
  std::string existing_;
  char file_[260] = "";
};

TEST_F(FileDialog, AnswersComeFromTheScriptInOrder) {
  platform::QueueFileDialogAnswer({true, existing_, 2});
  platform::QueueFileDialogAnswer({false, "", 0});
  OPENFILENAME ofn = request(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file_), existing_);
  // The answer's filter number, 2, replaces the 1 that the request came in with.
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_EQ(std::string(file_ + ofn.nFileOffset), "data.csv");
  EXPECT_EQ(std::string(file_ + ofn.nFileExtension), "csv");
  EXPECT_EQ(platform::LastFileDialogRequest().title, "Open Data");
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "the user cancelled";
  EXPECT_FALSE(GetOpenFileName(&ofn)) << "an empty script cancels";
}

TEST_F(FileDialog, AnswersTheRealDialogWouldRefuseAreRefused) {
  OPENFILENAME ofn = request(OFN_FILEMUSTEXIST);
  platform::QueueFileDialogAnswer({true, dir_ + "/missing.csv", 0});
  EXPECT_FALSE(GetOpenFileName(&ofn));
  OPENFILENAME save = request(OFN_PATHMUSTEXIST | OFN_OVERWRITEPROMPT);
  // The file itself may be new when saving, but its folder has to exist; the next answer, in the
  // existing folder, is accepted.
  platform::QueueFileDialogAnswer({true, dir_ + "/nofolder/new.csv", 0});
  EXPECT_FALSE(GetSaveFileName(&save));
  platform::QueueFileDialogAnswer({true, dir_ + "/new.csv", 0});
  EXPECT_TRUE(GetSaveFileName(&save));
  EXPECT_TRUE(platform::LastFileDialogRequest().save);
  char tiny[4];
  save.lpstrFile = tiny;
  save.nMaxFile = sizeof tiny;
  // The same answer succeeded just above, so the 4-byte buffer is the one thing that makes it
  // fail.
  platform::QueueFileDialogAnswer({true, dir_ + "/new.csv", 0});
  EXPECT_FALSE(GetSaveFileName(&save));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
}

}  // namespace
