/*
 * Builds a whole section out of single reads: a read with a null key lists the key names, then
 * each key's value is read and packed into the caller's buffer. The system-profile calls pass a
 * fixed file name to the same reader and to its writer.
 */
#include "platform/kernel/profile_section.h"

#include <string>
#include <vector>

#include "platform/kernel/ini_file.h"

namespace {

constexpr const char* kSystemProfile = "win.ini";
constexpr DWORD kLongestText = 32767;

// The section's keys in the file's order; the list grows until the reader had room.
std::vector<std::string> sectionKeys(const char* section, const char* fileName) {
  std::vector<char> list(4096);
  for (;;) {
    const DWORD size = static_cast<DWORD>(list.size());
    const DWORD got = GetPrivateProfileString(section, nullptr, "", list.data(), size, fileName);
    // A count within two of the size is taken as a cut list: 4093 of 4096 ends the loop, 4094
    // tries again with 16384. At 16777216 the list is used as it is.
    if (got + 2 < size || size >= (1u << 24)) break;
    list.resize(list.size() * 4);
  }
  std::vector<std::string> keys;
  // The names lie end to end, so the step is the name just added plus its terminator; an empty
  // name ends the list.
  for (const char* key = list.data(); *key; key += keys.back().size() + 1) keys.emplace_back(key);
  return keys;
}

}  // namespace

DWORD GetPrivateProfileSection(const char* section, char* buffer, DWORD size, const char* fileName) {
  if (!buffer || size == 0) return 0;
  // Without this case the size - 2 answered for a cut list would wrap around.
  if (size == 1) {
    buffer[0] = '\0';
    return 0;
  }
  std::string value(kLongestText + 1, '\0');
  DWORD used = 0;
  for (const std::string& key : sectionKeys(section, fileName)) {
    const DWORD length =
        GetPrivateProfileString(section, key.c_str(), "", value.data(), kLongestText + 1, fileName);
    const std::string entry = key + "=" + std::string(value.data(), length);
    // The entry, its terminator and the list's final one must fit.
    if (used + entry.size() + 2 > size) {
      buffer[used] = '\0';
      // An entry that fits exactly leaves used at size - 1 (size 5 and "a=1" give 4), so the
      // second terminator then falls on the first instead of past the end.
      buffer[used + 1 < size ? used + 1 : used] = '\0';
      return size - 2;
    }
    entry.copy(buffer + used, entry.size());
    used += static_cast<DWORD>(entry.size());
    buffer[used++] = '\0';
  }
  buffer[used] = '\0';
  return used;
}

DWORD GetProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, DWORD size) {
  return GetPrivateProfileString(section, key, defaultValue, buffer, size, kSystemProfile);
}

BOOL WriteProfileString(const char* section, const char* key, const char* value) {
  return WritePrivateProfileString(section, key, value, kSystemProfile);
}
