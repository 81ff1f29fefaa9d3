/*
 * Answers a key's totals by walking its sub-keys and then its values with the enumeration calls
 * until they report no more items. Results gather in locals first, so a failed walk leaves the
 * caller's arguments unwritten.
 */
#include "platform/registry/query_info_key.h"

#include <algorithm>

namespace {

void put(DWORD* out, DWORD value) {
  if (out) *out = value;
}

LONG countKeys(HKEY key, DWORD* count, DWORD* longest) {
  *count = *longest = 0;
  for (DWORD i = 0;; ++i) {
    char name[256];
    DWORD length = sizeof name;
    // On success length comes back without the terminator, so the longest name is in characters
    // alone; callers add one for a buffer.
    const LONG status = RegEnumKeyEx(key, i, name, &length, nullptr, nullptr, nullptr, nullptr);
    if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    ++*count;
    *longest = std::max(*longest, length);
  }
}

LONG countValues(HKEY key, DWORD* count, DWORD* longestName, DWORD* longestData) {
  *count = *longestName = *longestData = 0;
  for (DWORD i = 0;; ++i) {
    char name[16384];
    DWORD length = sizeof name, size = 0;
    // With no data buffer but a size pointer, the call reports the data's byte count and copies
    // nothing.
    const LONG status = RegEnumValue(key, i, name, &length, nullptr, nullptr, nullptr, &size);
    if (status == static_cast<LONG>(ERROR_NO_MORE_ITEMS)) return ERROR_SUCCESS;
    if (status != ERROR_SUCCESS) return status;
    ++*count;
    *longestName = std::max(*longestName, length);
    *longestData = std::max(*longestData, size);
  }
}

}  // namespace

LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                     DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                     DWORD* securityDescriptorSize, FILETIME* lastWrite) {
  DWORD keyCount, keyLength, valueCount, nameLength, dataLength;
  LONG status = countKeys(key, &keyCount, &keyLength);
  if (status == ERROR_SUCCESS) status = countValues(key, &valueCount, &nameLength, &dataLength);
  if (status != ERROR_SUCCESS) return status;
  // The class buffer is touched only if it has room for one byte, and this must be tested before
  // classSize is overwritten with 0.
  if (keyClass && classSize && *classSize) keyClass[0] = '\0';
  put(classSize, 0);
  put(subKeys, keyCount);
  put(maxSubKeyLength, keyLength);
  put(maxClassLength, 0);
  put(values, valueCount);
  put(maxValueNameLength, nameLength);
  put(maxValueLength, dataLength);
  put(securityDescriptorSize, 0);
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return ERROR_SUCCESS;
}
