#pragma once
// The error store over a scratch configuration folder, a scratch folder with a log folder in it,
// and a fixed clock, so what the store writes to the log can be read back exactly.
#include "platform/kernel/ini_file.h"
#include "testing/declared_error_test.h"
#include "testing/fixed_clock.h"
#include "testing/scratch_config.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"
#include "velmar/errors/log_file.h"

namespace testkit {

class ErrorStoreTest : public DeclaredErrorTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(logs());
    platform::SetLocalTimeSource(FixedTime);
    log_ForgetSettings();
    DeclaredErrorTest::SetUp();
  }
  void TearDown() override {
    DeclaredErrorTest::TearDown();
    log_ForgetSettings();
    platform::SetLocalTimeSource(nullptr);
  }
  std::filesystem::path logs() const { return root_ / "logs"; }
  // Names the log folder in the installation's settings, in the Windows form without the
  // trailing backslash the writer adds.
  void configureLog(const char* terse = nullptr) {
    WritePrivateProfileString("Morvenhale Locations", "LogFile", logs().c_str(), "Morvenhale.ini");
    if (terse) WritePrivateProfileString("Morvenhale Locations", "TerseLogFile", terse, "Morvenhale.ini");
  }
  void logSettings(const char* kilobytes, const char* oldLogs) {
    std::string ini = (logs() / "Settings.ini").string();
    WritePrivateProfileString("Parameters", "Kilobytes", kilobytes, ini.c_str());
    WritePrivateProfileString("Parameters", "OldLogs", oldLogs, ini.c_str());
  }
  std::string logText() const { return ReadWhole(logs() / "Log.txt"); }

  ScratchConfig config_;
  ScratchFolder scratch_{"errstore"};
  const std::filesystem::path root_ = scratch_.Path();  // the test's own files
};

}  // namespace testkit
