/*
 * Looks for installations in two places and fills one table from each: subkeys of the maker's key
 * that have a HomePath, and ini entries whose folder yields component libraries. Each count starts
 * again from zero. The registry names must begin with the pattern, whereas an ini key may contain
 * it anywhere.
 */
#include "halvern/installations.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "halvern/library_folder.h"
#include "platform/kernel/profile_section.h"
#include "platform/registry/query_info_key.h"
#include "platform/registry/registry.h"

namespace halvern {

namespace {

constexpr DWORD kSectionSize = 32767;

void logTableFull(const char* name) {
  std::fprintf(stderr, "halvern: no room for installation \"%s\"; it is not counted\n", name);
}

bool startsWith(const char* text, const char* pattern) {
  return std::strncmp(text, pattern, std::strlen(pattern)) == 0;
}

bool hasHomePath(HKEY parent, const char* name) {
  HKEY key = 0;
  if (RegOpenKeyEx(parent, name, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return false;
  DWORD type = 0, size = 0;
  // Passing no buffer asks for the size alone, so a HomePath of zero bytes counts as absent.
  const bool found = RegQueryValueEx(key, "HomePath", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && size > 0;
  RegCloseKey(key);
  return found;
}

HKEY openMakerKey() {
  HKEY key = 0;
  if (RegOpenKeyEx(HKEY_CURRENT_USER, kMakerKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) return key;
  std::string bare(kMakerKey);
  // The second try is the same path without its last character; kMakerKey must not be empty.
  bare.pop_back();
  if (RegOpenKeyEx(HKEY_CURRENT_USER, bare.c_str(), 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) return key;
  return 0;
}

void copyName(char (&slot)[kNameLength], const std::string& name) {
  // Longer names are cut to kNameLength - 1 characters and still terminated.
  std::snprintf(slot, kNameLength, "%s", name.c_str());
}

}  // namespace

size_t CountRegistryInstallations(InstallationTables* tables, const char* pattern) {
  tables->registryCount = 0;
  HKEY key = openMakerKey();
  if (!key) return 0;
  DWORD subKeys = 0;
  if (RegQueryInfoKey(key, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(key);
    return 0;
  }
  char name[kNameLength];
  for (DWORD index = 0; index < subKeys; ++index) {
    if (RegEnumKey(key, index, name, sizeof name) != ERROR_SUCCESS) {
      RegCloseKey(key);
      return 0;
    }
    if (!startsWith(name, pattern) || !hasHomePath(key, name)) continue;
    // A full table does not end the loop, so each further match is logged.
    if (tables->registryCount == kTableSlots) {
      logTableFull(name);
      continue;
    }
    copyName(tables->registryNames[tables->registryCount++], name);
  }
  RegCloseKey(key);
  return tables->registryCount;
}

size_t CountIniInstallations(InstallationTables* tables, const char* pattern) {
  tables->iniCount = 0;
  // The extra zeroed character ends the list even if the read fills the whole size or writes
  // nothing.
  std::vector<char> section(kSectionSize + 1, '\0');
  GetPrivateProfileSection(kLocationsSection, section.data(), kSectionSize, kLocationsFile);
  // The section is a run of terminated "key=value" strings closed by an empty one, so each step
  // skips the text and its zero.
  for (const char* entry = section.data(); *entry; entry += std::strlen(entry) + 1) {
    const char* equals = std::strchr(entry, '=');
    // An entry with no '=' ends the scan, including the entries after it.
    if (!equals) break;
    const std::string key(entry, equals);
    if (key.find(pattern) == std::string::npos) continue;
    if (ComponentLibraries(FolderText(equals + 1)).empty()) {
      WriteProfileString(kLocationsSection, key.c_str(), kNotInstalled);
      continue;
    }
    if (tables->iniCount == kTableSlots) {
      logTableFull(key.c_str());
      continue;
    }
    copyName(tables->iniNames[tables->iniCount++], key);
  }
  return tables->iniCount;
}

}  // namespace halvern
