/*
 * Turns the module handle into the loader's own through the handle table, then asks dlsym for the
 * name.
 */
#include "platform/kernel/proc_address.h"

#include <dlfcn.h>

#include "platform/kernel/handle_table.h"
#include "platform/kernel/last_error.h"

FARPROC GetProcAddress(HMODULE module, const char* name) {
  void* loaded = platform::HandleLookup(module, platform::HandleKind::Module);
  if (!loaded) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A null name never reaches dlsym and ends as ERROR_PROC_NOT_FOUND.
  void* address = name ? dlsym(loaded, name) : nullptr;
  if (!address) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(address);
}
