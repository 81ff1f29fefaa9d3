#pragma once
// What a key holds: its sub-key and value counts and the longest names and data.
#include "platform/registry/registry.h"

#pragma GCC visibility push(default)

// Every out argument may be null. Keys have no class, security or write time here: those answer
// 0 (the class an empty text).
LONG RegQueryInfoKey(HKEY key, char* keyClass, DWORD* classSize, DWORD* reserved, DWORD* subKeys,
                     DWORD* maxSubKeyLength, DWORD* maxClassLength, DWORD* values, DWORD* maxValueNameLength,
                     DWORD* maxValueLength, DWORD* securityDescriptorSize, FILETIME* lastWrite);

#pragma GCC visibility pop
