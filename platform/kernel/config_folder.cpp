/*
 * Chooses the configuration folder from the environment, falling back to the home folder, and
 * offers two helpers for path texts. Nothing here creates the folder or checks that it exists.
 */
#include "platform/kernel/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

std::string nonEmptyEnv(const char* name) {
  const char* v = std::getenv(name);
  // A variable set to an empty text counts as unset, so the next choice gets its turn.
  return v && *v ? std::string(v) : std::string();
}

std::string homeFolder() {
  std::string home = nonEmptyEnv("HOME");
  if (!home.empty()) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? std::string(pw->pw_dir) : std::string();
}

}  // namespace

std::string ConfigFolder() {
  // This value is taken as it stands; the other two choices get a subfolder appended.
  std::string folder = nonEmptyEnv("MORVENHALE_CONFIG");
  if (folder.empty()) {
    std::string xdg = nonEmptyEnv("XDG_CONFIG_HOME");
    if (!xdg.empty()) folder = xdg + "/morvenhale";
  }
  if (folder.empty()) {
    std::string home = homeFolder();
    if (!home.empty()) folder = home + "/.config/morvenhale";
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string NativePath(const char* path) {
  std::string out = path ? path : "";
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

bool IsBareFileName(const char* name) {
  return name && *name && !std::strpbrk(name, "/\\");
}

}  // namespace platform
