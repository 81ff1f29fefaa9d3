#pragma once
// The record a component library fills to describe itself, read by the registration routines
// to write the library's registry entries. It never leaves the process, so it holds pointers;
// the texts and the class id are constants of the library, valid while it stays loaded, and a
// reader copies what it keeps before releasing the library.
#include <cstdint>

#include "platform/com/guid.h"
#include "platform/kernel/types.h"

struct RegInfo {
  const GUID* clsid;
  const char* title;
  const char* file;  // the library's Windows file name, as the registry keeps it
  const char* category;
  const char* name;
  uint32_t type;
  uint32_t active;
};

// The export every component library offers by this name; it answers true.
extern "C" BOOL GetSrvrInfo(RegInfo* info);
typedef BOOL (*GetSrvrInfoFunction)(RegInfo* info);
