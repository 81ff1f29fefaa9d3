#pragma once
// The installations of the suite that Halvern can find: subkeys of the maker's key under
// HKEY_CURRENT_USER that name a home folder, and keys of the "Morvenhale Locations" section of
// "Morvenhale.ini" that name a folder holding libraries.
#include <cstddef>

namespace halvern {

constexpr size_t kTableSlots = 128;
constexpr size_t kNameLength = 1024;

struct InstallationTables {
  char registryNames[kTableSlots][kNameLength];
  size_t registryCount;
  char iniNames[kTableSlots][kNameLength];
  size_t iniCount;
};

constexpr const char* kMakerKey = "Software\\Morvenhale\\";
constexpr const char* kLocationsSection = "Morvenhale Locations";
constexpr const char* kLocationsFile = "Morvenhale.ini";
constexpr const char* kNotInstalled = "not installed";

// The subkeys whose names begin with the pattern and that hold a non-empty "HomePath". Names past
// the table's room are logged and not counted.
size_t CountRegistryInstallations(InstallationTables* tables, const char* pattern);

// The keys that hold the pattern and name a folder with libraries in it. A key whose folder holds
// none is marked "not installed" in the system profile.
size_t CountIniInstallations(InstallationTables* tables, const char* pattern);

}  // namespace halvern
