#pragma once
// Whole INI sections, and the system's own profile: "win.ini" in the configuration folder.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

// The section's entries as "key=value" texts, each terminated, the list ending with an empty one,
// in the file's order. An entry that would not fit is left out whole and the answer is size - 2;
// otherwise the count written without the final terminator. A missing section or file gives an
// empty list and 0.
DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName);

// The same on the system profile.
DWORD GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size);
BOOL WriteProfileString(const char* section, const char* key, const char* value);

#pragma GCC visibility pop
