/*
 * Checks reading a whole INI section, the system profile file and the version query. Files are
 * prepared in a scratch configuration folder and then named without a path, so the folder lookup
 * is tested along with the contents.
 */
#include "platform/kernel/profile_section.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/os_version.h"
#include "testing/scratch_config.h"
#include "testing/whole_file.h"

namespace {

// Splits a list of NUL-ended strings that closes with an empty one. Each step skips the text and
// its NUL; a buffer without the closing empty string would be read past its end.
std::vector<std::string> entries(const char* buffer) {
  std::vector<std::string> out;
  for (const char* e = buffer; *e; e += out.back().size() + 1) out.emplace_back(e);
  return out;
}

TEST(ProfileSection, ListsTheEntriesInTheFilesOrder) {
  testkit::ScratchConfig config;
  testkit::WriteWhole(config.File("suite.ini"),
                      "[Other]\r\nx=1\r\n[Places]\r\nzeta=/opt/z\r\nAlpha = /opt/a \r\nempty=\r\n");
  char buffer[256];
  const DWORD length = GetPrivateProfileSection("places", buffer, sizeof buffer, "suite.ini");
  EXPECT_EQ(entries(buffer), (std::vector<std::string>{"zeta=/opt/z", "Alpha=/opt/a", "empty="}));
  // 11 + 12 + 6 characters and one NUL for each entry make 32; the final closing NUL is not
  // counted.
  EXPECT_EQ(length, std::string("zeta=/opt/z").size() + std::string("Alpha=/opt/a").size() + 6 + 3);

  // An entry that does not fit is left out whole.
  char small[16];
  // The first entry takes 12 of 16 bytes and the second needs 13. The answer is still 14, size
  // minus two, which marks a cut list and not the length stored.
  EXPECT_EQ(GetPrivateProfileSection("Places", small, sizeof small, "suite.ini"), sizeof small - 2);
  EXPECT_EQ(entries(small), (std::vector<std::string>{"zeta=/opt/z"}));

  EXPECT_EQ(GetPrivateProfileSection("Missing", buffer, sizeof buffer, "suite.ini"), 0u);
  EXPECT_EQ(buffer[0], '\0');
  EXPECT_EQ(GetPrivateProfileSection("Places", buffer, sizeof buffer, "none.ini"), 0u);
}

TEST(ProfileSection, TheSystemProfileIsWinIniInTheConfigurationFolder) {
  testkit::ScratchConfig config;
  ASSERT_TRUE(WriteProfileString("Morvenhale Locations", "Solvarine 4.0", "not installed"));
  char value[32] = "";
  GetPrivateProfileString("Morvenhale Locations", "Solvarine 4.0", "", value, sizeof value, config.File("win.ini").c_str());
  EXPECT_STREQ(value, "not installed");
  GetProfileString("Morvenhale Locations", "Solvarine 4.0", "", value, sizeof value);
  EXPECT_STREQ(value, "not installed");
}

TEST(OsVersion, AnswersAnNtFamilySystemForAMatchingRecordOnly) {
  OSVERSIONINFO info{};
  // The record's size field is still zero here, so the call refuses it.
  EXPECT_FALSE(GetVersionEx(&info));
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionEx(&info));
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
  EXPECT_FALSE(GetVersionEx(nullptr));
}

}  // namespace
