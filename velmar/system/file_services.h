#pragma once
// Paths and their parts (backslash and slash both separate), the current folder, file checks and
// DOS dates. New texts are new[] arrays the caller deletes.
#include "platform/kernel/types.h"
#include "velmar/velmar_api.h"

VELMAR_API char* GenGetPathExtension(const char* path);  // from the last '.', or null
VELMAR_API char* GenGetPathFileName(const char* path);   // the file part without its extension
VELMAR_API char* GenGetPathPath(const char* path);       // up to the last separator, or the drive colon
VELMAR_API void CapPath(char* path);                     // the buffer must hold one more character
VELMAR_API void MakePath(char* out, const char* folder, const char* name);

VELMAR_API bool ChgCurDir(const char* path, int skipIfCurrent);
// The current folder; the text stays valid until the next call on the same thread.
VELMAR_API const char* GetCurDir(int useRemembered);
VELMAR_API const char* ResetCurDir();
VELMAR_API bool SetDrive(const char* drive);
VELMAR_API bool SetWorkingFolder(const char* path, char* previous);

VELMAR_API bool FileExists(const char* path);
VELMAR_API bool DirExists(const char* path);
VELMAR_API bool IsFileLocked(const char* path);
VELMAR_API ULONG FileSize(const char* name, const char* folder);
VELMAR_API bool LockFile(const char* path);
VELMAR_API bool UnlockFile(const char* path);

// Today as "05-Jan-1998"; the address of the year within out (at least 12 characters).
VELMAR_API char* CurrentDate(char* out);
VELMAR_API void CvDosDate(WORD date, int form, char* out);
VELMAR_API void CvDosTime(WORD time, int form, char* out);
VELMAR_API void GetFileDate(const char* path, char* out, int form);
// The DOS packed forms of a local date and time.
VELMAR_API WORD DosDate(int year, int month, int day);
VELMAR_API WORD DosTime(int hour, int minute, int second);
