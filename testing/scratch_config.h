#pragma once
// For tests that write configuration: while it lives, the configuration folder
// (MORVENHALE_CONFIG) is a scratch folder of its own; the previous one comes back when it goes.
#include <filesystem>
#include <string>

#include "testing/scoped_variable.h"
#include "testing/scratch_folder.h"

namespace testkit {

class ScratchConfig {
 public:
  ScratchConfig();
  ScratchConfig(const ScratchConfig&) = delete;
  ScratchConfig& operator=(const ScratchConfig&) = delete;

  const std::filesystem::path& Path() const { return folder_.Path(); }
  std::string File(const std::string& name) const { return folder_.File(name); }

 private:
  ScratchFolder folder_{"config"};
  ScopedVariable variable_;
};

}  // namespace testkit
