#pragma once
// The three entries under HKEY_CLASSES_ROOT that let the component runtime make a class of an
// in-process server: CLSID\{id} = title, its InprocServer32 = folder\file, ThreadingModel.
#include "platform/com/guid.h"

namespace halvern {

enum ServerStep : int {
  kEntriesWritten = 0,
  kKeyNotOpened = 4,
  kDefaultNotSet = 5,
  kThreadingNotSet = 6,
  kKeyNotClosed = 7,
};

// The first step that failed, kEntriesWritten when all were done.
int WriteServerEntries(const GUID& clsid, const char* title, const char* folder, const char* file);

}  // namespace halvern
