#include "platform/kernel/module.h"

#include <dlfcn.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

namespace {

struct Module {
  HMODULE handle;
  std::string file;  // the name it was first found by, to ask the loader whether it is still in
  ULONG loads;       // LoadLibrary calls not yet given back
};

std::mutex lock;
ULONG successfulLoads = 0;
std::mutex folderLock;
std::unique_ptr<std::string> moduleFolder;  // set by tests; empty pointer: the program's folder

// Keyed by the loader's own handle, which is the same for every name of one file.
std::map<void*, Module>& modules() {
  static auto* table = new std::map<void*, Module>;
  return *table;
}

// The entry of a file the loader has open, made on first sight; null when the table is full.
Module* entryFor(void* loaded, const std::string& file) {
  auto it = modules().find(loaded);
  if (it != modules().end()) return &it->second;
  HMODULE handle = platform::HandleRegister(platform::HandleKind::Module, loaded);
  if (!handle) return nullptr;
  return &modules().emplace(loaded, Module{handle, file, 0}).first->second;
}

HMODULE notFound() {
  SetLastError(ERROR_MOD_NOT_FOUND);
  return 0;
}

bool stillLoaded(const std::string& file) {
  void* probe = dlopen(file.empty() ? nullptr : file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (probe) dlclose(probe);
  return probe != nullptr;
}

bool isBareName(const std::string& name) { return name.find_first_of("/\\") == std::string::npos; }

std::string programFolder() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (n <= 0) return ".";
  path.resize(static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string folderForModules() {
  std::lock_guard<std::mutex> guard(folderLock);
  return moduleFolder ? *moduleFolder : programFolder();
}

}  // namespace

HMODULE LoadLibrary(const char* file) {
  if (!file || !*file) return notFound();
  std::string native = platform::ModuleFileFor(file);
  void* loaded = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!loaded) return notFound();
  std::lock_guard<std::mutex> guard(lock);
  Module* m = entryFor(loaded, native);
  if (!m) {
    dlclose(loaded);
    return notFound();
  }
  ++m->loads;
  ++successfulLoads;
  return m->handle;
}

HMODULE LoadLibraryA(const char* file) { return LoadLibrary(file); }

BOOL FreeLibrary(HMODULE module) {
  std::lock_guard<std::mutex> guard(lock);
  void* loaded = platform::HandleLookup(module, platform::HandleKind::Module);
  auto it = loaded ? modules().find(loaded) : modules().end();
  if (it == modules().end() || it->second.loads == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  --it->second.loads;
  dlclose(loaded);
  // A file the process still holds by other means keeps its handle, as its modules do on Windows.
  if (it->second.loads == 0 && !stillLoaded(it->second.file)) {
    platform::HandleRelease(module, platform::HandleKind::Module);
    modules().erase(it);
  }
  return TRUE;
}

HMODULE GetModuleHandle(const char* file) {
  std::string native = file ? platform::NativePath(file) : std::string();
  void* loaded = dlopen(file ? native.c_str() : nullptr, RTLD_NOW | RTLD_NOLOAD);
  if (!loaded) return notFound();
  std::lock_guard<std::mutex> guard(lock);
  Module* m = entryFor(loaded, native);
  dlclose(loaded);
  return m ? m->handle : notFound();
}

namespace platform {

ULONG LoadLibraryCount() {
  std::lock_guard<std::mutex> guard(lock);
  return successfulLoads;
}

void SetModuleFolder(const char* folder) {
  std::lock_guard<std::mutex> guard(folderLock);
  moduleFolder.reset(folder ? new std::string(folder) : nullptr);
}

std::string ModuleFileFor(const char* file) {
  std::string name = file ? file : "";
  if (name.empty() || !isBareName(name)) return platform::NativePath(name.c_str());
  std::string stem = name.substr(0, name.rfind('.'));
  std::transform(stem.begin(), stem.end(), stem.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  std::string folder = folderForModules();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + "lib" + stem + ".so";
}

}  // namespace platform
