/*
 * Runs each test of the error store in a folder tree of its own, with MORVENHALE_CONFIG pointing
 * into it. Folders, clock and settings are in place before the store starts and are taken away
 * only after it halts. Tests write ini files through the helpers, let the store log, and compare
 * the text it wrote.
 */
#pragma once
// A fresh configuration folder per test, with or without a log folder, and a fixed clock.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/kernel/ini_file.h"
#include "platform/kernel/local_time.h"
#include "velmar/errors/error_manager.h"
#include "velmar/errors/log_file.h"

namespace errtest {

// The third field is the day of the week, so the time is 7 March 2024, 09:05:04.321.
inline void fixedTime(SYSTEMTIME* t) { *t = SYSTEMTIME{2024, 3, 0, 7, 9, 5, 4, 321}; }

inline std::string readAll(const std::filesystem::path& p) {
  // Binary mode keeps line ends as written; a file that cannot be opened reads as empty.
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ErrorStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests run in parallel processes apart.
    root_ = std::filesystem::temp_directory_path() /
            ("errstore_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that died may have left the same name behind.
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "config");
    std::filesystem::create_directories(logs());
    previousConfig_ = getenv("MORVENHALE_CONFIG") ? getenv("MORVENHALE_CONFIG") : "";
    setenv("MORVENHALE_CONFIG", (root_ / "config").c_str(), 1);
    platform::SetLocalTimeSource(fixedTime);
    log_ForgetSettings();
    handle_ = err_StartErrorHandling();
  }
  void TearDown() override {
    err_HaltErrorHandling(handle_);
    log_ForgetSettings();
    platform::SetLocalTimeSource(nullptr);
    setenv("MORVENHALE_CONFIG", previousConfig_.c_str(), 1);
    std::filesystem::remove_all(root_);
  }
  std::filesystem::path logs() const { return root_ / "logs"; }
  // Names the log folder in the installation's settings, in the Windows form without the
  // trailing backslash the writer adds.
  void configureLog(const char* terse = nullptr) {
    WritePrivateProfileString("Morvenhale Locations", "LogFile", logs().c_str(), "Morvenhale.ini");
    if (terse) WritePrivateProfileString("Morvenhale Locations", "TerseLogFile", terse, "Morvenhale.ini");
  }
  void logSettings(const char* kilobytes, const char* oldLogs) {
    // A full path, so this file lies beside the log and not in the configuration folder.
    std::string ini = (logs() / "Settings.ini").string();
    WritePrivateProfileString("Parameters", "Kilobytes", kilobytes, ini.c_str());
    WritePrivateProfileString("Parameters", "OldLogs", oldLogs, ini.c_str());
  }
  std::string logText() const { return readAll(logs() / "Log.txt"); }

  std::filesystem::path root_;
  std::string previousConfig_;
  ULONG handle_ = 0;
};

}  // namespace errtest
