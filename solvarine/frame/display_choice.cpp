/*
 * Decides from the command line and the environment whether the program runs headless or on an X11
 * display, and points the registry variable at a built tree's file. The tests run from the most
 * explicit request to the least, and the first that applies ends the choice.
 */
#include "solvarine/frame/display_choice.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/user/display.h"
#include "solvarine/frame/startup.h"

// The first argument is the program itself, so it is not counted. Of two operands exactly one must
// be a script; two scripts or none give false.
bool NamesAScript(const CommandLine& line) {
  const std::size_t operands = line.args.size() - 1;
  if (operands == 1) return IsScriptName(line.args[1].c_str());
  return operands == 2 && IsScriptName(line.args[1].c_str()) != IsScriptName(line.args[2].c_str());
}

bool ChooseProgramDisplay(const CommandLine& line, std::string* error) {
  if (line.headless) return platform::SelectDisplay(platform::DisplayKind::Headless, nullptr);
  if (!line.display.empty()) return platform::SelectDisplay(platform::DisplayKind::X11, line.display.c_str(), error);
  if (NamesAScript(line)) return platform::SelectDisplay(platform::DisplayKind::Headless, nullptr);
  const char* name = std::getenv("DISPLAY");
  // A server that does not answer leaves the start headless: only a display asked for by name
  // is an error.
  if (name && *name) platform::SelectDisplay(platform::DisplayKind::X11, name);
  return true;
}

void UseBuiltRegistry() {
  if (std::getenv("MORVENHALE_REGISTRY")) return;
  std::error_code failed;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return;
  // For an executable /tree/bin/app this gives /tree/registry.dat.
  const std::filesystem::path file = exe.parent_path().parent_path() / "registry.dat";
  if (std::filesystem::is_regular_file(file, failed)) setenv("MORVENHALE_REGISTRY", file.c_str(), 1);
}
