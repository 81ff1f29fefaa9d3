#pragma once
// Where the installation keeps what the original kept in the Windows folder (Morvenhale.ini,
// the registry file): $MORVENHALE_CONFIG, else $XDG_CONFIG_HOME/morvenhale, else
// ~/.config/morvenhale. Read anew on each call so tests can point it at a fresh folder.
#include <string>

#pragma GCC visibility push(default)

namespace platform {

// The folder without a trailing separator; empty when no home can be found.
std::string ConfigFolder();

// Backslashes become slashes: the system writes Windows-form paths, files open with '/'.
std::string NativePath(const char* path);

// True when the name carries no folder part, so it lives in the configuration folder.
bool IsBareFileName(const char* name);

}  // namespace platform

#pragma GCC visibility pop
