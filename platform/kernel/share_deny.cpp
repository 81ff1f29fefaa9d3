/*
 * Opens the stream first and then locks its descriptor without waiting, so a file that another
 * holder has locked fails at once.
 */
#include "platform/kernel/share_deny.h"

#include <sys/file.h>

#include <cerrno>

#include "platform/kernel/config_folder.h"

namespace platform {

std::FILE* OpenShareDeny(const char* path, const char* mode) {
  if (!path || !mode) {
    errno = EINVAL;
    return nullptr;
  }
  std::FILE* stream = std::fopen(NativePath(path).c_str(), mode);
  if (!stream) return nullptr;
  if (::flock(fileno(stream), LOCK_EX | LOCK_NB) != 0) {
    // fclose may change errno, so the reason the lock failed is kept across it.
    int reason = errno;
    std::fclose(stream);
    errno = reason;
    return nullptr;
  }
  return stream;
}

}  // namespace platform
