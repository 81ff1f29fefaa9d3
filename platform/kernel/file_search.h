#pragma once
// Folder searches, deletion and renaming under the Win32 names. Paths may use '\' or '/'.
// Name patterns ('*', '?') match without regard to case, as on the original's file system.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x00000001;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x00000002;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x00000010;
constexpr DWORD FILE_ATTRIBUTE_ARCHIVE = 0x00000020;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x00000080;
constexpr DWORD INVALID_FILE_ATTRIBUTES = 0xFFFFFFFFu;
constexpr DWORD MAX_PATH = 260;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;

struct FILETIME {
  DWORD dwLowDateTime;  // 100-ns intervals since 1601-01-01 (UTC)
  DWORD dwHighDateTime;
};

struct WIN32_FIND_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  char cFileName[MAX_PATH];
  char cAlternateFileName[14];
};

// INVALID_HANDLE_VALUE (last error ERROR_FILE_NOT_FOUND or ERROR_PATH_NOT_FOUND) when nothing matches.
HANDLE FindFirstFile(const char* pattern, WIN32_FIND_DATA* data);
BOOL FindNextFile(HANDLE search, WIN32_FIND_DATA* data);
BOOL FindClose(HANDLE search);

DWORD GetFileAttributes(const char* path);
BOOL DeleteFile(const char* path);
// Fails when the target exists, as the Win32 call does.
BOOL MoveFile(const char* from, const char* to);
// One new folder whose parent exists; ERROR_ALREADY_EXISTS when the name is taken. The security
// argument is not used.
BOOL CreateDirectory(const char* path, void* security);

namespace platform {
// What DeleteFile would answer for the path, without deleting anything: ERROR_SUCCESS when it
// would remove the file, ERROR_FILE_NOT_FOUND (or ERROR_PATH_NOT_FOUND) when nothing is there,
// ERROR_ACCESS_DENIED for a read-only file, a folder or a folder that may not be changed.
DWORD CheckDeleteFile(const char* path);
}  // namespace platform

#pragma GCC visibility pop
