#pragma once
// A component class's registration under HKEY_CLASSES_ROOT: CLSID\{id} holds the title and its
// InprocServer32 sub-key the library's path (folder\file).
#include "ondrel/ondrel_api.h"
#include "platform/com/guid.h"

namespace ondrel {

enum ClassRegistrationStep : int {
  kRegistered = 0,
  kKeyNotCreated = 4,
  kValueNotSet = 5,
  kKeyNotClosed = 6,
};

// The step that failed first, kRegistered when all were done.
ONDREL_API int RegisterClassEntry(const GUID& clsid, const char* title, const char* folder, const char* file);

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper-case hexadecimal.
ONDREL_API void ClassIdText(const GUID& clsid, char (&text)[39]);

}  // namespace ondrel
