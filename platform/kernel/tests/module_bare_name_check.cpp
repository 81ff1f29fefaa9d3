// Started by the module tests with LD_LIBRARY_PATH naming a folder that holds libbareprobe.so, since
// the loader reads that path only when a process starts. Answers 0 when the loader would find the
// library there by its bare name while LoadLibraryA, with the module folder elsewhere, does not.
#include <dlfcn.h>
#include <unistd.h>

#include "platform/kernel/last_error.h"
#include "platform/kernel/module.h"

int main(int argc, char** argv) {
  if (argc != 3) return 10;
  const char* holding = argv[1];
  const char* empty = argv[2];
  void* searched = dlopen("libbareprobe.so", RTLD_NOW | RTLD_LOCAL);
  if (!searched) return 11;  // the search path does not reach it: the check would prove nothing
  dlclose(searched);
  if (chdir(holding) != 0) return 12;
  platform::SetModuleFolder(empty);
  SetLastError(0);
  if (LoadLibraryA("BareProbe.dll") != 0) return 13;
  if (GetLastError() != ERROR_MOD_NOT_FOUND) return 14;
  platform::SetModuleFolder(holding);
  HMODULE found = LoadLibraryA("BareProbe.dll");
  if (!found) return 15;
  FreeLibrary(found);
  return 0;
}
