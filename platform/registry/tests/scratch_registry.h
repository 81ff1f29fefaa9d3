#pragma once
// For tests that write the registry: while it lives, the registry is a file of its own in a fresh
// folder, never the build's; the previous registry comes back when it goes.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/registry/registry.h"

namespace platform {

class ScratchRegistry {
 public:
  explicit ScratchRegistry(const char* prefix) {
    if (const char* r = getenv("MORVENHALE_REGISTRY")) saved_ = r;
    file_ = std::filesystem::temp_directory_path() / (std::string(prefix) + "_" + std::to_string(getpid())) /
            "registry.dat";
    setenv("MORVENHALE_REGISTRY", file_.c_str(), 1);
    RegistryReload();
  }
  ~ScratchRegistry() {
    std::filesystem::remove_all(file_.parent_path());
    setenv("MORVENHALE_REGISTRY", saved_.c_str(), 1);
    RegistryReload();
  }
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

  const std::filesystem::path& File() const { return file_; }

 private:
  std::filesystem::path file_;
  std::string saved_;
};

}  // namespace platform
