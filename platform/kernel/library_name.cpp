/*
 * Maps component library names between the two systems by text alone, except for one stat call
 * that lets an existing file keep its path. Case is not kept: libFoo.so becomes FOO.DLL, which
 * maps back to libfoo.so.
 */
#include "platform/kernel/library_name.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>

namespace platform {

namespace {

bool endsWith(const std::string& text, const std::string& tail) {
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

bool IsComponentLibraryFile(const std::string& fileName) {
  // More than six characters leaves at least one between "lib" and ".so", so the stem cut out
  // below is never empty.
  return fileName.size() > 6 && fileName.compare(0, 3, "lib") == 0 && endsWith(fileName, ".so") &&
         fileName.find('/') == std::string::npos;
}

std::string WindowsLibraryName(const std::string& fileName) {
  std::string stem = fileName;
  if (IsComponentLibraryFile(stem)) stem = stem.substr(3, stem.size() - 6);
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return std::toupper(c); });
  return stem + ".DLL";
}

std::string LibraryFileFor(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string file = path.substr(folder.size());
  if (!endsWith(lower(file), ".dll") || file.size() == 4) return path;
  struct stat st;
  // Any stat failure, not only a missing file, leads to the mapped name, which is not itself
  // checked.
  if (::stat(path.c_str(), &st) == 0) return path;
  return folder + "lib" + lower(file.substr(0, file.size() - 4)) + ".so";
}

}  // namespace platform
