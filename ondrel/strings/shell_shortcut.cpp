/*
 * Builds a small desktop entry from the target and description, writes it to a temporary file and
 * renames that onto the link. Until the rename, the link path is untouched, and each failure after
 * the temporary file is opened also tries to remove it.
 */
#include "ondrel/strings/shell_shortcut.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace ondrel {
namespace {

// Entry values keep to one line: line breaks, tabs and backslashes are escaped.
std::string escaped(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    switch (*p) {
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      default: out += *p;
    }
  }
  return out;
}

}  // namespace

bool SysCreateShortcut(const char* target, const char* linkFile, const char* description) {
  if (!target || !*target || !linkFile || !*linkFile) return false;
  const std::filesystem::path link(linkFile);
  // Without a description the link's file name less its extension serves, so tool.desktop is named
  // "tool".
  const std::string name = description && *description ? description : link.stem().string();
  // Kept beside the link, so the rename stays within one folder.
  const std::filesystem::path temporary = link.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "[Desktop Entry]\nType=Link\nName=" << escaped(name.c_str()) << "\nURL=" << escaped(target) << "\n";
    if (description && *description) out << "Comment=" << escaped(description) << "\n";
    // Flushing first brings out write errors that buffering would hide from the check.
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, link, error);
  if (!error) return true;
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

}  // namespace ondrel
