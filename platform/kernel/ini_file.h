#pragma once
// Private-profile (INI) files on real files. A bare file name lives in the configuration folder.
// Readers accept CR LF and LF line ends; writers keep the CR LF of the original's files.
// Section and key names compare without regard to case. A section line is "[" then the name up to
// the first "]" (so a name may hold "[" but never "]"); a line's text ends at its first NUL.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

// Copies the value (or the default) into buffer, cut to size - 1 characters; returns the count
// copied. A null key lists the section's keys, a null section the file's sections, each
// terminated, the list ending with an empty name.
DWORD GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                              char* buffer, DWORD size, const char* fileName);
// The leading decimal number of the value; the default when the key is missing.
UINT GetPrivateProfileInt(const char* section, const char* key, INT defaultValue, const char* fileName);
// Sets a key (a null value removes it; a null key removes the section). Creates the file. What is
// written reads back as given: a value the reader would trim or unquote is written in quotes, and
// a name that would read back otherwise (blank at an end, a line break, "]" in a section name, "="
// in a key, a key read as a comment or section line) is refused with ERROR_INVALID_PARAMETER.
BOOL WritePrivateProfileString(const char* section, const char* key, const char* value, const char* fileName);

#pragma GCC visibility pop
