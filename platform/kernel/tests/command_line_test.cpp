/*
 * Checks that the command line opens with the running program's path in backslash form, quoted
 * when it holds a blank, and that a line set by a test can be taken back.
 */
#include "platform/kernel/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(CommandLine, TheProgramPartIsInWindowsFormWithoutASlash) {
  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  for (char& c : exe)
    if (c == '/') c = '\\';
  const std::string line = GetCommandLine();
  const std::string program = exe.find(' ') == std::string::npos ? exe : "\"" + exe + "\"";
  ASSERT_EQ(line.compare(0, program.size(), program), 0) << line;
  EXPECT_TRUE(line.size() == program.size() || line[program.size()] == ' ') << line;
  // The two searches agree only if the first slash lies past the program part or there is none at
  // all.
  EXPECT_EQ(line.find('/'), line.find('/', program.size())) << "no '/' in the program part";
  // This compares pointers, not texts.
  EXPECT_EQ(GetCommandLine(), GetCommandLine()) << "one text, kept";
}

TEST(CommandLine, ATestCanSetTheLine) {
  const std::string own = GetCommandLine();
  platform::SetCommandLine("\"C:\\A B\\p.exe\" x");
  EXPECT_STREQ(GetCommandLine(), "\"C:\\A B\\p.exe\" x");
  platform::SetCommandLine(nullptr);
  EXPECT_EQ(GetCommandLine(), own);
}

}  // namespace
