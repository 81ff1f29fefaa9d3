/*
 * Registers the component servers of one installed version. RegisterVersion checks the system,
 * finds the folder through the registry or the INI file, makes it current and hands each library
 * name to registerLibrary. That function drops libraries of the other set, then either loads the
 * library for its own description or runs the tool. Failures are gathered in a ScanState, so one
 * bad library does not end the scan.
 */
#include "halvern/registration.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "halvern/library_folder.h"
#include "halvern/library_sets.h"
#include "halvern/messages.h"
#include "halvern/registration_tool.h"
#include "halvern/server_entries.h"
#include "interfaces/server_info.h"
#include "platform/kernel/config_folder.h"
#include "platform/kernel/current_directory.h"
#include "platform/kernel/export_check.h"
#include "platform/kernel/ini_file.h"
#include "platform/kernel/library_name.h"
#include "platform/kernel/module.h"
#include "platform/kernel/os_version.h"
#include "platform/kernel/proc_address.h"
#include "platform/registry/registry.h"

namespace halvern {

namespace {

constexpr DWORD kFolderLength = 1024;

struct ScanState {
  std::string folder;  // as the registry or the INI file wrote it
  // 0 selects the external set, any other value the internal one.
  int set;
  bool silent;
  // Kept apart from toolFailed because a failed tool has already shown its own box, while failed
  // entries are reported by the caller.
  bool entriesFailed = false;
  bool toolFailed = false;
};

// The external set is refused only on the first release of the 9x family, which this system
// never reports; a system that cannot say what it is, or the 16-bit extension, is refused.
bool systemAccepted(int set) {
  OSVERSIONINFO info{};
  // GetVersionEx reads the size to learn which structure it was given, so it has to be set before
  // the call.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionEx(&info) || info.dwPlatformId == VER_PLATFORM_WIN32s) return false;
  return !(set == 0 && info.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS && info.dwMinorVersion == 0);
}

bool inRegistry(const InstallationTables& tables, const char* keyText) {
  for (size_t i = 0; i < tables.registryCount; ++i)
    if (std::strstr(tables.registryNames[i], keyText)) return true;
  return false;
}

bool registryFolder(const char* keyText, std::string* folder) {
  const std::string name = std::string(kMakerKey) + keyText;
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, name.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS &&
      RegOpenKeyEx(HKEY_CURRENT_USER, (name + "\\").c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
    return false;
  char value[kFolderLength] = "";
  // One byte is held back so that the zero-filled buffer still ends in a zero when the value fills
  // it.
  DWORD type = 0, size = sizeof value - 1;
  const bool read =
      RegQueryValueEx(key, "HomePath", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  // The value may be stored with or without its terminating zero; strnlen copes with both.
  if (read) folder->assign(value, strnlen(value, size));
  return read;
}

std::string iniFolder(const char* keyText) {
  char value[kFolderLength] = "";
  // A missing key yields the empty default, which installationFolder turns into false.
  GetPrivateProfileString(kLocationsSection, keyText, "", value, sizeof value, kLocationsFile);
  return FolderText(value);
}

// The installation folder without a trailing backslash; false when the version names none.
bool installationFolder(const InstallationTables& tables, const char* keyText, std::string* folder) {
  // A match in the registry table settles the source: if HomePath then cannot be read, the INI
  // file is not tried.
  if (inRegistry(tables, keyText)) {
    if (!registryFolder(keyText, folder)) return false;
    if (!folder->empty() && folder->back() == '\\') folder->pop_back();
  } else {
    *folder = iniFolder(keyText);
  }
  return !folder->empty();
}

bool isLoadable(const std::string& path) {
  char magic[4] = {};
  std::ifstream file(path, std::ios::binary);
  // A file shorter than four bytes fails the read and counts as not loadable.
  return file.read(magic, sizeof magic) && std::memcmp(magic, "\x7f" "ELF", 4) == 0;
}

// A library that does not load, or whose description fails or lacks a class id, is passed over
// without raising entriesFailed. The entries are written before FreeLibrary because the pointers
// in info may lead into the library.
void describeAndWrite(ScanState* state, const std::string& path, const std::string& windowsName) {
  HMODULE library = LoadLibrary(path.c_str());
  if (!library) return;
  auto describe = reinterpret_cast<GetSrvrInfoFunction>(GetProcAddress(library, "GetSrvrInfo"));
  RegInfo info{};
  if (describe && describe(&info) && info.clsid) {
    const int step = WriteServerEntries(*info.clsid, info.title, state->folder.c_str(), info.file);
    if (step != kEntriesWritten) {
      std::fprintf(stderr, "halvern: registry step failed with code %d for %s\n", step, windowsName.c_str());
      state->entriesFailed = true;
    }
  }
  FreeLibrary(library);
}

void registerLibrary(ScanState* state, const std::string& fileName) {
  const std::string windowsName = platform::WindowsLibraryName(fileName);
  const LibrarySet set = ClassifyLibrary(windowsName);
  // With set 0, LENDROW.DLL is Internal, so false != true holds and it is left out; with set 1 it
  // stays.
  if (set == LibrarySet::Skipped || (set == LibrarySet::External) != (state->set == 0)) return;
  const std::string path = platform::NativePath(state->folder.c_str()) + "/" + fileName;
  // The export alone picks the route: a library that has it does not go to the tool, even if
  // describing it fails.
  if (platform::LibraryDefines(path.c_str(), "GetSrvrInfo")) {
    describeAndWrite(state, path, windowsName);
  } else if (isLoadable(path) && NeedsTool(windowsName, set) && !RunRegistrationTool(state->silent, path)) {
    ShowMessage(ToolCommandText(state->silent, state->folder, windowsName).c_str(), kToolFailedCaption);
    state->toolFailed = true;
  }
}

std::string currentFolder() {
  char folder[4096] = "";
  const DWORD length = GetCurrentDirectory(sizeof folder, folder);
  // With too small a buffer the call returns the length it needs, so a length at or above the size
  // means that nothing usable was stored.
  return length && length < sizeof folder ? std::string(folder, length) : std::string();
}

}  // namespace

RegistrationResult RegisterVersion(const InstallationTables& tables, const char* keyText, int set, bool silent) {
  if (!systemAccepted(set)) {
    ShowMessage(kRefusedSystemText, kRefusedSystemCaption);
    return {false, false};
  }
  ScanState state{std::string(), set, silent};
  if (!installationFolder(tables, keyText, &state.folder)) return {false, false};
  const std::string previous = currentFolder();
  if (!SetCurrentDirectory(state.folder.c_str())) return {false, false};
  const std::vector<std::string> libraries = ComponentLibraries(state.folder);
  for (const std::string& name : libraries) registerLibrary(&state, name);
  SetCurrentDirectory(previous.c_str());
  // Libraries of the other set count towards a non-empty folder. A failed tool leaves the first
  // value true, which spares the user a second box.
  return {!libraries.empty() && !state.entriesFailed, state.toolFailed};
}

}  // namespace halvern
