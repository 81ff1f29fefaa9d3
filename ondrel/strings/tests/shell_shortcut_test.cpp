/*
 * Writes link entries into a scratch folder and compares the whole file, so that field order and
 * escaping are both fixed.
 */
#include "ondrel/strings/shell_shortcut.h"

#include <gtest/gtest.h>

#include "testing/scratch_folder.h"
#include "testing/whole_file.h"

namespace ondrel {
namespace {

TEST(ShellShortcut, WritesALinkEntryWithTargetAndDescription) {
  testkit::ScratchFolder folder;
  const std::string link = folder.File("tool.desktop");
  // The line break in the description must come out as a backslash and an n, in Name as well as in
  // Comment.
  ASSERT_TRUE(SysCreateShortcut("/opt/tool/bin/tool", link.c_str(), "Runs the tool\nnow"));
  EXPECT_EQ(testkit::ReadWhole(link),
            "[Desktop Entry]\nType=Link\nName=Runs the tool\\nnow\nURL=/opt/tool/bin/tool\nComment=Runs the tool\\nnow\n");
}

TEST(ShellShortcut, AFailedSaveReportsFalse) {
  testkit::ScratchFolder folder;
  // The folder missing/sub doesn't exist, so the temporary file can't be opened.
  EXPECT_FALSE(SysCreateShortcut("/t", folder.File("missing/sub/x.desktop").c_str(), "d"));
  EXPECT_FALSE(SysCreateShortcut(nullptr, folder.File("x.desktop").c_str(), "d"));
}

}  // namespace
}  // namespace ondrel
