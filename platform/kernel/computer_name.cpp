/*
 * Looks up the host name or the effective user's name afresh on each call and passes it through
 * one copy routine, so both answers follow the same size rules.
 */
#include "platform/kernel/computer_name.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

BOOL copyName(const std::string& name, char* buffer, DWORD* size) {
  if (!size) return FALSE;
  // Counts the terminator: "host" needs 5, and success reports 4.
  DWORD needed = static_cast<DWORD>(name.size()) + 1;
  if (!buffer || *size < needed) {
    *size = needed;
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), needed);
  *size = needed - 1;
  return TRUE;
}

std::string hostName() {
  char name[256] = {0};
  // The zeroed array and the byte held back keep the name terminated even when it is cut short.
  if (gethostname(name, sizeof name - 1) != 0) return "";
  // The machine name is the host part, without a domain.
  char* dot = std::strchr(name, '.');
  if (dot) *dot = '\0';
  return name;
}

std::string userName() {
  if (const passwd* entry = getpwuid(geteuid())) return entry->pw_name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

}  // namespace

BOOL GetComputerName(char* buffer, DWORD* size) { return copyName(hostName(), buffer, size); }

BOOL GetUserName(char* buffer, DWORD* size) { return copyName(userName(), buffer, size); }
