/*
 * Exercises the Win32 file calls against real files in a scratch folder, plus the lookup of the
 * configuration folder. Paths go in with a Windows separator before the name, and std::filesystem
 * prepares or confirms the result on disk, so both views of one file are compared. Failures are
 * judged by the return value and then by GetLastError, which has to be read before another call
 * can change it. The configuration test needs no files: it sets environment variables and compares
 * the folder that comes out.
 */
#include "platform/kernel/file_search.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/last_error.h"
#include "testing/scoped_variable.h"
#include "testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a new folder with one subfolder and two files, whose lengths differ (5 bytes and
// 1) so that a reported size identifies the file.
class FileSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir_ / "Sub");
    std::ofstream(dir_ / "Log.TXT") << "12345";
    std::ofstream(dir_ / "OldLog1.txt") << "1";
  }
  // Windows form: backslashes throughout.
  std::string win(const char* name) const { return dir_.string() + "\\" + name; }
  // Must stay declared ahead of dir_: members are initialised in declaration order, and dir_ takes
  // its path from this one.
  testkit::ScratchFolder scratch_{"find"};
  const fs::path dir_ = scratch_.Path();
};

TEST_F(FileSearchTest, NamesMatchWithoutCaseAndReportSizeAndKind) {
  WIN32_FIND_DATA found;
  HANDLE h = FindFirstFile(win("log.txt").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(found.cFileName, "Log.TXT");
  EXPECT_EQ(found.nFileSizeLow, 5u);
  EXPECT_FALSE(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
  // The pattern has no wildcard and fits one file, so the search is used up after the first
  // result.
  EXPECT_FALSE(FindNextFile(h, &found));
  EXPECT_EQ(GetLastError(), ERROR_NO_MORE_ITEMS);
  EXPECT_TRUE(FindClose(h));

  // A set makes the comparison independent of the order in which the folder lists its entries.
  std::set<std::string> names;
  h = FindFirstFile(win("*").c_str(), &found);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  do {
    names.insert(found.cFileName);
    if (std::string(found.cFileName) == "Sub") {
      EXPECT_TRUE(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    }
  } while (FindNextFile(h, &found));
  FindClose(h);
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "Log.TXT", "OldLog1.txt", "Sub"}));

  // The stem fits OldLog1 but the extension does not, so the folder exists and nothing in it
  // matches; the search below fails earlier, at the folder itself, and gets a different code.
  EXPECT_EQ(FindFirstFile(win("OldLog?.doc").c_str(), &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFile((dir_.string() + "/missing/*").c_str(), &found), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(FileSearchTest, DeleteAndMoveFailTheWin32Way) {
  // Mode 0444 has no write bit, which shows up as the read-only attribute. POSIX would still let
  // the owner of the folder unlink such a file, so the refusal has to come from DeleteFile.
  chmod((dir_ / "OldLog1.txt").c_str(), 0444);
  EXPECT_EQ(GetFileAttributes(win("OldLog1.txt").c_str()) & FILE_ATTRIBUTE_READONLY, FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(DeleteFile(win("OldLog1.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFile(win("none.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A plain POSIX rename would replace the target; MoveFile must refuse and leave both files,
  // which the successful move of the same source below relies on.
  EXPECT_FALSE(MoveFile(win("Log.TXT").c_str(), win("OldLog1.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFile(win("Log.TXT").c_str(), win("OldLog2.txt").c_str()));
  EXPECT_TRUE(DeleteFile(win("OldLog2.txt").c_str()));
  EXPECT_EQ(GetFileAttributes(win("OldLog2.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(FileSearchTest, FoldersAreMadeOneLevelAtATime) {
  EXPECT_TRUE(CreateDirectory(win("New").c_str(), nullptr));
  EXPECT_TRUE(fs::is_directory(dir_ / "New"));
  EXPECT_FALSE(CreateDirectory(win("New").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // Only the last part of a path is created: Gone does not exist, so Deeper is refused instead of
  // both being made.
  EXPECT_FALSE(CreateDirectory(win("Gone\\Deeper").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

// The check answers what the delete would, and leaves every file where it was.
TEST_F(FileSearchTest, DeleteCheckTellsAccessDeniedFromAbsenceWithoutDeleting) {
  std::ofstream(dir_ / "ro.txt") << "keep";
  fs::permissions(dir_ / "ro.txt", fs::perms::owner_read);
  EXPECT_EQ(platform::CheckDeleteFile(win("Log.TXT").c_str()), ERROR_SUCCESS);
  EXPECT_EQ(platform::CheckDeleteFile(win("ro.txt").c_str()), ERROR_ACCESS_DENIED);
  // A folder counts as present but not deletable as a file, hence access denied and not file not
  // found.
  EXPECT_EQ(platform::CheckDeleteFile(win("Sub").c_str()), ERROR_ACCESS_DENIED);
  EXPECT_EQ(platform::CheckDeleteFile(win("none.txt").c_str()), ERROR_FILE_NOT_FOUND);
  EXPECT_TRUE(fs::exists(dir_ / "Log.TXT"));
  EXPECT_FALSE(DeleteFile(win("ro.txt").c_str()));
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  fs::permissions(dir_ / "ro.txt", fs::perms::owner_all);
}

TEST(ConfigFolder, FallsBackInOrder) {
  struct Case {
    const char* config;
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/etc/m/", "/x", "/h", "/etc/m"},
      {"", "/x", "/h", "/x/morvenhale"},
      {nullptr, nullptr, "/h", "/h/.config/morvenhale"},
  };
  testkit::ScopedVariable config("MORVENHALE_CONFIG", nullptr), xdg("XDG_CONFIG_HOME", nullptr),
      home("HOME", nullptr);
  for (const Case& c : cases) {
    config.Set(c.config);
    xdg.Set(c.xdg);
    home.Set(c.home);
    EXPECT_EQ(platform::ConfigFolder(), c.expected);
  }
  EXPECT_EQ(platform::NativePath("C:\\a\\b/c"), "C:/a/b/c");
}

}  // namespace
