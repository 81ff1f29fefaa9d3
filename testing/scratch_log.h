#pragma once
// For tests that read what is logged or reported: while it lives, a scratch configuration names
// a scratch log folder, where the log and the report files go. Header-only: it needs velmar.
#include <filesystem>
#include <string>

#include "platform/kernel/ini_file.h"
#include "testing/scratch_config.h"
#include "testing/scratch_folder.h"
#include "testing/whole_file.h"
#include "velmar/errors/log_file.h"

namespace testkit {

class ScratchLog {
 public:
  ScratchLog() {
    WritePrivateProfileString("Morvenhale Locations", "LogFile", folder_.Path().c_str(), "Morvenhale.ini");
    log_ForgetSettings();
  }
  ~ScratchLog() { log_ForgetSettings(); }
  ScratchLog(const ScratchLog&) = delete;
  ScratchLog& operator=(const ScratchLog&) = delete;

  const std::filesystem::path& Path() const { return folder_.Path(); }
  std::string File(const std::string& name) const { return folder_.File(name); }
  std::string Text() const { return ReadWhole(folder_.Path() / "Log.txt"); }

 private:
  ScratchConfig config_;
  ScratchFolder folder_{"logs"};
};

}  // namespace testkit
