// The registration scan: every component library in a folder tree that describes itself is
// registered by class id and gets an entry under the application's key.
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "ondrel/app/class_registration.h"
#include "ondrel/app/mv_base_app.h"
#include "ondrel/app/mv_registration.h"
#include "ondrel/buffers/probes.h"
#include "platform/kernel/current_directory.h"
#include "platform/kernel/export_check.h"
#include "platform/kernel/library_name.h"
#include "platform/kernel/module.h"
#include "platform/kernel/proc_address.h"

namespace ondrel {

namespace {

// Ondrel's own library serves no component.
constexpr const char* kExcludedLibrary = "libondrel.so";

std::string currentDirectory() {
  const DWORD need = GetCurrentDirectory(0, nullptr);
  if (!need) return std::string();
  std::string folder(need, '\0');
  const DWORD length = GetCurrentDirectory(need, folder.data());
  folder.resize(length < need ? length : 0);
  return folder;
}

// The entries of the current folder without dot names, in name order.
std::vector<std::string> entries() {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(".", error)) {
    std::string name = entry.path().filename().string();
    if (!name.empty() && name[0] != '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A folder itself, never one a symbolic link leads to, so the walk cannot go round a loop.
bool isFolder(const std::string& name) {
  struct stat st;
  return ::lstat(name.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool isServerLibrary(const std::string& name) {
  struct stat st;
  return platform::IsComponentLibraryFile(name) && name != kExcludedLibrary && ::stat(name.c_str(), &st) == 0 &&
         S_ISREG(st.st_mode) && platform::LibraryDefines(name.c_str(), "GetSrvrInfo");
}

// Loads the library only to copy its description, and lets it go again.
void registerLibrary(const char* appName, const std::string& name) {
  const std::string path = "./" + name;
  HMODULE library = LoadLibrary(path.c_str());
  if (!library) return;
  auto describe = reinterpret_cast<GetSrvrInfoFunction>(GetProcAddress(library, "GetSrvrInfo"));
  RegInfo info{};
  info.active = 1;
  if (describe && describe(&info)) {
    MvRegistration entry(appName, &info);
    entry.SetServerInfo();
    RegisterClassEntry(entry.GetID(), entry.GetTitle(), currentDirectory().c_str(), entry.GetFile());
  }
  FreeLibrary(library);
}

void scan(const char* appName, const char* folder) {
  const std::string previous = currentDirectory();
  if (!SetCurrentDirectory(folder)) return;
  AppendProbe("Path: %s\n", folder);
  for (const std::string& name : entries()) {
    if (isFolder(name))
      scan(appName, name.c_str());
    else if (isServerLibrary(name))
      registerLibrary(appName, name);
  }
  SetCurrentDirectory(previous.c_str());
}

}  // namespace

void CMvBaseApp::RegisterInProcServers(const char* folder) {
  std::unique_ptr<char[]> programFolder(folder ? nullptr : GenCommandPath());
  const char* start = folder ? folder : programFolder.get();
  if (start) scan(GetAppName(), start);
}

}  // namespace ondrel
