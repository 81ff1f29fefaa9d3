#pragma once
// Modules: shared libraries known by a 32-bit module handle. A file loaded twice is one module
// with one handle and a load count; the handle stays valid while the file is in the process.
#include <string>

#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD ERROR_MOD_NOT_FOUND = 126;

// Loads the file (backslashes allowed) or counts one more load of it; 0 with ERROR_MOD_NOT_FOUND
// when it cannot be loaded. A bare name ("Dadudiv.dll") loads lib<stem in lower case>.so from
// the program's folder and from nowhere else, so a library of that name in the current folder or
// on the search path is never run in its place.
HMODULE LoadLibrary(const char* file);
HMODULE LoadLibraryA(const char* file);
// Gives back one load. FALSE with ERROR_INVALID_HANDLE for a handle that has no load left to give.
BOOL FreeLibrary(HMODULE module);
// The handle of a file already in the process, without loading it; null asks for the program
// itself. 0 with ERROR_MOD_NOT_FOUND when the file is not loaded.
HMODULE GetModuleHandle(const char* file);

namespace platform {
// Loads that succeeded since the process started, so tests can see a file was loaded only once.
ULONG LoadLibraryCount();
// The folder bare names are loaded from instead of the program's own (null: the program's again),
// for tests.
void SetModuleFolder(const char* folder);
// The file a bare name loads: "<folder>/libdadudiv.so" for "Dadudiv.dll"; other names as given.
std::string ModuleFileFor(const char* file);
}  // namespace platform

#pragma GCC visibility pop
