/*
 * Runs the registration tool for one library and builds the command text shown when that fails.
 * The text names the Windows file, whereas the run gets the native path.
 */
#include "halvern/registration_tool.h"

#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "platform/kernel/spawn.h"

namespace halvern {

namespace {

constexpr const char* kTool = "RegSvr32";

// The tool's file on the search path; its bare name when none is there, which then cannot start.
std::string findTool() {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    // An empty PATH entry stands for the current folder.
    const std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + kTool;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return kTool;
}

}  // namespace

std::string ToolCommandText(bool silent, const std::string& folder, const std::string& windowsName) {
  return std::string(kTool) + " " + (silent ? "/s " : "") + "\"" + folder + "\\" + windowsName + "\"";
}

bool RunRegistrationTool(bool silent, const std::string& libraryPath) {
  std::vector<const char*> argv{kTool};
  if (silent) argv.push_back("/s");
  argv.push_back(libraryPath.c_str());
  argv.push_back(nullptr);
  const std::string program = findTool();
  // With _P_WAIT the answer is the tool's exit code, or -1 when it could not start, so one
  // comparison covers both failures.
  return _spawnv(_P_WAIT, program.c_str(), argv.data()) == 0;
}

}  // namespace halvern
