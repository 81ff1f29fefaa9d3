#pragma once
// Component libraries' names: lib<name>.so on this system is <NAME>.DLL in the system's own texts
// and registry values.
#include <string>

#pragma GCC visibility push(default)

namespace platform {

// True for a bare file name that starts "lib" and ends exactly ".so".
bool IsComponentLibraryFile(const std::string& fileName);
// "LENDROW.DLL" for "liblendrow.so".
std::string WindowsLibraryName(const std::string& fileName);
// A path whose file name ends ".dll" (any case) that names no file: lib<name in lower case>.so in
// the same folder. Any other path as it is.
std::string LibraryFileFor(const std::string& path);

}  // namespace platform

#pragma GCC visibility pop
