#pragma once
// The operating system's version under the Win32 name. This system answers as a member of the
// NT family, so no caller takes a path meant for the older families.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD VER_PLATFORM_WIN32s = 0;
constexpr DWORD VER_PLATFORM_WIN32_WINDOWS = 1;
constexpr DWORD VER_PLATFORM_WIN32_NT = 2;

struct OSVERSIONINFO {
  DWORD dwOSVersionInfoSize;  // set by the caller to sizeof(OSVERSIONINFO)
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  char szCSDVersion[128];
};

// FALSE when the size field does not match the record.
BOOL GetVersionEx(OSVERSIONINFO* info);

#pragma GCC visibility pop
