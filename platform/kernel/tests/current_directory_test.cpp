/*
 * Moves the process into a scratch folder and reads the folder back, then tries buffers that are
 * too small and folders that cannot be entered.
 */
#include "platform/kernel/current_directory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/last_error.h"
#include "testing/scratch_folder.h"

namespace {

TEST(CurrentDirectory, SetsAndAnswersTheFolder) {
  testkit::ScratchFolder folder;
  std::filesystem::create_directory(folder.Path() / "inner");
  // The current folder belongs to the whole process, so the old one is kept and restored at the
  // end.
  const std::filesystem::path before = std::filesystem::current_path();
  std::string windows = (folder.Path() / "inner").string();
  for (char& c : windows)
    if (c == '/') c = '\\';
  ASSERT_TRUE(SetCurrentDirectory(windows.c_str())) << "backslashes are allowed";
  // The system reports the folder with symbolic links resolved, so the expected path must be
  // resolved too.
  const std::string expected = std::filesystem::canonical(folder.Path() / "inner").string();
  char buffer[4096];
  EXPECT_EQ(GetCurrentDirectory(sizeof buffer, buffer), expected.size());
  EXPECT_EQ(buffer, expected);
  char small[4] = "abc";
  // The answer includes the terminator here, so it is larger than the buffer and cannot be
  // mistaken for a success.
  EXPECT_EQ(GetCurrentDirectory(sizeof small, small), expected.size() + 1) << "the size it needs";
  EXPECT_STREQ(small, "abc") << "nothing written";
  EXPECT_EQ(GetCurrentDirectory(0, nullptr), expected.size() + 1);

  EXPECT_FALSE(SetCurrentDirectory((folder.Path() / "missing").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetCurrentDirectory(""));
  std::filesystem::current_path(before);
}

}  // namespace
