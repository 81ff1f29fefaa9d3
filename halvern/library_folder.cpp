/*
 * Turns an installation's folder text into something usable: one function strips the quotes and
 * one backslash it was written with, the other lists the library files found there.
 */
#include "halvern/library_folder.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/library_name.h"

namespace halvern {

std::vector<std::string> ComponentLibraries(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  const std::filesystem::path path(platform::NativePath(folder.c_str()));
  // A folder that cannot be opened sets the error and gives an empty range, so no exception leaves
  // here.
  for (const auto& entry : std::filesystem::directory_iterator(path, error)) {
    const std::string name = entry.path().filename().string();
    std::error_code kind;
    if (name.empty() || name[0] == '.' || !platform::IsComponentLibraryFile(name)) continue;
    if (entry.is_regular_file(kind)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string FolderText(std::string folder) {
  // The quotes go first because they hide the backslash: "C:\Slv\" in quotes becomes C:\Slv.
  if (!folder.empty() && folder.back() == '"') {
    folder.pop_back();
    if (!folder.empty() && folder.front() == '"') folder.erase(0, 1);
  }
  if (!folder.empty() && folder.back() == '\\') folder.pop_back();
  return folder;
}

}  // namespace halvern
