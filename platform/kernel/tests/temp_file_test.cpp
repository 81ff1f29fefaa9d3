/*
 * Checks the names and files that GetTempFileNameA produces, and that the platform's current time
 * can be replaced. A nonzero number only forms a name, while zero also creates the file. Returned
 * names use a backslash, so they pass through NativePath before the file system is asked about
 * them.
 */
#include "platform/kernel/temp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/last_error.h"
#include "testing/fixed_clock.h"
#include "testing/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(TempFileTest, ANumberFormsTheNameWithoutMakingTheFile) {
  testkit::ScratchFolder scratch{"temp"};
  std::string folder = scratch.Path().string();
  char name[MAX_PATH];
  // Three characters of the prefix are used, so "SLVX" gives "SLV", and the number becomes four
  // upper-case hex digits.
  EXPECT_EQ(GetTempFileNameA(folder.c_str(), "SLVX", 0x1A2B, name), 0x1A2Bu);
  EXPECT_EQ(std::string(name), folder + "\\SLV1A2B.TMP");
  EXPECT_FALSE(fs::exists(platform::NativePath(name)));
  // Only the low 16 bits count; a folder that ends in a separator gets no second one.
  EXPECT_EQ(GetTempFileNameA((folder + "\\").c_str(), "SLV", 0x10007, name), 7u);
  EXPECT_EQ(std::string(name), folder + "\\SLV0007.TMP");
}

TEST(TempFileTest, ZeroMakesANewFileAndMovesPastTakenNames) {
  testkit::ScratchFolder scratch{"temp"};
  std::string folder = scratch.Path().string();
  char first[MAX_PATH], second[MAX_PATH];
  UINT a = GetTempFileNameA(folder.c_str(), "SLV", 0, first);
  // The first file still exists here, so the second call has to settle on another number.
  UINT b = GetTempFileNameA(folder.c_str(), "SLV", 0, second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  EXPECT_NE(a, b);
  EXPECT_TRUE(fs::exists(platform::NativePath(first)));
  EXPECT_TRUE(fs::exists(platform::NativePath(second)));
  EXPECT_EQ(GetTempFileNameA((folder + "\\missing").c_str(), "SLV", 0, first), 0u);
}

TEST(TempFileTest, NameTooLongForTheBufferIsRefused) {
  // The folder alone has MAX_PATH characters, which leaves no room for a separator, a name or the
  // terminator.
  std::string folder(MAX_PATH, 'a');
  char name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameA(folder.c_str(), "SLV", 5, name), 0u);
  EXPECT_STREQ(name, "");
}

TEST(TempFileTest, CurrentTimeFollowsTheReplacedClock) {
  std::time_t t = 0;
  {
    // The third field is the day of the week, so the date is 3 February 2001. In tm that reads as
    // year 101, counted from 1900, and month 1, counted from 0.
    testkit::FixedClock clock(SYSTEMTIME{2001, 2, 0, 3, 4, 5, 6, 0});
    t = platform::CurrentTime();
  }
  tm local{};
  localtime_r(&t, &local);
  EXPECT_EQ(local.tm_year, 101);
  EXPECT_EQ(local.tm_mon, 1);
  EXPECT_EQ(local.tm_mday, 3);
  EXPECT_EQ(local.tm_hour, 4);
  EXPECT_EQ(local.tm_min, 5);
  EXPECT_EQ(local.tm_sec, 6);
}

}  // namespace
