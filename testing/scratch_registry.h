#pragma once
// For tests that write the registry: while it lives, the registry is a file of its own in a
// scratch folder, never the build's; the previous registry comes back when it goes.
#include <filesystem>

#include "testing/scoped_variable.h"
#include "testing/scratch_folder.h"

namespace testkit {

class ScratchRegistry {
 public:
  ScratchRegistry();
  ~ScratchRegistry();
  ScratchRegistry(const ScratchRegistry&) = delete;
  ScratchRegistry& operator=(const ScratchRegistry&) = delete;

  const std::filesystem::path& File() const { return file_; }

 private:
  ScratchFolder folder_{"registry"};
  std::filesystem::path file_;
  ScopedVariable variable_;
};

}  // namespace testkit
