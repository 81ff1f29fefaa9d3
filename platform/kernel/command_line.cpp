/*
 * Builds the command line from /proc/self on the first request that finds no replacement text, and
 * keeps the result for the life of the process. Both public functions hold the same mutex, so
 * building, replacing and looking up do not overlap. A pointer to a replacement text lasts only
 * until the next SetCommandLine, while a pointer to the process's own line stays valid.
 */
#include "platform/kernel/command_line.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex lock;
std::string* overridden = nullptr;

std::string quotedIfBlank(const std::string& part) {
  return part.find(' ') == std::string::npos ? part : "\"" + part + "\"";
}

std::vector<std::string> arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> parts;
  // A NUL ends each argument, so "a\0\0b\0" gives "a", "" and "b": an empty argument keeps its
  // place and the final NUL adds no extra part.
  for (size_t start = 0; start < all.size();) {
    const size_t end = all.find('\0', start);
    parts.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return parts;
}

std::string programPath(const std::vector<std::string>& parts) {
  std::string path(4096, '\0');
  // readlink writes no terminator, so the count it returns sets the length; on failure the first
  // argument stands in.
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n > 0)
    path.resize(static_cast<size_t>(n));
  else
    path = parts.empty() ? std::string() : parts[0];
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

std::string processLine() {
  const std::vector<std::string> parts = arguments();
  std::string line = quotedIfBlank(programPath(parts));
  for (size_t i = 1; i < parts.size(); ++i) line += " " + quotedIfBlank(parts[i]);
  return line;
}

}  // namespace

const char* GetCommandLine() {
  std::lock_guard<std::mutex> guard(lock);
  if (overridden) return overridden->c_str();
  // Made once: callers keep the pointer.
  static const std::string* line = new std::string(processLine());
  return line->c_str();
}

namespace platform {

void SetCommandLine(const char* line) {
  std::lock_guard<std::mutex> guard(lock);
  delete overridden;
  overridden = line ? new std::string(line) : nullptr;
}

}  // namespace platform
