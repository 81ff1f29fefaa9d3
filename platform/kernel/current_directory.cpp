/*
 * Wraps getcwd and chdir in the Windows calling form, where a failure returns zero and sets
 * ERROR_PATH_NOT_FOUND.
 */
#include "platform/kernel/current_directory.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/last_error.h"

DWORD GetCurrentDirectory(DWORD size, char* buffer) {
  std::string folder(4096, '\0');
  while (!::getcwd(folder.data(), folder.size())) {
    // Only a buffer that is too short is worth another try; doubling from 4096 ends after a try
    // with 2097152 bytes.
    if (errno != ERANGE || folder.size() > (1u << 20)) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    folder.resize(folder.size() * 2);
  }
  folder.resize(std::strlen(folder.c_str()));
  // For "/tmp" a size of 4 returns 5 and a size of 5 returns 4, so a result below size means the
  // text was copied.
  if (!buffer || size <= folder.size()) return static_cast<DWORD>(folder.size() + 1);
  std::memcpy(buffer, folder.c_str(), folder.size() + 1);
  return static_cast<DWORD>(folder.size());
}

BOOL SetCurrentDirectory(const char* path) {
  if (!path || !*path || ::chdir(platform::NativePath(path).c_str()) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  return TRUE;
}
