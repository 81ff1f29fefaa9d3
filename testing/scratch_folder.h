#pragma once
// A fresh folder under $TMPDIR (the system's temporary folder when unset), removed with all it
// holds when it goes, read-only entries included.
#include <filesystem>
#include <string>

namespace testkit {

class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& prefix = "test");
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The name inside the folder, as a string for the C interfaces.
  std::string File(const std::string& name) const { return (path_ / name).string(); }

 private:
  std::filesystem::path path_;
};

}  // namespace testkit
