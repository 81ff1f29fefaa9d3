/*
 * Checks how installations are counted in the registry and in the INI file, using scratch copies
 * of both. The tests enter candidates through key and location, call the counting function, and
 * compare the count and the order of names in the tables. Two folders serve as targets, one with a
 * library file and one without.
 */
#include "halvern/installations.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/kernel/ini_file.h"
#include "platform/registry/registry.h"
#include "testing/scratch_config.h"
#include "testing/scratch_folder.h"
#include "testing/scratch_registry.h"
#include "testing/whole_file.h"

namespace fs = std::filesystem;

namespace halvern {
namespace {

class Installations : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::WriteWhole(home_.Path() / "libtolvex.so", "library");
    // The subfolder makes the folder non-empty while still giving it no library.
    fs::create_directory(empty_.Path() / "sub");
  }
  // A null home leaves the key without a HomePath; an empty one stores an empty value.
  void key(const std::string& name, const char* home) {
    HKEY handle = 0;
    ASSERT_EQ(RegCreateKey(HKEY_CURRENT_USER, ("Software\\Morvenhale\\" + name).c_str(), &handle), ERROR_SUCCESS);
    if (home) {
      const std::string value(home);
      ASSERT_EQ(RegSetValueEx(handle, "HomePath", 0, REG_SZ, reinterpret_cast<const BYTE*>(value.data()),
                              static_cast<DWORD>(value.size())),
                ERROR_SUCCESS);
    }
    RegCloseKey(handle);
  }
  void location(const std::string& name, const std::string& folder) {
    ASSERT_TRUE(WritePrivateProfileString(kLocationsSection, name.c_str(), folder.c_str(), kLocationsFile));
  }
  std::string mark(const char* file, const char* name) {
    char value[64] = "";
    GetPrivateProfileString(kLocationsSection, name, "<none>", value, sizeof value, file);
    return value;
  }

  testkit::ScratchRegistry registry_;
  testkit::ScratchConfig config_;
  testkit::ScratchFolder home_{"home"};
  testkit::ScratchFolder empty_{"empty"};
  // The two name tables take 2 * 128 * 1024 bytes, 256 KiB, so they are kept off the stack.
  std::unique_ptr<InstallationTables> tables_ = std::make_unique<InstallationTables>();
};

TEST_F(Installations, RegistryKeepsSubkeysOfTheProductWithAHomePath) {
  EXPECT_EQ(CountRegistryInstallations(tables_.get(), "Solvarine"), 0u) << "no maker's key";
  key("Solvarine 5.0", "/opt/solvarine");
  key("Solvarine 4.5", "");
  key("Solvarine 4.0", nullptr);
  key("Other Solvarine", "/opt/other");
  key("Solvarine 6.0", "/opt/six");
  // 4.5 has an empty home, 4.0 has none, and "Other Solvarine" holds the pattern but does not
  // begin with it.
  ASSERT_EQ(CountRegistryInstallations(tables_.get(), "Solvarine"), 2u);
  EXPECT_STREQ(tables_->registryNames[0], "Solvarine 5.0");
  EXPECT_STREQ(tables_->registryNames[1], "Solvarine 6.0");
}

TEST_F(Installations, RegistryNamesPastTheTableAreNotCounted) {
  // Counting from 1000 keeps the names equally long, so text order is number order: of 1000 to
  // 1130, the last one kept is 1127.
  for (size_t i = 0; i < kTableSlots + 3; ++i) key("Solvarine " + std::to_string(1000 + i), "/opt/x");
  EXPECT_EQ(CountRegistryInstallations(tables_.get(), "Solvarine"), kTableSlots);
  EXPECT_STREQ(tables_->registryNames[kTableSlots - 1], ("Solvarine " + std::to_string(1000 + kTableSlots - 1)).c_str());
}

TEST_F(Installations, IniKeysCountWhenTheirFolderHoldsLibraries) {
  location("Solvarine 5.0", home_.Path().string());
  location("Solvarine 5.1", "\"" + home_.Path().string() + "\\\"");
  // INI keys may hold the pattern anywhere, so this one is examined and dropped only for its
  // folder.
  location("Old Solvarine 4.0", empty_.Path().string());
  location("Elsewhere", home_.Path().string());
  ASSERT_EQ(CountIniInstallations(tables_.get(), "Solvarine"), 2u);
  EXPECT_STREQ(tables_->iniNames[0], "Solvarine 5.0");
  EXPECT_STREQ(tables_->iniNames[1], "Solvarine 5.1");
  // The folder without libraries is marked in the system profile, never in the suite's file.
  EXPECT_EQ(mark("win.ini", "Old Solvarine 4.0"), "not installed");
  EXPECT_EQ(mark(kLocationsFile, "Old Solvarine 4.0"), empty_.Path().string());
  EXPECT_EQ(mark("win.ini", "Solvarine 5.0"), "<none>");
}

}  // namespace
}  // namespace halvern
