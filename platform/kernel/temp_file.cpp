/*
 * Forms temporary names and, when asked for a free one, makes the file. formName writes each
 * candidate straight into the caller's buffer, so the name of the file that could be made is
 * already in place when the search stops.
 */
#include "platform/kernel/temp_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/kernel/config_folder.h"
#include "platform/kernel/file_search.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/local_time.h"

namespace {

constexpr DWORD ERROR_FILE_EXISTS = 80;
constexpr DWORD ERROR_BUFFER_OVERFLOW = 111;

bool formName(const char* folder, const char* prefix, UINT number, char* out) {
  size_t n = std::strlen(folder);
  const char* separator = n && (folder[n - 1] == '\\' || folder[n - 1] == '/') ? "" : "\\";
  int written = std::snprintf(out, MAX_PATH, "%s%s%.3s%04X.TMP", folder, separator, prefix ? prefix : "", number);
  // snprintf answers the length it wanted without the terminator, so MAX_PATH itself already means
  // a cut name.
  if (written < 0 || written >= static_cast<int>(MAX_PATH)) {
    out[0] = '\0';
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return false;
  }
  return true;
}

}  // namespace

UINT GetTempFileNameA(const char* folder, const char* prefix, UINT unique, char* out) {
  if (!folder || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The mask comes before the test, so 0x10000 counts as 0 and starts a search.
  unique &= 0xFFFFu;
  if (unique) return formName(folder, prefix, unique, out) ? unique : 0;
  UINT start = static_cast<UINT>(platform::CurrentTime() % 0xFFFF) + 1;
  for (UINT k = 0; k < 0xFFFFu; ++k) {
    // Runs through 1 to 65535 once and never gives 0, the failure answer: from a start of 65535
    // the next number is 1.
    UINT number = (start + k - 1) % 0xFFFFu + 1;
    if (!formName(folder, prefix, number, out)) return 0;
    // O_EXCL checks and creates in one step, so two callers cannot both take one name.
    int fd = open(platform::NativePath(out).c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
    if (fd >= 0) {
      close(fd);
      return number;
    }
    // Only a name already taken is worth another number; a missing folder, say, would fail for
    // each of them.
    if (errno != EEXIST) break;
  }
  SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ERROR_PATH_NOT_FOUND);
  out[0] = '\0';
  return 0;
}
