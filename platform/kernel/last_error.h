/*
 * A failing call stores its reason here before returning, as WritePrivateProfileString does with
 * ERROR_INVALID_PARAMETER before FALSE; the codes keep their Win32 numbers, so callers can compare
 * against those values.
 */
#pragma once
// The calling thread's last error, as the Win32 calls set it.
#include "platform/kernel/types.h"

#pragma GCC visibility push(default)

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_INVALID_DATA = 13;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_NOT_LOCKED = 158;
constexpr DWORD ERROR_NO_MORE_ITEMS = 259;

DWORD GetLastError();
void SetLastError(DWORD error);

#pragma GCC visibility pop
